// The run tables: the grid cells from which the search's own completions can end in the
// lowest cell, for the grid bound at near ties.
//
// The search's own way of completing a pattern. A plain level at s places, part by part
// in ascending order, as many pieces of each part as fit, and goes on past a part only
// when all its pieces went in; its alternative takes back only the last piece of that
// run, and a run that reaches part n has none. So every completion the level can reach
// gives each part x from s on the count M that fits when x comes up, or M - 1 where x
// can be the last part of a run:
//
// - 1 <= M < (quantity of x) and x < n: the run stops at x;
// - M = quantity of x >= 1, and the next part y with quantity is below n and takes no
//   piece after all of x went in: the run stops at y with x's piece last.
//
// (A refill that does not come back to the same state places x's piece again or not,
// the same two counts.) That is far fewer completions than all the sums of pieces: a
// part that goes in whole before one that fits too is never cut short, say.
//
// run_tables follows those completions on the grid. A remaining length r is taken as
// u = r / grid + shift grid steps, which lies in cell floor(u); shift puts the least value
// a placement can leave just above the lower end of cell 0. Row s marks the cells from
// which some choice of counts for the parts from s on ends in cell 0, when u may stray
// from its cell by up to RUN_SLACK steps on the way (the pieces' distance from the grid
// and the rounding): where a count or whether a part fits is not certain at a cell,
// every case it could be is followed. The rows depend on the quantities from s on at the
// start of the search, and are built from part n down when a level first asks; the rows
// of the last search are kept from the part on where its quantities match.
//
// Sound where the cell value strays from its cell by no more than RUN_SLACK on the way:
// run_verdict takes the most that the grid distances and the rounding can add (from the
// grid bound's allowance) and stays silent where it is more, where the piece limit of a
// pattern could come into play, or where the limit does not lie within the lowest cell.
//
// It speeds up the near ties of lengths in tenths that fill what is left in many nearly
// equal ways (the single precision family), where the sums of all pieces reach nearly
// every cell.
#pragma once

#include "grid_bound.h"

namespace kestor::opt {
namespace {

constexpr int RUN_WORDS = 512;
constexpr int RUN_CAP = 64 * RUN_WORDS - 1;  // cells 0 to RUN_CAP
constexpr double RUN_SLACK = 1.0 / 32;       // steps
// All zero at the start, as the sum tables (see SumTables).
struct RunTables {
  bool usable = false;
  uint32_t lengths_stamp = 0;
  int n = 0;
  double shift = 0;
  int valid_from = 0;
  int16_t qty[TABLE_SLOTS + 1] = {};
  // The row of part p: that of the first part from p on with quantity.
  int16_t at[TABLE_SLOTS + 2] = {};
  uint64_t bits[TABLE_SLOTS + 2][RUN_WORDS] = {};
  // smallest_total[k]: the total size of the k smallest pieces at the start of the search
  // (infinity past the pieces there are), for the piece limit (see run_verdict); worked
  // out when first needed for the quantities of a search.
  double smallest_total[MAX_PIECES + 2] = {};
  uint32_t smallest_version = 0;
  TableUse use;
};
// The run tables of the calling thread's engine (search_engine.h).
inline RunTables& run_table_rows();

void ensure_smallest_total() {
  const Search& S = search_state();
  RunTables& t = run_table_rows();
  double* const smallest_total = t.smallest_total;
  uint32_t& smallest_version = t.smallest_version;
  const uint32_t quantities_version = S.quantities_version;
  if (smallest_version == quantities_version) return;
  smallest_version = quantities_version;
  // The run tables serve only with descending lengths: the last parts are the smallest.
  int k = 0;
  smallest_total[0] = 0;
  for (int i = S.n; i >= 1 && k <= MAX_PIECES; --i)
    for (int c = 0; c < S.start_qty[i] && k <= MAX_PIECES; ++c, ++k)
      smallest_total[k + 1] = smallest_total[k] + S.size[i];
  for (; k <= MAX_PIECES; ++k) smallest_total[k + 1] = NO_LIMIT;
}

void prepare_run_tables(const int16_t* work_qty) {
  const Search& S = search_state();
  const Grid& G = size_grid();
  const GridSums& grid_sums = grid_sum_tables();
  const uint32_t lengths_stamp = S.lengths_stamp;
  RunTables& t = run_table_rows();
  t.usable = false;
  if (!grid_sums.usable || !(S.floor_left > -NO_LIMIT)) return;
  const int n = S.n;
  const double shift = -S.floor_left * G.inverse_grid + RUN_SLACK + 1e-9;
  if (t.lengths_stamp == lengths_stamp && t.n == n && t.shift == shift) {
    int from = n;
    while (from >= t.valid_from && work_qty[from] == t.qty[from]) --from;
    t.valid_from = from + 1;
  } else {
    t.lengths_stamp = lengths_stamp;
    t.n = n;
    t.shift = shift;
    t.at[n + 1] = static_cast<int16_t>(n + 1);
    uint64_t* base = t.bits[n + 1];
    std::memset(base, 0, sizeof(uint64_t) * RUN_WORDS);
    base[0] = 1;  // cell 0
    t.valid_from = n + 1;
  }
  t.usable = true;
}

// Piece k of part p (k >= 1) fits from cell value u when u > fit_at(p, k), give or take
// room_at(p) for the double arithmetic of these values.
inline double fit_at(int p, int k) {
  const Search& S = search_state();
  const Grid& G = size_grid();
  const RunTables& run_tables = run_table_rows();
  return (static_cast<double>(S.len[p]) - TOLERANCE) * G.inverse_grid + run_tables.shift +
         (k - 1) * (S.size[p] * G.inverse_grid);
}
inline double room_at(int p, int pieces) {
  const Search& S = search_state();
  const Grid& G = size_grid();
  return 1e-9 * (1 + std::fabs(fit_at(p, 1)) + pieces * S.size[p] * G.inverse_grid);
}

// Builds the rows down to part s from the quantities of the current level, which for
// parts from s on are still those at the start of the search.
void extend_run_tables(int s) {
  const Search& S = search_state();
  const GridSums& grid_sums = grid_sum_tables();
  RunTables& t = run_table_rows();
  const int n = S.n;
  while (t.valid_from > s) {
    const int p = --t.valid_from;
    t.qty[p] = S.qty[p];
    const int q = S.qty[p];
    if (q <= 0) {
      t.at[p] = t.at[p + 1];
      continue;
    }
    const int next = t.at[p + 1];  // the next part with quantity, or n + 1
    t.at[p] = static_cast<int16_t>(p);
    uint64_t* w = t.bits[p];
    std::memset(w, 0, sizeof(uint64_t) * RUN_WORDS);
    const uint64_t* src = t.bits[next];
    const int step = grid_sums.step[p];
    const double room = room_at(p, q);
    // The cells where k pieces may fit (the count may be k or more), and where they
    // surely fit (it is k or more).
    const auto may_fit_from = [&](int k) {
      return k == 0 ? 0.0 : floor_of(fit_at(p, k) - 1 - RUN_SLACK - room) + 1;
    };
    const auto not_sure_up_to = [&](int k) {  // cells where k pieces do not surely fit
      return k > q ? static_cast<double>(RUN_CAP) : floor_of(fit_at(p, k) + RUN_SLACK + room);
    };
    // With all q pieces in, the next part may take none up to this many cells after them
    // (it must be below n for its run to stop there with p's piece last).
    double next_none_up_to = -1;
    if (next < n) next_none_up_to = floor_of(fit_at(next, 1) + RUN_SLACK + room_at(next, 1));
    const auto add = [&](int c, double low, double high) {
      const long long cells = static_cast<long long>(c) * step;
      low = std::max(low, static_cast<double>(cells));
      high = std::min(high, static_cast<double>(RUN_CAP));
      if (low <= high)
        or_shifted_range(src, w, static_cast<int>(cells), static_cast<int>(low),
                         static_cast<int>(high));
    };
    for (int c = 0; c <= q; ++c) {
      if (static_cast<long long>(c) * step > RUN_CAP || may_fit_from(c) > RUN_CAP) break;
      // c as the count that fits: c pieces may fit and c + 1 do not surely fit.
      // c as one less than a count M = c + 1 < q that fits, where p < n: the cells
      // where c + 1 may fit and c + 2 do not surely fit, which join those before.
      const double high = c + 1 < q && p < n ? not_sure_up_to(c + 2) : not_sure_up_to(c + 1);
      add(c, may_fit_from(c), high);
      // c = q - 1 as one less than all q pieces: where the next part takes none.
      if (c == q - 1 && next_none_up_to >= 0)
        add(c, may_fit_from(q), next_none_up_to + static_cast<double>(q) * step);
    }
  }
}


// What the run tables tell of a plain level at s (remaining length here, `pieces` pieces
// in the pattern) and a limit: RUN_PROVED that no completion leaves less than limit,
// RUN_OPEN that one may, or RUN_SILENT where they do not serve. The pieces' distance from
// the grid and the rounding take the remaining length at most `up` below and `down` above
// here less the grid steps taken, at every point on the way.
//
// A completion below limit ends in cell 0, having taken exactly `cell` grid steps (the
// cell of here): one step fewer ends in cell 1 or above, one more below cell 0. So it
// leaves from here - cell * grid - up to here - cell * grid + down, which must reach from
// floor_left to below limit; and where its cell 0 is not reached from here, there is none.
// The tables leave out the piece limit of a pattern, so they serve only where no state on
// the way can come near it.
RunVerdict run_verdict(int s, double here, int pieces, double limit, double up, double down) {
  const Search& S = search_state();
  const Grid& G = size_grid();
  const double stray = std::max(up, down);
  RunTables& t = run_table_rows();
  if (!t.usable || pieces >= MAX_PIECES) return RUN_SILENT;
  if (stray * G.inverse_grid + 1e-9 > RUN_SLACK) return RUN_SILENT;
  // Cell 0 holds every value from floor_left to limit, give or take the stray.
  if ((limit - S.floor_left) * G.inverse_grid + 2 * RUN_SLACK + 1e-9 >= 1) return RUN_SILENT;
  const double u = here * G.inverse_grid + t.shift;
  if (!(u >= 0) || u >= RUN_CAP) return RUN_SILENT;
  // No state on the way holds more pieces than fit in what is here, less the least a
  // placement leaves.
  ensure_smallest_total();
  if (!(t.smallest_total[MAX_PIECES - pieces] > (here - S.floor_left + stray) * (1 + 1e-12) + 1e-9))
    return RUN_SILENT;
  TableUse& use = t.use;
  if (!use.ask()) return RUN_SILENT;
  const int cell = static_cast<int>(u);
  const double left = here - cell * G.grid;
  if (left - up >= limit || left + down < S.floor_left) {
    ++use.proved;
    return RUN_PROVED;
  }
  extend_run_tables(s);
  if (((t.bits[t.at[s]][cell >> 6] >> (cell & 63)) & 1) != 0) return RUN_OPEN;
  ++use.proved;
  return RUN_PROVED;
}

}  // namespace
}  // namespace kestor::opt
