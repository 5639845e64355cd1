// Plans from the stock on hand (the rack): stock lengths of which only so many pieces are
// on hand, lengths that can be bought in any number, and a shortest leftover worth
// keeping (MIN OFFCUT). In order of priority a plan
//   (a) cuts as much part length as it can (every part its quantity where the stock
//       allows), and lists the pieces it cannot cut;
//   (b) buys the least total length;
//   (c) wastes the least, where a leftover of at least MIN OFFCUT is an offcut that goes
//       back on the rack, not waste (MIN OFFCUT 0: every leftover is waste);
//   (d) cuts the fewest rack pieces and leaves the fewest new offcuts, cutting shorter
//       rack pieces before longer ones.
// The priorities are weights of one cost, each far above the next (rack_solve.cpp).
//
// Fit: a pattern fits its stock length when its pieces and the cuts between them, summed
// exactly (in the binary fixed point of the job's numbers, RackArithmetic), come within
// the length + 0.001; its leftover is the length less every piece and one cut width per
// piece, as the other plans count it, so it can be slightly negative.
#pragma once

#include "least_stock.h"

#include <cstdint>
#include <vector>

namespace kestor::ls {

// A rack run: stock lengths (any order) each with the pieces on hand, or kBought for a
// length that can be bought in any number; parts longest first.
struct RackJob {
  static constexpr long kBought = -1;
  std::vector<float> stock;
  std::vector<long> on_hand;
  float min_offcut = 0.0f;  // 0: keep no offcut
  float cut = 0.0f;
  std::vector<float> len;
  std::vector<long> qty;
};

// One pattern of a rack plan: the stock it is cut from (index into RackJob::stock), how
// many pieces of that stock are cut this way, and the pieces of each part.
struct RackPattern {
  int stock = 0;
  long times = 0;
  std::vector<int> count;
  double leftover = 0.0;  // exact leftover of one piece of stock
};

struct RackPlan {
  std::vector<RackPattern> patterns;
  std::vector<long> not_cut;  // pieces of each part the plan does not cut
};

// Whole numbers wide enough for exact sums of a plan's lengths.
__extension__ typedef __int128 RackWide;

// Exact sums of the job's numbers: every float is a whole multiple of one power of two,
// so sums of them are exact in 128-bit integers.
class RackArithmetic {
 public:
  explicit RackArithmetic(const RackJob& job);
  // Whether the pattern fits stock s; leftover set when it does.
  bool fits(const RackJob& job, int s, const std::vector<int>& count, double& leftover) const;
  // Whether a leftover (as fits gives it) is an offcut to keep.
  bool is_offcut(const RackJob& job, double leftover) const;

 private:
  RackWide raw(float value) const;
  bool exact_ = true;  // false: the numbers span too many binary orders; long double then
  int shift_ = 0;      // a float v is raw(v) * 2^-shift_
  // The job's numbers as whole multiples of 2^-shift_, worked out once.
  std::vector<RackWide> stock_, width_;  // width: part length + cut width
  RackWide cut_ = 0;
};

// What the solve found, besides the plan.
struct RackSolution {
  RackPlan plan;
  double bought = 0.0;        // total length bought
  double waste = 0.0;         // leftovers below MIN OFFCUT (the ones above 0)
  double lp_bought = 0.0;     // bought length in the last LP of the column generation
  double bought_bound = 0.0;  // no plan that cuts every part buys less (0 where nothing
                              // is bought)
  int columns = 0;
  bool converged = false;     // the column generation ended with no column to add
};

struct RackLimits {
  int max_columns = 8000;      // columns of the LP in all
  // The same where nothing can be bought: the LP then weighs only the waste and the
  // pieces of the rack cut, which the branch and bound settles, and needs no proof of a
  // bound on the length bought.
  int max_columns_rack_alone = 3000;
  int max_rounds = 400;        // pricing rounds
  // From this many columns on, the generation ends where the bound on the length bought
  // and the LP's bought length round up alike (rack_solve.cpp).
  long tail_columns = 2500;
  int lp_iterations = 200000;  // simplex iterations per LP solve
  long quick_nodes = 2000;     // per quick pricing problem
  long exact_nodes = 200000;   // per exact pricing problem
  // The same off every grid, where a round that finds no column runs again with
  // exact_nodes (rack_solve.cpp).
  long exact_nodes_off_grid = 20000;
  long worth_cells = 20000000; // of the table of the bound on the length bought
  // Of the looser table off every grid, which the stop of a long generation is checked
  // with; the search per length then makes the bound only at the end, where the looser
  // one rounds up below the LP.
  long worth_cells_coarse = 4000000;
  int cbc_nodes = 300;         // branch-and-bound nodes over the generated patterns
  // A plan at the bound rounded up goes to the branch and bound only up to this many
  // columns: beyond, its nodes did not lower the waste of any such plan of the benchmark.
  long cbc_columns_at_bound = 1500;
  // The dive toward the bound on the length bought (rack_solve.cpp).
  long dive_nodes = 200;        // LP solves
  int dive_discrepancies = 3;   // choices other than the LP's first along one path
  int dive_candidates = 4;      // patterns tried where the LP cuts none whole
  int dive_pricing_rounds = 40; // exact pricing rounds, in all
  long pack_pieces = 120;       // pieces left from which it packs the rest one by one
  long pack_nodes = 50000;      // nodes of each such packing
  long pack_nodes_in_all = 4000000;  // and of all of them in one dive
};

RackSolution solve_rack(const RackJob& job, const RackLimits& limits = RackLimits{});

// The pieces `left` of each part packed into the rack pieces `rack_left` of each rack
// length and into lengths to buy of at most `budget` in all, one piece of stock a pattern
// (times 1); within node_limit nodes, the nodes it took in `nodes` where given. True when
// it found such a plan (rack_pack.cpp).
bool pack_rest(const RackJob& job, const RackArithmetic& exact, const std::vector<long>& left,
               const std::vector<long>& rack_left, double budget, long node_limit,
               std::vector<RackPattern>& plan, long* nodes = nullptr);

// For each stock length, the most a valid pattern of it is worth at `value` per piece of
// each part (at most qty pieces of a part), worked out in one table of at most max_cells
// cells where the job's numbers lie on a grid of 1, 1/2, 1/4 or 1/8; false where they do
// not, or the table would be larger (rack_worth.cpp).
bool most_worth(const RackJob& job, const std::vector<double>& value, long max_cells,
                std::vector<double>& most);

// The coarsest grid of 1, 1/2, 1/4 or 1/8 that every stock length, part length and the cut
// width lie on (where most_worth's table is exact), or 0 where none does.
double rack_grid(const RackJob& job);

// The same as an upper bound on any numbers: widths rounded down onto the finest grid of a
// power of two whose table holds at most max_cells cells (looser than most_worth by less
// than one step of room per piece of a pattern); false where no such table can be made.
// With `under`, widths rounded up and rooms down: a lower bound on the most, from patterns
// that all fit.
bool most_worth_bound(const RackJob& job, const std::vector<double>& value, long max_cells,
                      std::vector<double>& most, bool under = false);

// Whether the leftover of a pattern is waste (below MIN OFFCUT), and how much.
double waste_of(const RackJob& job, const RackArithmetic& exact, double leftover);

// One rack run as _calc_rack makes it (kestor_ls.h): the tables checked, the job solved
// and its plan written; nothing is written for tables out of range.
void rack_calc(const char* result_file, int16_t stocks, const float* stock_len,
               const int16_t* on_hand, float min_offcut, float cut_width, int16_t n,
               const float* part_len, int16_t* part_qty, const RackLimits& limits = RackLimits{});

// Writes the plan as a rack result file (format in rack_file.cpp and the README) through
// a temporary file renamed over the target; false when it could not.
bool write_rack_file(const char* name, const RackJob& job, const RackPlan& plan);

}  // namespace kestor::ls
