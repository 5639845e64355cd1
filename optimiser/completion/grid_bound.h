// The grid bound: where every piece size lies near a multiple of one grid step (lengths in
// tenths, say), a completion takes away a whole number k of grid steps, give or take the
// sizes' distance from the grid and the rounding on the way; and k is a sum of the steps
// of pieces of parts from s on (the grid sum tables).
//
// A completion of a plain level at s leaves
//
//   here - grid * k - (sum of the grid_dev of its pieces) + (sum of the roundings on the way),
//
// so none leaves less than limit when that stays at or above limit for every k the tables
// mark, with the most that the grid distances and the roundings can add. The rounding
// allowance is sound for any float arithmetic of the search: every step that can round
// at all is allowed half the float spacing at the most it can leave, and one more rounding
// of its double sum, and a give-back only where its placement rounded from a tie
// (rounding_below works this out finely for the near ties, limits up to floor_left + grid;
// a crude allowance, one rounding at the top value per step, caps it and serves above).
// The distance of each size from the grid is bounded by its share of the size and by the
// pieces left.
//
// It speeds up inputs in decimal lengths (tenths, hundredths) and whole lengths with a
// cut width such as 3.175, where the binary sum tables do not serve (the single precision
// and wide-range families); the run tables (run_tables.h) sharpen it at near ties, and
// where they are silent because the cut width lies off the grid, the counted run tables
// (count_run_tables.h).
#pragma once

#include "count_run_tables.h"
#include "sum_tables.h"

#include <bit>

namespace kestor::opt {
namespace {

// The grid tables count each size as its nearest multiple of the grid, up to
// GRID_SUM_WORDS words: sums up to 524287 steps.
constexpr int GRID_SUM_WORDS = 8192;
// The grid tables use the first 2048 words (sums up to 131071 steps), and all of them
// where the lengths are whole numbers and only the cut width makes the grid as fine as the
// tolerance (a cut of 3.175, say): there most levels lie a few hundred units of length
// above the least a piece can leave, beyond 131071 thousandths. Elsewhere the longer rows
// would only cost their building.
constexpr int GRID_SUM_WORDS_USED = 2048;

// The grid that all piece sizes lie near, and what the grid bound knows of each part.
struct Grid {
  double grid = 0.0;                   // all piece sizes lie near multiples of it (0: none)
  double inverse_grid = 0.0;           // 1 / grid
  bool whole_lengths_fine_grid = false;  // every length is whole and grid <= TOLERANCE
  double off_grid[TABLE_SLOTS + 2] = {};  // most that a size from part s on is off the grid
  // For the grid bound, per part: a placement of j can round only when what it leaves
  // is at least round_from[j]. grid_dev[j] is size[j] less its nearest grid multiple;
  // dev_share_up/down[t] are the largest positive and negative grid_dev[p] / size[p]
  // over parts from t on, and dev_up/down[t] (per search) the total positive and negative
  // grid_dev of the pieces of parts from t on.
  double round_from[TABLE_SLOTS + 1] = {};
  double round_size[TABLE_SLOTS + 1] = {};     // round_from[j] + size[j], or 0
  int16_t by_round_size[TABLE_SLOTS] = {};     // parts 1 to n in ascending round_size
  double pair_drift[TABLE_SLOTS + 1] = {};     // see rounding_below
  double low_bit[TABLE_SLOTS + 1] = {};        // the lowest set bit of the size, per part
  double grid_dev[TABLE_SLOTS + 1] = {};
  double dev_share_up[TABLE_SLOTS + 2] = {};
  double dev_share_down[TABLE_SLOTS + 2] = {};
  double dev_up[TABLE_SLOTS + 2] = {};
  double dev_down[TABLE_SLOTS + 2] = {};
  bool dev_totals = false;  // dev_up and dev_down hold for this search
  double below_zero = 0.0;  // no remaining length that a placement leaves is below -below_zero
  uint32_t dev_version = 0;  // the quantities dev_up and dev_down were last worked out for
  TableUse grid_sum_use;       // near ties (see grid_bound_holds)
  TableUse wide_grid_sum_use;  // limits above them
};

// The grid, its sum tables and the rounding allowances of the calling thread's engine
// (search_engine.h).
inline Grid& size_grid();
using GridSums = SumTables<GRID_SUM_WORDS>;
inline GridSums& grid_sum_tables();
struct RoundingBounds;
inline RoundingBounds& rounding_bound_table();

// The grid tables serve where the sizes lie near a grid and the binary tables do not.
// Sums above the cap are not needed: the grid bound only asks about completions that
// take away no more than what is left, and the tables answer for what is left up to
// the cap; above it the bound does without them.
void build_grid_sums(const int16_t* work_qty) {
  const Search& S = search_state();
  const Grid& G = size_grid();
  const BinarySums& sums = binary_sums();
  GridSums& grid_sums = grid_sum_tables();
  grid_sums.usable = false;
  if (!(G.grid > 0) || sums.usable || !S.ordered || !S.sizes_positive) return;
  const int cap = 64 * (G.whole_lengths_fine_grid ? GRID_SUM_WORDS : GRID_SUM_WORDS_USED) - 1;
  prepare_sums(grid_sums, work_qty, cap, 1 / G.grid, [cap, &S, &G](int j) {
    const double steps = std::round(S.size[j] / G.grid);
    return steps > cap + 1.0 ? cap + 1 : static_cast<int>(steps);
  });
}

// Whether here - grid * k - extra >= limit for every count k of grid steps that a
// completion of a plain subtree at s can take away, given that k is at most `most`: k is
// also a sum of the steps of pieces of parts from s on, so only the sums from the least
// k that gets below the limit up to `most` need to be absent. Where the tables cannot
// tell, any k up to most counts. Inlined into the grid bound, its one caller, which
// then keeps its values in registers instead of passing them.
[[gnu::always_inline]] inline bool no_grid_steps_below(int s, double here, double extra,
                                                       double limit, double most, TableUse& use) {
  const Grid& G = size_grid();
  GridSums& grid_sums = grid_sum_tables();
  const auto bound = [&](double k) { return here - k * G.grid - extra; };
  if (bound(most) >= limit) return true;
  if (!grid_sums.usable || !(most >= 0) || most > grid_sums.cap) return false;
  if (!use.ask()) return false;
  // least: the smallest count whose bound is below the limit (most is one such).
  // (A first guess: the loops below make it exact.)
  double least = floor_of((here - extra - limit) * G.inverse_grid) + 1;
  least = std::min(std::max(least, 0.0), most);
  while (least > 0 && bound(least - 1) < limit) --least;
  while (least < most && bound(least) >= limit) ++least;
  const bool none = !any_sum_between(grid_sums, s, static_cast<int>(least), static_cast<int>(most));
  if (none) ++use.proved;
  return none;
}

// The e of frexp: |v| < 2^e, from the exponent bits where v is a normal double; the
// grid bound asks for it several times a level, which a library call makes costly.
inline int binary_exponent(double v) {
  const int biased = static_cast<int>((std::bit_cast<uint64_t>(v) >> 52) & 0x7ff);
  if (biased == 0 || biased == 0x7ff) {
    int e = 0;
    std::frexp(v, &e);
    return e;
  }
  return biased - 1022;
}

// 2^k, from the exponent bits where that is a normal double.
inline double power_of_two(int k) {
  if (k < -1022 || k > 1023) return std::ldexp(1.0, k);
  return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
}

// Half the float spacing at magnitudes up to v (v >= 0): the most that rounding a value
// no bigger than v to float can move it.
inline double half_spacing(double v) {
  return power_of_two(std::max(binary_exponent(v) - 25, -150));  // v < 2^e
}

// The rounding part of the grid bound (below) depends on the limit and on what is here
// only through upper bounds, so it is worked out once for each start and each power of
// two that what is here lies below, with the largest limit the grid bound is tried with.
// Beyond those it depends only on the lengths, the quantities at the start of the search
// and floor_left: it is kept for the searches that share them (the attempts of one
// generator call on several bars, say), which would work out the same values again.
constexpr int SPAN_LOW = -60;  // powers of two kept: 2^-60 to 2^59
constexpr int SPANS = 120;
constexpr int SUBSPANS = 4;  // each from 2^(e-1) to 2^e in quarters
struct RoundingBounds {
  uint32_t search = 0;  // the bounds made under this count hold (0: none yet)
  // What they were made for.
  uint32_t lengths_stamp = 0;
  uint32_t quantities_version = 0;
  double floor_left = 0.0;
  uint32_t made[TABLE_SLOTS + 2][SPANS * SUBSPANS] = {};
  double bound[TABLE_SLOTS + 2][SPANS * SUBSPANS] = {};
};

double rounding_below(int s, int e, double most) {
  const Search& S = search_state();
  const Grid& G = size_grid();
  const int n = S.n;
  ensure_avail();
  // Every value of the subtree is a double below 2^e and no more than `most`.
  const double top = std::min(most, std::nextafter(std::ldexp(1.0, e), 0.0));
  const double limit = S.floor_left + G.grid;
  const double crude =
      (MAX_PIECES + 2.0 * (n - s + 2)) * half_spacing(std::max(top, G.below_zero));
  const double margin = crude + TOLERANCE + 1;
  const double fit_room = top + TOLERANCE;

  // The pieces a completion adds take away no more than what is here less the least a
  // placement leaves, give or take the rounding: so there are no more of them than of
  // the smallest pieces that fit in that much (sizes ascend from part n down). And the
  // i-th piece it adds leaves no more than what is here less the i smallest pieces:
  // smallest[i] is their total.
  double smallest[MAX_PIECES + 1];
  smallest[0] = 0;
  int pieces_left = 0;
  const double room = (top - S.floor_left + margin) * (1 + 1e-9);
  for (int j = n; j >= s && pieces_left < MAX_PIECES; --j) {
    int q = S.qty[j];
    while (q > 0 && pieces_left < MAX_PIECES && smallest[pieces_left] + S.size[j] <= room) {
      smallest[pieces_left + 1] = smallest[pieces_left] + S.size[j];
      ++pieces_left;
      --q;
    }
    if (q > 0) break;
  }

  // A piece that rounds rounds by no more than half the spacing at what it leaves. The
  // pieces below come with what they leave at most in descending order, as do the
  // ranks, so pairing them in that order gives the largest total.
  double rounding = 0;
  int rank = 0;
  for (int j = s; j <= n && rank < pieces_left; ++j) {
    const int q = S.qty[j];
    if (q <= 0 || !(static_cast<double>(S.len[j]) < fit_room)) continue;
    const double leaves = std::min(top, limit + (S.avail[j] - S.size[j]) + margin);
    if (!(leaves >= G.round_from[j])) continue;
    for (int k = 0; k < q && rank < pieces_left; ++k, ++rank) {
      const double at_rank = top - smallest[rank + 1] + margin;
      rounding += half_spacing(std::max(std::min(leaves, at_rank), G.below_zero));
    }
  }
  // A level at t gives back a piece of a part p >= t that the subtree placed (so p has
  // quantity), from what was there before it (below `before` on the way to a completion
  // below limit). Its move needs p's threshold plus its size to fit below that. The
  // levels are taken from n down, where `before` only grows, so a part once among the
  // moving ones stays there: the parts are looked at in ascending order of threshold plus
  // size, each once, and one below t joins when t comes down to it.
  double drift_here = -1;  // the most one give-back of a moving part moves it; -1: none moves
  double least_low_bit = NO_LIMIT;  // of the moving parts
  const auto join = [&](int p) {
    drift_here = std::max(drift_here, G.pair_drift[p]);
    least_low_bit = std::min(least_low_bit, G.low_bit[p]);
  };
  int next = 0;
  double give_backs = 0;
  for (int t = n; t >= s; --t) {
    if (S.qty[t] <= 0 && t != n) continue;
    const double before = std::min(top, limit + S.avail[t + 1] + margin) * (1 + 1e-12) + 1e-9;
    if (S.qty[t] > 0 && G.round_size[t] <= before) join(t);
    while (next < n && G.round_size[G.by_round_size[next]] <= before) {
      const int p = G.by_round_size[next++];
      if (p > t && S.qty[p] > 0) join(p);
    }
    if (drift_here < 0) continue;
    // The tie argument needs the double-precision sums of the pair to be exact.
    const double drift = least_low_bit * 0x1p50 >= top ? drift_here : NO_LIMIT;
    give_backs += drift < NO_LIMIT ? drift : 2 * half_spacing(std::max(before, G.below_zero));
  }
  // Where every give-back that moves the value does so from a tie (all the moving parts
  // above), it rounds to even at the spacing it shares with what was there: another one
  // right after it finds an even value and does not move it. On the way to a completion
  // every placement is either a piece that stays or the first half of such a pair, and
  // a pair that does not move the value restores it exactly, so between two give-backs
  // that move it a piece that stays is placed. The j-th of them then comes after j - 1
  // such pieces, from no more than what is here less the j - 1 smallest pieces, and
  // moves the value by at most the spacing there.
  if (drift_here >= 0 && drift_here < NO_LIMIT && least_low_bit * 0x1p50 >= top) {
    double moves = 0;
    for (int j = 0; j <= pieces_left; ++j) {
      const double from = std::max(top - smallest[j] + margin, G.below_zero);
      moves += std::min(2 * half_spacing(from), drift_here);
    }
    give_backs = std::min(give_backs, moves);
  }
  rounding += give_backs;
  // Each step is formed in double before it is rounded to float, which may round too.
  const double in_double = (MAX_PIECES + 2.0 * (n - s + 2)) * top * 0x1p-52;
  return std::min(rounding, crude) + in_double;
}

// Whether placing a piece of size d (a positive double whose lowest set bit is
// exact_below / 2^24) and giving it straight back restores every remaining length r it
// can be placed from, whenever the double sums r - d and d + r' are exact (the grid bound
// checks that at each level before it counts on it). Placing needs r > d - below_zero,
// and what it leaves, x = r - d, is at least -below_zero. With d > 2 * below_zero, |x| < r,
// so the float spacing at x is at most the spacing just below r: r' = fl(x) = x + e with
// |e| at most half that spacing, and fl(d + r') = fl(r + e) is r unless e is exactly half
// the spacing below r (a tie). A tie needs x to be an odd multiple of half the spacing at
// x: r is a multiple of its own spacing, d an odd multiple of its lowest bit b, so that
// half spacing must be b, and then the spacing below r must be 2b, which puts r at
// 2^25 b = 2 * exact_below or below. So with d > 2 * exact_below + below_zero as well, no
// such r exists and the pair restores r exactly.
inline bool large_piece_pair_restores(double d, double exact_below, double below_zero) {
  return d > 0 && exact_below > 0 && d > 2 * below_zero && d > 2 * exact_below + below_zero;
}

// grid: the coarsest of a few decimal and binary steps near whose multiples every piece
// size lies (within a few float spacings, or a small share of the step, as lengths in
// tenths with a cut width of a thousandth do), or 0; and what the grid bound knows of each
// part on it.
constexpr double GRID_NEAR = 1.0 / 64;
inline void study_grid(const float* work_len) {
  const Search& S = search_state();
  Grid& G = size_grid();
  const int n = S.n;
  static const double steps[] = {100, 50, 25, 10, 5,    2,    1,    0.5,
                                 0.25, 0.2, 0.1, 0.05, 0.02, 0.01, 0.001};
  G.grid = 0;
  G.whole_lengths_fine_grid = false;
  for (double step : steps) {
    bool all = true;
    for (int i = 1; all && i <= n; ++i) {
      const double d = S.size[i];
      all = std::fabs(d - step * std::round(d / step)) <=
            std::max(std::fabs(d) * 0x1p-20 + 1e-9, step * GRID_NEAR);
    }
    if (!all) continue;
    G.grid = step;
    G.whole_lengths_fine_grid = step <= TOLERANCE;
    for (int i = 1; G.whole_lengths_fine_grid && i <= n; ++i)
      G.whole_lengths_fine_grid = std::floor(static_cast<double>(work_len[i])) ==
                                  static_cast<double>(work_len[i]);
    G.inverse_grid = 1 / step;
    G.off_grid[n + 1] = 0;
    G.dev_share_up[n + 1] = 0;
    G.dev_share_down[n + 1] = 0;
    // A negative remaining length is at most cut + tolerance below 0 (and a little
    // more for rounding); a placement that leaves one is a float when both the
    // part's rounding threshold and what was there before exceed it.
    const double below_zero = (std::fabs(S.cut) + TOLERANCE) * (1 + 1e-6) + 1e-9;
    G.below_zero = below_zero;
    for (int i = n; i >= 1; --i) {
      const double d = S.size[i];
      const double dev = d - step * std::round(d / step);
      G.grid_dev[i] = dev;
      G.off_grid[i] = std::max(G.off_grid[i + 1], std::fabs(dev));
      // Sizes of no positive length leave the bounds unused (see fill_pattern_below);
      // they only get values that claim nothing.
      const bool positive = d > 0 && std::isfinite(d);
      G.dev_share_up[i] =
          positive ? std::max(G.dev_share_up[i + 1], std::max(dev, 0.0) / d) : NO_LIMIT;
      G.dev_share_down[i] =
          positive ? std::max(G.dev_share_down[i + 1], std::max(-dev, 0.0) / d) : NO_LIMIT;
      // The lowest set bit of the size: what the placement leaves is a multiple of it
      // (or of the spacing of what was there), and is a float below 2^24 of them.
      double low_bit = 0;
      if (positive) {
        int e = 0;
        const double mantissa = std::frexp(d, &e);
        const auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 53));
        low_bit = std::ldexp(1.0, e - 53 + __builtin_ctzll(bits));
      }
      const double exact_below = std::ldexp(low_bit, 24);
      double from = exact_below;
      if (!(from > below_zero && static_cast<double>(work_len[i]) - TOLERANCE > below_zero))
        from = 0;
      G.round_from[i] = from;
      G.round_size[i] = from > 0 ? from + d : 0.0;
      // A placement and the give-back that undoes it can move the remaining length
      // only when both round to even from a tie, which needs what was there and what
      // the placement leaves to share the float spacing 2 * low_bit; the move is then
      // at most that spacing. Parts without a threshold may move it by any rounding,
      // except big ones (see large_piece_pair_restores).
      G.pair_drift[i] = from > 0 ? (d <= from ? 2 * low_bit : 0.0)
                                 : (large_piece_pair_restores(d, exact_below, below_zero) ? 0.0
                                                                                         : NO_LIMIT);
      G.low_bit[i] = low_bit;
    }
    G.off_grid[0] = G.off_grid[1];
    for (int i = 0; i < n; ++i) G.by_round_size[i] = static_cast<int16_t>(i + 1);
    std::sort(G.by_round_size, G.by_round_size + n,
              [&G](int a, int b) { return G.round_size[a] < G.round_size[b]; });
    return;
  }
}

// The totals of the distances from the grid, for the quantities of this search. Where the
// sums serve, the grid bound is rarely tried: it then does without them.
inline void prepare_dev_totals(const int16_t* work_qty) {
  const Search& S = search_state();
  Grid& G = size_grid();
  const int n = S.n;
  G.dev_totals = G.grid > 0 && !binary_sums().usable;
  if (G.dev_totals && G.dev_version != S.quantities_version) {
    G.dev_version = S.quantities_version;
    G.dev_up[n + 1] = 0;
    G.dev_down[n + 1] = 0;
    for (int i = n; i >= 1; --i) {
      const int q = std::max<int>(work_qty[i], 0);
      G.dev_up[i] = G.dev_up[i + 1] + q * std::max(G.grid_dev[i], 0.0);
      G.dev_down[i] = G.dev_down[i + 1] + q * std::max(-G.grid_dev[i], 0.0);
    }
  }
}

// The rounding allowances of the last search serve this one where its lengths, its
// quantities at the start and its floor_left are the same.
inline void start_rounding_bounds() {
  const Search& S = search_state();
  RoundingBounds& rounding_bounds = rounding_bound_table();
  if (rounding_bounds.search != 0 && rounding_bounds.lengths_stamp == S.lengths_stamp &&
      rounding_bounds.quantities_version == S.quantities_version &&
      rounding_bounds.floor_left == S.floor_left)
    return;
  rounding_bounds.lengths_stamp = S.lengths_stamp;
  rounding_bounds.quantities_version = S.quantities_version;
  rounding_bounds.floor_left = S.floor_left;
  if (++rounding_bounds.search == 0) {
    std::memset(rounding_bounds.made, 0, sizeof rounding_bounds.made);
    rounding_bounds.search = 1;
  }
}

// floor(x / grid), the double quotient's floor, mostly without the division: where they
// are normal, x * (1 / grid) and the double quotient both lie within 2^-51 of their size
// from the exact x / grid (1 / grid and the product each round by at most half a unit in
// the last place, as does the quotient), so where the product lies farther than 2^-40 of
// its size (and at least 2^-40) from every whole number, no whole number lies between the
// two and their floors agree. Elsewhere (near a whole number, tiny, huge or not finite)
// the division decides.
inline double floor_of_steps(double x) {
  const Grid& G = size_grid();
  const double q = x * G.inverse_grid;
  if (std::fabs(q) < 0x1p52) {
    const double whole = floor_of(q);
    const double tol = (std::fabs(q) + 1) * 0x1p-40;
    if (q - whole > tol && whole + 1 - q > tol) return whole;
  }
  return floor_of(x / G.grid);
}

// The run tables (run_tables.h) sharpen the bound at the near ties: see run_verdict there.
enum RunVerdict { RUN_SILENT, RUN_OPEN, RUN_PROVED };
RunVerdict run_verdict(int s, double here, int pieces, double limit, double up, double down);

// Whether no completion of a plain subtree at s (remaining length here, `pieces` pieces
// in the pattern) leaves less than limit, by a lower bound on what they leave. Every
// piece size is a whole number of grid steps plus its grid_dev, so a completion leaves
//
//   here - grid * k - (sum of the grid_dev of its pieces) + (sum of the roundings on the way).
//
// On the way to a completion the search places its pieces, in ascending part order, and
// places and gives back one piece at most at each level it passes through. A placement
// rounds only when what it leaves is at least round_from of its part: less than that is
// a float. A give-back moves the value away from what it was before the placement only
// when that placement rounded from a tie (see pair_drift). Each rounding moves the value
// by at most half the spacing at its size; and since the pieces come in ascending part
// order, a placement that is followed by pieces of parts from j on, on the way to a
// completion below limit, leaves less than limit plus the pieces of those parts. The
// count k of grid steps is also a sum of the steps of the pieces taken away.
//
// NearTie: the limit is at most floor_left + grid. The finer rounding bound and the run
// tables are worked out for those limits; above them the crude bound serves.
template <bool NearTie>
bool grid_bound_holds(double limit, int s, double here, int pieces) {
  const Search& S = search_state();
  Grid& G = size_grid();
  const GridSums& grid_sums = grid_sum_tables();
  const int n = S.n;
  const int most_pieces = MAX_PIECES - pieces;
  const double top = std::fabs(here) * (1 + 0x1p-14);  // no value of the subtree is above it
  const double steps = most_pieces + 2.0 * (n - s + 2);
  const double crude = steps * (half_spacing(std::max(top, G.below_zero)) + top * 0x1p-52);
  double rounding = crude;
  if constexpr (!NearTie) {
    // Above the near ties only the sum tables can prove anything, and they answer only
    // for what is left up to their cap.
    if (!((here - S.floor_left) * G.inverse_grid < grid_sums.cap)) return false;
  }
  if constexpr (NearTie) {
    if (!(limit <= S.floor_left + G.grid)) return false;
    const int e = std::max(binary_exponent(top), SPAN_LOW);  // top < 2^e
    if (e >= SPAN_LOW + SPANS) return false;
    RoundingBounds& rb = rounding_bound_table();
    // The quarter of the power of two that top lies in, and the upper end of that quarter.
    // Where top is a normal double in [2^(e-1), 2^e), top / 2^(e-1) - 1 is its mantissa's
    // fraction, exactly, and the quarter is the fraction's two leading bits: read from the
    // bits, without the division.
    const double half = power_of_two(e - 1);
    const uint64_t top_bits = std::bit_cast<uint64_t>(top);
    const int biased = static_cast<int>((top_bits >> 52) & 0x7ff);
    const int sub = biased != 0 && biased != 0x7ff && biased - 1022 == e
                        ? static_cast<int>((top_bits >> 50) & 3)
                        : std::clamp(static_cast<int>((top / half - 1) * SUBSPANS), 0,
                                     SUBSPANS - 1);
    static_assert(SUBSPANS == 4);
    const int span = (e - SPAN_LOW) * SUBSPANS + sub;
    if (rb.made[s][span] != rb.search) {
      const double most = sub == SUBSPANS - 1 ? 2 * half : half + half * (sub + 1) / SUBSPANS;
      rb.made[s][span] = rb.search;
      rb.bound[s][span] = rounding_below(s, e, most);
    }
    rounding = std::min(rb.bound[s][span], crude);
  }
  rounding += 1e-12;

  const double taken_most = std::max(0.0, here - S.floor_left + rounding);
  double dev_up = std::min(G.dev_share_up[s] * taken_most, most_pieces * G.off_grid[s]);
  double dev_down = std::min(G.dev_share_down[s] * taken_most, most_pieces * G.off_grid[s]);
  if (G.dev_totals) {
    dev_up = std::min(dev_up, G.dev_up[s]);
    dev_down = std::min(dev_down, G.dev_down[s]);
  }
  const double slack_k = dev_down + rounding + 1e-9;
  if (slack_k >= G.grid) return false;
  if constexpr (NearTie) {
    // Where the run tables serve, they tell at least what the sum tables would: the steps
    // a completion below limit takes are a sum of pieces too.
    const RunVerdict verdict =
        run_verdict(s, here, pieces, limit, dev_up + rounding + 1e-9, dev_down + rounding + 1e-9);
    if (verdict != RUN_SILENT) return verdict == RUN_PROVED;
    if (count_runs_prove(s, here, pieces, limit, rounding)) return true;
  }
  const double whole_steps = floor_of_steps(here - S.floor_left + slack_k);
  return no_grid_steps_below(s, here, dev_up + rounding + 1e-9, limit, whole_steps,
                             NearTie ? G.grid_sum_use : G.wide_grid_sum_use);
}

}  // namespace
}  // namespace kestor::opt
