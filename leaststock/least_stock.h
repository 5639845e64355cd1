// Internals of the optimiser library kestor_ls: plans that use as little stock as
// practical. Column generation on the cutting-stock LP (CLP: master.h, its pricing in
// knapsack.h), rounding and a repair of what rounding leaves (rounding.h), branch and
// bound on the generated and listed patterns (CBC: integer_search.h), in the stages of
// solve.cpp; the plan of kestor_2 is always taken as a candidate (calc_ls.cpp). Only
// _calc leaves the library.
#pragma once

#include "fit_rule.h"
#include "table_limits.h"

#include <cstdint>
#include <vector>

namespace kestor::ls {

// A job as the mode solves it: the bar lengths of slots 0 to last_bar (ascending), the
// cut width, and the parts (longest first) with their quantities.
struct Job {
  std::vector<float> bar;
  float cut = 0.0f;
  std::vector<float> len;
  std::vector<long> qty;
};

// One pattern of a plan: bar slot, how many bars are cut this way, pieces of each part
// (count[i] for part i of the job), and the residue of one such bar as the pieces
// leave it when placed from the longest to the shortest.
struct Pattern {
  int bar = 0;
  long times = 0;
  std::vector<int> count;
  float residue = 0.0f;
};

using Plan = std::vector<Pattern>;

// Fit test and residue of a pattern of the mode: its pieces and the cuts between them,
// summed exactly, take less than its bar length plus opt::TOLERANCE (fits_exactly).
// kestor_2 places its pieces one by one keeping what is left in single precision, which
// over thousands of pieces drifts by whole units either way; the mode's patterns have
// any number of pieces, so they are held to what a bar truly holds. Returns false when
// they do not fit; otherwise sets residue to what truly remains.
bool place_pattern(const Job& job, int bar, const std::vector<int>& count, float& residue);

// Whether the pieces of a pattern and the cuts between them take less than its bar length
// plus opt::TOLERANCE, summed exactly (exact_length.h); sets residue to what is left after
// the last piece and its cut, rounded once to float. Every piece then fits where it is
// placed: with lengths and cut widths of positive sum, a shorter run of pieces takes
// less than the whole.
bool fits_exactly(const Job& job, int bar, const std::vector<int>& count, float& residue);

// The most pieces of part `part`, at most `most`, that fit bar slot `bar` in real numbers:
// at least one where the part is no longer than the bar (the tolerance may round away on
// a long bar, the piece still fits), 0 where it is longer.
int most_pieces_of(const Job& job, int bar, int part, long most);

// How many whole times, at most `most` (not negative), `times` holds: floor(times) where
// that lies within 0 and `most`, checked before the conversion, since a double beyond
// the range of long (a bar of 1e23 over a piece of 1e-12) has no conversion at all. A
// value below 0 or not a number gives 0; one at `most` or beyond (infinity too) `most`.
inline long whole_count_within(double times, long most) {
  if (!(times >= 0.0)) return 0;
  if (!(times < static_cast<double>(most))) return most;
  return static_cast<long>(times);
}

// Total bar length of a plan, in double.
double plan_stock(const Job& job, const Plan& plan);

// Work limits, all counts: they decide the result, so it is the same on every machine.
struct Limits {
  long knapsack_nodes = 200000;   // per pricing problem
  long pricing_nodes = 20000000;  // all pricing problems of one solve together
  int max_columns = 3000;         // patterns generated in all
  int lp_iterations = 200000;     // simplex iterations per LP solve
  int cbc_nodes = 350;            // branch-and-bound nodes over the whole demand
  int residual_cbc_nodes = 1000;  // branch-and-bound nodes (no strong branching) over
                                  // what rounding the LP leaves
  int beside_columns = 1500;      // patterns clipped to that rest beyond which its branch
                                  // and bound runs beside the dive, from the greedy plan
  int enumerated_columns = 5000;  // patterns listed for a plan at the bound
  long listing_nodes = 1000000;   // nodes one listing of those patterns visits
  long quick_nodes = 2000;        // per quick pricing problem (0: none)
  int quick_rounds = 4;           // quick pricing rounds before an exact one
  long quick_pieces = 10000;      // quick pricing only for jobs of at most this many pieces
  long repair_nodes = 5000;       // per quick search for the fullest bar of the repair
  long repair_patterns = 2000;    // patterns one repair searches for
  long grid_nodes = 50000;        // per exact pricing on a binary grid, for jobs without
                                  // quick rounds, before dynamic programming takes over
  long grid_steps = 200000;       // most steps of a bar on the grid of the pricing's sum
                                  // tables and dynamic programming
  long grid_cells = 20000000;     // most cells (items times capacity steps) of one table
                                  // of the pricing's dynamic programming
  int dive_candidates = 4;        // patterns the LP cuts in part that a dive step tries
  long dive_iterations = 6000;    // simplex iterations of one dive's LP solves
  long dive_work = 12000000;      // and those iterations times the patterns of the LP
  long cbc_work = 1000000;        // nodes times patterns of one branch and bound
  long default_search_levels = 10000000;  // levels of kestor_2's completion searches
                                          // before the mode goes on without the rest
  int whole_demand_columns = 1000;  // most generated patterns for a branch and bound over
                                    // the whole demand where the listing has too many
  long backtrack_nodes = 200;       // LP solves of the dive that backtracks to reach
                                    // the rounded bound
  int backtrack_discrepancies = 3;  // choices other than the LP's first along one path
  long backtrack_work = 8000000;    // simplex iterations of that dive's LP solves times
                                    // the patterns of the LP (the cost of an iteration)
  // How many bars of each shorter length the rounding of a bound up to whole bars tries,
  // with one, two or three shorter lengths beside the longest (which closes the sum):
  // a few hundred thousand combinations at most. Whole-number lengths try fewer where
  // their greatest common divisor with the longest allows.
  long stock_counts_one_shorter = 20000;
  long stock_counts_two_shorter = 500;
  long stock_counts_more_shorter = 60;
};

// The least sum of bar lengths (any number of bars of each length) at or above `target`,
// allowing a relative 1e-9 for the LP's rounding; each shorter length is tried up to a
// count of the limits (stock_counts_*) times.
double round_up_to_stock(const std::vector<float>& bar, double target,
                         const Limits& limits = Limits{});

// What the solve found, besides the plan.
struct Solution {
  Plan plan;
  double stock = 0.0;           // total bar length of the plan
  double lp_bound = 0.0;        // a lower bound on the stock of any plan (LP based)
  double rounded_bound = 0.0;   // round_up_to_stock(lp_bound)
  bool lp_optimal = false;      // the column generation proved the LP optimum
  bool proven_least = false;    // a plan above the rounded bound proven to have least stock
  int columns = 0;
};

// The least-stock plan of a job whose parts all fit the longest bar and whose pieces take
// a positive length. Every part is cut exactly its quantity.
Solution solve_least_stock(const Job& job, const Limits& limits = Limits{});

// Writes a plan as a result file, by kestor_2's writer (patterns of any length), through
// a temporary file renamed over the target. Returns false when it could not.
bool write_plan_file(const char* name, const Job& job, const Plan& plan);

// One call of the mode, as _calc makes it, with what it found.
struct CallReport {
  bool wrote = false;            // a result file was written
  bool least_stock_plan = false; // it holds the mode's own plan, not kestor_2's
  double default_stock = 0.0;
  double stock = 0.0;            // of the plan written
  double lp_bound = 0.0;
  double rounded_bound = 0.0;
  bool proven_least = false;     // the mode's plan lies above the rounded bound, and no plan
                                 // has less stock
  bool default_complete = true;  // kestor_2's search ran to its end within its levels
  bool default_fits = false;     // kestor_2 wrote a plan that fits in real numbers
};

CallReport least_stock_calc(const char* result_file, const float* bar_table,
                            int16_t last_bar_index, float cut, int16_t n,
                            const float* part_len, int16_t* part_qty,
                            const Limits& limits = Limits{});

}  // namespace kestor::ls
