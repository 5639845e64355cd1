// The counted run tables: the run tables (run_tables.h) for sizes that lie off the
// grid by one common share, the cut width's, which they follow by the number of pieces a
// completion adds. Included by the completion search only.
//
// Where the lengths lie on a grid and the cut width off it (tenths with a cut of a
// thousandth, say), every piece size is step * grid + delta + e, where delta is the cut
// width's distance from the grid and e the length's own (a float's rounding, mostly
// tiny). After m pieces of K steps a remaining length has moved by K steps and by
// m * delta; the plain run tables must take the m * delta as stray, which soon exceeds
// their slack, and then they do not serve. These tables keep one plane per count instead.
//
// Coordinates: a remaining length r is u = r / grid + shift (the run tables' own u and
// shift: u(floor_left) = COUNT_RUN_SLACK, just above 0). A state on the way to a
// completion of a plain level at s is taken as its tracked value t = u(here) - K, where K
// is the steps of the m pieces added so far, in plane m: its true u is
// t - m * share - sigma, share = delta / grid, where sigma (the e of the pieces added, and
// the rounding on the way, over grid) stays within COUNT_RUN_SLACK at every point on the
// way. t keeps the fraction f = u(here) - cell of u(here). Row p, plane m marks the cells
// W of t from which some choice of counts for the parts from p on (the search's own, see
// run_tables) ends in an accepted state (below) with fewer than COUNT_PLANES pieces
// added in all. Where a count or whether a part fits is not certain at a cell, every case
// it could be is followed.
//
// Fit of the k-th piece of part p in plane m (before it, k - 1 pieces of p in): the true
// u is then t - (k - 1) * step - (m + k - 1) * share - sigma, and the piece fits when
// that is above fit_at(p, 1) (the run tables' threshold); so where t is above
// fit_at(p, 1) + (k - 1) * step + (m + k - 1) * share + sigma, give or take `room` for the
// double arithmetic of these values. With t in [W, W + 1] only the cells near the
// threshold are not certain.
//
// Accepted ends: a completion leaves at least floor_left, so its true u is at least 0 less
// the slack: t + sigma - m * share >= 0 needs W > m * share - 1 - slack. And it leaves
// less than limit, so its true u is below u(limit): with g = f - u(limit), at least
// gap_low of the set, t - m * share - sigma < u(limit) needs W - m * share + g - slack < 0,
// so W < m * share - gap_low + slack. Set 0 takes gap_low = -1, which holds for every limit
// the tables are asked with; set 1 takes gap_low = 0, for a u(here) whose fraction lies at
// or above u(limit) (then a completion that takes all cell(here) steps needs enough pieces
// to bring its cut widths' share below the limit).
//
// What they prove (count_runs_prove): no completion of a plain level at s leaves less than
// limit when the cell of u(here) is clear in plane 0 of row s in the set that holds its
// g. When that is sound: the limit is below floor_left + grid by twice the slack (so
// u(limit) < 1 - slack, g > -1, and the cells of t stay those the rows cover); no
// completion adds COUNT_PLANES pieces (the total of that many of the smallest pieces is
// more than it can take away) nor reaches the pattern's piece limit (so the fit test is
// the length test alone); and the most that the e of that many pieces of parts from s on
// and the rounding on the way can add stays within the slack. No state on the way holds
// COUNT_PLANES added pieces either (each placement leaves at least floor_left), so the
// rows leave out the paths that would. A row depends on each part's quantity only up to
// COUNT_PLANES + 1 (more pieces never come into play), so rows are kept while those
// capped quantities match.
#pragma once

#include "search_state.h"
#include "sum_words.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kestor::opt {
namespace {

constexpr int COUNT_RUN_WORDS = 256;
constexpr int COUNT_RUN_CAP = 64 * COUNT_RUN_WORDS - 1;  // cells 0 to COUNT_RUN_CAP
constexpr int COUNT_PLANES = 16;                          // 0 to 15 pieces added
constexpr double COUNT_RUN_SLACK = 1.0 / 32;              // steps
constexpr int COUNT_SETS = 2;                             // by gap_low (see above)

inline double gap_low(int set) { return set == 0 ? -1.0 : -1e-9; }

struct CountRunTables {
  bool usable = false;  // for the current search
  bool suited = false;  // for the current lengths
  uint32_t lengths_stamp = 0;  // 0: no tables yet (a search's stamp is never 0)
  int n = 0;
  double shift = 0;
  double grid = 0;
  double inverse_grid = 0;
  double share = 0;  // the cut width's distance from the grid, in steps
  uint32_t quantities_version = 0;
  double smallest = 0;  // the total of the COUNT_PLANES smallest pieces at the start
  int step[TABLE_SLOTS + 1] = {};
  double fit_one[TABLE_SLOTS + 1] = {};        // fit_at(p, 1)
  double residual_most[TABLE_SLOTS + 2] = {};  // the largest |e| over parts from p on
  TableUse use;  // where the tables seldom prove anything they are asked only now and then
  struct Rows {
    int valid_from = 0;                 // the rows of parts from here on match the quantities
    int16_t qty[TABLE_SLOTS + 1] = {};  // capped at COUNT_PLANES + 1
    int16_t at[TABLE_SLOTS + 2] = {};   // the row of the first part from p on with quantity
    uint64_t bits[TABLE_SLOTS + 2][COUNT_PLANES][COUNT_RUN_WORDS];
  } rows[COUNT_SETS];
};
// The counted run tables of the calling thread's engine (search_engine.h).
inline CountRunTables& count_run_tables();

inline int16_t capped_quantity(int16_t q) {
  return static_cast<int16_t>(std::min<int>(std::max<int>(q, 0), COUNT_PLANES + 1));
}

// Makes the tables ready for the search that starts (see prepare_count_runs): the run
// tables serve it, and shift is theirs; grid_dev is the grid bound's, per part, 1 to n.
// The lengths, sizes, cut width and quantities are the search's own.
[[gnu::noinline]] void prepare_count_runs_now(double grid, double shift, const double* grid_dev) {
  const Search& S = search_state();
  const uint32_t lengths_stamp = S.lengths_stamp;
  const uint32_t quantities_version = S.quantities_version;
  CountRunTables& t = count_run_tables();
  const int n = S.n;
  const double cut = S.cut;
  const float* const len = S.len;
  const double* const size = S.size;
  const int16_t* const work_qty = S.qty;
  if (!(grid > 0) || !std::isfinite(cut)) return;
  if (t.lengths_stamp == lengths_stamp && t.n == n && t.shift == shift && t.grid == grid) {
    if (!t.suited) return;
    for (CountRunTables::Rows& r : t.rows) {
      int from = n;
      while (from >= r.valid_from && capped_quantity(work_qty[from]) == r.qty[from]) --from;
      r.valid_from = from + 1;
    }
  } else {
    t.lengths_stamp = lengths_stamp;
    t.n = n;
    t.shift = shift;
    t.grid = grid;
    t.inverse_grid = 1 / grid;
    const double delta = cut - grid * std::round(cut / grid);
    t.share = delta / grid;
    // Only where the cut width lies off the grid, by a share that many pieces make felt
    // and that keeps an end within two cells.
    t.suited = std::fabs(delta) > 0 && std::fabs(t.share) < 0.5 / COUNT_PLANES;
    t.residual_most[n + 1] = 0;
    for (int j = n; j >= 1; --j) {
      const double steps = std::round(size[j] / grid);
      if (!(steps >= 1) || !std::isfinite(grid_dev[j])) t.suited = false;
      t.step[j] = steps > COUNT_RUN_CAP ? COUNT_RUN_CAP + 1 : static_cast<int>(steps);
      t.fit_one[j] = (static_cast<double>(len[j]) - TOLERANCE) * t.inverse_grid + shift;
      t.residual_most[j] = std::max(t.residual_most[j + 1], std::fabs(grid_dev[j] - delta));
    }
    if (!t.suited) return;
    // Base rows: a completion ends here, accepted as above.
    for (int set = 0; set < COUNT_SETS; ++set) {
      CountRunTables::Rows& r = t.rows[set];
      r.at[n + 1] = static_cast<int16_t>(n + 1);
      for (int m = 0; m < COUNT_PLANES; ++m) {
        uint64_t* w = r.bits[n + 1][m];
        std::memset(w, 0, sizeof(uint64_t) * COUNT_RUN_WORDS);
        const double lo = std::floor(m * t.share - 1 - COUNT_RUN_SLACK - 1e-9) + 1;
        const double hi = std::ceil(m * t.share - gap_low(set) + COUNT_RUN_SLACK + 1e-9) - 1;
        for (int cell = static_cast<int>(std::max(lo, 0.0)); cell <= hi && cell <= COUNT_RUN_CAP;
             ++cell)
          w[cell >> 6] |= 1ULL << (cell & 63);
      }
      r.valid_from = n + 1;
    }
  }
  if (t.quantities_version != quantities_version) {
    t.quantities_version = quantities_version;
    // The run tables serve only with descending lengths: the last parts are the smallest.
    int k = 0;
    double total = 0;
    for (int i = n; i >= 1 && k < COUNT_PLANES; --i)
      for (int c = 0; c < work_qty[i] && k < COUNT_PLANES; ++c, ++k) total += size[i];
    t.smallest = k < COUNT_PLANES ? std::numeric_limits<double>::infinity() : total;
  }
  t.usable = true;
}
// Most searches have no use for the tables: for the lengths they were found unsuited
// for, nothing is done.
inline void prepare_count_runs(bool usable, double grid, double shift, const double* grid_dev) {
  CountRunTables& count_runs = count_run_tables();
  count_runs.usable = false;
  if (usable && (count_runs.suited || count_runs.lengths_stamp != search_state().lengths_stamp))
    prepare_count_runs_now(grid, shift, grid_dev);
}

// Builds the rows of a set down to part s from the quantities of the current level, which
// for parts from s on are still those at the start of the search.
[[gnu::noinline]] void extend_count_runs(int s, int set) {
  const Search& S = search_state();
  CountRunTables& t = count_run_tables();
  const int16_t* const qty = S.qty;
  CountRunTables::Rows& r = t.rows[set];
  const int n = t.n;
  while (r.valid_from > s) {
    const int p = --r.valid_from;
    const int q = capped_quantity(qty[p]);
    r.qty[p] = static_cast<int16_t>(q);
    if (q == 0) {
      r.at[p] = r.at[p + 1];
      continue;
    }
    const int next = r.at[p + 1];  // the next part with quantity, or n + 1
    r.at[p] = static_cast<int16_t>(p);
    const int step = t.step[p];
    const double room =
        1e-9 * (1 + std::fabs(t.fit_one[p]) + (q + COUNT_PLANES) * (step + std::fabs(t.share)));
    for (int m = 0; m < COUNT_PLANES; ++m) {
      uint64_t* w = r.bits[p][m];
      std::memset(w, 0, sizeof(uint64_t) * COUNT_RUN_WORDS);
      const auto threshold = [&](int k) {  // of the k-th piece (k >= 1)
        return t.fit_one[p] + (k - 1) * static_cast<double>(step) + (m + k - 1) * t.share;
      };
      const auto may_fit_from = [&](int k) {  // cells where k pieces may fit
        return k == 0 ? 0.0 : std::floor(threshold(k) - 1 - COUNT_RUN_SLACK - room) + 1;
      };
      const auto not_sure_up_to = [&](int k) {  // cells where k pieces do not surely fit
        return k > q ? static_cast<double>(COUNT_RUN_CAP)
                     : std::floor(threshold(k) + COUNT_RUN_SLACK + room);
      };
      // c pieces of p taken from the cells low to high: to plane m + c of the next row.
      const auto add = [&](int c, double low, double high) {
        const long long cells = static_cast<long long>(c) * step;
        low = std::max(low, static_cast<double>(cells));
        high = std::min(high, static_cast<double>(COUNT_RUN_CAP));
        if (low <= high)
          or_shifted_range(r.bits[next][m + c], w, static_cast<int>(cells), static_cast<int>(low),
                           static_cast<int>(high));
      };
      // With all q pieces in, the next part may take none up to this many cells after them
      // (it must be below n for its run to stop there with p's piece last).
      double next_none_up_to = -1;
      if (next < n) {
        const double next_threshold = t.fit_one[next] + (m + q) * t.share;
        const double next_room = 1e-9 * (1 + std::fabs(next_threshold) + COUNT_PLANES);
        next_none_up_to = std::floor(next_threshold + COUNT_RUN_SLACK + room + next_room);
      }
      for (int c = 0; c <= q && m + c < COUNT_PLANES; ++c) {
        if (static_cast<long long>(c) * step > COUNT_RUN_CAP || may_fit_from(c) > COUNT_RUN_CAP)
          break;
        // c as the count that fits: c pieces may fit and c + 1 do not surely fit. c as one
        // less than a count M = c + 1 < q that fits, where p < n: the cells where c + 1
        // may fit and c + 2 do not surely fit, which join those before.
        const double high = c + 1 < q && p < n ? not_sure_up_to(c + 2) : not_sure_up_to(c + 1);
        add(c, may_fit_from(c), high);
        // c = q - 1 as one less than all q pieces, where the next part takes none (q pieces
        // were in the pattern on the way: only where that many fit in the planes).
        if (c == q - 1 && next_none_up_to >= 0 && m + q < COUNT_PLANES)
          add(c, may_fit_from(q), next_none_up_to + static_cast<double>(q) * step);
      }
    }
  }
}

// Whether no completion of a plain level at s (remaining length here, `pieces` pieces in
// the pattern) leaves less than limit, by the counted run tables (see the top of this
// file); `rounding` bounds the sum of the roundings on the way. False where they cannot
// tell.
[[gnu::noinline]] bool count_runs_ask(int s, double here, int pieces, double limit,
                                     double rounding) {
  const Search& S = search_state();
  CountRunTables& t = count_run_tables();
  const double floor_left = S.floor_left;
  if (pieces + COUNT_PLANES > MAX_PIECES) return false;
  const double sigma =
      ((COUNT_PLANES - 1) * t.residual_most[s] + rounding) * t.inverse_grid * (1 + 1e-9) + 1e-9;
  if (sigma > COUNT_RUN_SLACK) return false;
  if ((limit - floor_left) * t.inverse_grid + 2 * COUNT_RUN_SLACK + 1e-9 >= 1) return false;
  const double u = here * t.inverse_grid + t.shift;
  if (!(u >= 0) || u >= COUNT_RUN_CAP) return false;
  // No completion adds COUNT_PLANES pieces: they would take away more than there is above
  // the least a placement leaves, give or take the rounding.
  if (!(t.smallest > (here - floor_left + sigma * t.grid) * (1 + 1e-12) + 1e-9)) return false;
  if (!t.use.ask()) return false;
  const int cell = static_cast<int>(u);
  // g = f - u(limit), taken a little low for the double arithmetic of u.
  const double gap = (u - cell) - (limit * t.inverse_grid + t.shift) - 1e-9 * (1 + std::fabs(u));
  const int set = gap >= gap_low(1) ? 1 : 0;
  extend_count_runs(s, set);
  const CountRunTables::Rows& r = t.rows[set];
  if (((r.bits[r.at[s]][0][cell >> 6] >> (cell & 63)) & 1) != 0) return false;
  ++t.use.proved;
  return true;
}
// Most searches have no use for the tables: they are asked only where they serve.
inline bool count_runs_prove(int s, double here, int pieces, double limit, double rounding) {
  return count_run_tables().usable && count_runs_ask(s, here, pieces, limit, rounding);
}

}  // namespace
}  // namespace kestor::opt
