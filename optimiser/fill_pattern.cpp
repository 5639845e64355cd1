// The completion search of a partly filled pattern.
//
// The search follows the first-fit run from part `start` and, at every part left over,
// also tries the same pieces less the run's last one, refilled from the next part; the
// alternative replaces the continuation only when it leaves more than the tolerance
// less. This file finds the same completion as that search, without its cost:
//
// - One pattern, one remaining length and one quantity table are changed in place and
//   undone, instead of copying the tables at every level.
// - A subtree is asked only for results below a limit, and it stops as soon as a sound
//   lower bound on anything it could leave is not below that limit. The bounds allow for
//   every rounding to single precision that the subtree could make.
// - When the refill of an alternative starts by placing again the piece just given back
//   and arrives at exactly the continuation's state, its own continuation is the one
//   already computed; only its alternative is new.
// - Where all piece sizes lie near a grid (tenths, say), a subtree's best is bounded by
//   the grid multiples it can take away, with an allowance for rounding that counts only
//   the steps that can round at all and the size of what they round; and, near ties, by
//   the grid cells its own completions can end in (see run_tables), which follow the
//   search's way of taking each part's pieces rather than every sum of them.
// - Levels whose first part does not fit have no alternative and pass their result on
//   unchanged, so the search goes straight to the first part that fits.
#include "optimiser.h"
#include "sum_words.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestor::opt {

namespace {

constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();
constexpr int FIT_BUCKETS = 4096;

// The state of one completion search. One search runs at a time (one thread, and the
// search never calls itself from outside), so it lives in static storage.
struct Search {
  int16_t* qty = nullptr;
  const float* len = nullptr;
  int16_t* piece = nullptr;  // the pattern's piece words, from FIRST_PIECE_WORD on
  int pieces = 0;
  float remaining = 0.0f;
  int n = 0;
  double cut = 0.0;
  double avail[TABLE_SLOTS + 2] = {};  // total size of the pieces of parts from s on
  bool avail_ready = false;            // avail holds for the quantities of this search
  const int16_t* start_qty = nullptr;  // the quantities at the start (see known_qty)
  int16_t next_left[TABLE_SLOTS + 2] = {};  // first part from s on with quantity left at the start
  int shortest_left = 0;  // the last part with quantity at the start (0: none)
  double shortest_length = 0;  // its length, or infinity (none)
  bool ordered = false;                // lengths strictly descending, quantities not negative
  double floor_left = 0.0;             // no placed piece leaves less than this
  double error_per_step = 0.0;         // bound on the rounding of one step; 0 when exact
  uint64_t levels = 0;                 // levels entered so far, over all searches
};
Search S;

// What the part lengths and the cut width are, for as long as they stay the same.
struct Lengths {
  double size[TABLE_SLOTS + 1] = {};   // part length plus cut width, per part
  bool lengths_descending = false;     // see study_lengths
  bool sizes_positive = false;         // every part length plus the cut width is above 0
  bool sizes_finite = false;           // and finite
};
Lengths L;

// The binary grid on which no step rounds (see study_exact_steps).
struct ExactSteps {
  int exact_bits = -1;                 // see study_exact_steps
  bool sizes_whole_steps = false;      // exact_bits >= 0 and every size is at least one step
  double longest_bar = 0.0;            // the largest magnitude of the bars in use
  double top_bar = 0.0;                // the longest bar in use, or 0
};
ExactSteps E;

// With descending lengths, first_below[b] is the first part whose length is below
// b * bucket_width (n + 1 when none is); bucket_width is a power of two with
// FIT_BUCKETS of them above the first length, or 0 when the table is not used.
// Where that table is not used: the same by sixteenths of powers of two. A positive
// double v lies in bucket log_bucket(v) - log_base, and first_below_log[b] is the
// first part below the lower end of bucket b; log_buckets is 0 when not used.
struct FitBuckets {
  double bucket_width = 0;
  double inverse_bucket_width = 0;
  int16_t first_below[FIT_BUCKETS + 1] = {};
  int log_base = 0;
  int log_buckets = 0;
  int16_t first_below_log[FIT_BUCKETS + 1] = {};
};
FitBuckets F;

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
};
Grid G;

// The totals in avail are worked out when a bound first needs them: searches whose
// bounds come from the sum tables seldom do.
void ensure_avail() {
  if (S.avail_ready) return;
  const int n = S.n;
  const int16_t* qty = S.start_qty;
  S.avail[n + 1] = 0;
  double avail = 0;
  for (int i = n; i >= 1; --i) {
    if (qty[i] > 0) avail += qty[i] * L.size[i];
    S.avail[i] = avail;
  }
  S.avail[0] = S.avail[1];
  S.avail_ready = true;
}

inline bool fits(int j) {
  return S.pieces < MAX_PIECES &&
         static_cast<double>(S.len[j]) < static_cast<double>(S.remaining) + TOLERANCE;
}

inline void place(int j) {
  S.remaining = static_cast<float>(static_cast<double>(S.remaining) - L.size[j]);
  S.piece[S.pieces++] = static_cast<int16_t>(j);
  --S.qty[j];
}

// Takes pieces off the end until `keep` remain; the remaining length is set by the caller.
inline void cut_back_to(int keep) {
  int16_t* const qty = S.qty;
  const int16_t* const piece = S.piece;
  for (int i = S.pieces - 1; i >= keep; --i) ++qty[piece[i]];
  if (S.pieces > keep) S.pieces = keep;
}

// Copies count pieces; mostly one or two, which do without a call of memcpy.
inline void copy_pieces(int16_t* to, const int16_t* from, int count) {
  if (count > 2) {
    std::memcpy(to, from, sizeof(int16_t) * static_cast<size_t>(count));
    return;
  }
  if (count > 0) to[0] = from[0];
  if (count > 1) to[1] = from[1];
}

inline void append(const int16_t* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    S.piece[S.pieces++] = pieces[i];
    --S.qty[pieces[i]];
  }
}

// Sums of piece sizes that the parts from s on can make, counted in steps: bits[s] marks
// each reachable sum up to `cap` steps; words from dense[s] on are all reachable and are
// not stored. Two sets of tables are kept. `sums` counts in steps of a binary grid that
// holds every size exactly, for searches in which no step rounds (see exact_mode).
// `grid_sums` counts each size as its nearest multiple of the decimal or binary grid that
// all sizes lie near (see study_lengths), for the grid bound. The tables depend only on
// the quantities from s on, so a search keeps the tables of the last one above the parts
// where they no longer serve; the others are built when a level first asks for them.
constexpr int SUM_WORDS = 512;        // binary tables: sums up to 32767 steps
constexpr int GRID_SUM_WORDS = 8192;  // grid tables: sums up to 524287 steps
// The grid tables use the first 2048 words (sums up to 131071 steps), and all of them
// where the lengths are whole numbers and only the cut width makes the grid as fine as the
// tolerance (a cut of 3.175, say): there most levels lie a few hundred units of length
// above the least a piece can leave, beyond 131071 thousandths. Elsewhere the longer rows
// would only cost their building.
constexpr int GRID_SUM_WORDS_USED = 2048;
template <int Words>
struct SumTables {
  bool usable = false;  // for the current search
  uint32_t lengths_stamp = 0;
  int n = -1;
  int cap = 0;
  int words = 0;
  double unit = 1;      // steps per unit of length (binary tables)
  double step_len = 1;  // 1 / unit, exact: unit is a power of two (binary tables)
  int valid_from = 0;   // the tables of parts from here on match the quantities
  uint32_t checked_version = 0;  // the quantities valid_from was last checked against
  int step[TABLE_SLOTS + 1] = {};  // steps of one piece, per part
  int16_t qty[TABLE_SLOTS + 1] = {};
  int dense[TABLE_SLOTS + 2] = {};
  // The table of part p is row at[p] of bits: a part without pieces to add shares the
  // row of the part after it.
  int16_t at[TABLE_SLOTS + 2] = {};
  uint64_t bits[TABLE_SLOTS + 2][Words] = {};
};
SumTables<SUM_WORDS> sums;
SumTables<GRID_SUM_WORDS> grid_sums;
uint32_t lengths_stamp = 0;  // changes whenever study_lengths sees new lengths
uint32_t quantities_version = 0;  // changes whenever a search starts from other quantities

// The table of the parts from p on.
template <typename Sums>
inline const uint64_t* table_of(const Sums& t, int p) {
  return t.bits[t.at[p]];
}

// Makes the tables ready for a search with these quantities: keeps those of the last
// search that still serve, or starts afresh from the empty sum when the lengths, n or
// the steps changed. `fresh_step` gives the steps of one piece of part j.
template <typename Sums, typename StepOf>
void prepare_sums(Sums& t, const int16_t* work_qty, int cap, double unit, StepOf fresh_step) {
  const int n = S.n;
  if (t.lengths_stamp == lengths_stamp && t.n == n && t.unit == unit && t.cap == cap &&
      t.checked_version == quantities_version) {
    // The same quantities as when the tables were last checked: all still serve.
  } else if (t.lengths_stamp == lengths_stamp && t.n == n && t.unit == unit && t.cap == cap) {
    int from = n;
    // A table built for more pieces than are left still bounds soundly (it marks every
    // sum the pieces left can make, and more), so it is kept until a part is used up,
    // which is where the sums thin out most.
    while (from >= t.valid_from && work_qty[from] <= t.qty[from] &&
           (work_qty[from] != 0 || t.qty[from] == 0))
      --from;
    t.valid_from = from + 1;
  } else {
    t.lengths_stamp = lengths_stamp;
    t.n = n;
    t.unit = unit;
    t.step_len = 1 / unit;
    t.cap = cap;
    t.words = cap / 64 + 1;
    for (int j = 1; j <= n; ++j) t.step[j] = fresh_step(j);
    // Only the empty sum; bits above cap count as reachable, queries never reach them.
    t.at[n + 1] = static_cast<int16_t>(n + 1);
    uint64_t* base = t.bits[n + 1];
    for (int i = 0; i < t.words; ++i) base[i] = 0;
    base[0] = 1;
    const int top_bit = cap & 63;
    if (top_bit != 63) base[t.words - 1] |= ~0ULL << (top_bit + 1);
    t.dense[n + 1] = t.words;
    t.valid_from = n + 1;
  }
  t.checked_version = quantities_version;
  t.usable = true;
}

void build_sums(const int16_t* work_qty) {
  sums.usable = false;
  if (S.error_per_step != 0 || E.exact_bits < 0 || !S.ordered) return;
  const double unit = static_cast<double>(1 << E.exact_bits);
  const double cap = (E.top_bar + S.cut) * unit;
  if (!(cap >= 0) || cap > 64.0 * SUM_WORDS - 1) return;
  if (!E.sizes_whole_steps) return;
  prepare_sums(sums, work_qty, static_cast<int>(cap), unit,
               [unit](int j) { return static_cast<int>(L.size[j] * unit); });
}

// The grid tables serve where the sizes lie near a grid and the binary tables do not.
// Sums above the cap are not needed: the grid bound only asks about completions that
// take away no more than what is left, and the tables answer for what is left up to
// the cap; above it the bound does without them.
void build_grid_sums(const int16_t* work_qty) {
  grid_sums.usable = false;
  if (!(G.grid > 0) || sums.usable || !S.ordered || !L.sizes_positive) return;
  const int cap = 64 * (G.whole_lengths_fine_grid ? GRID_SUM_WORDS : GRID_SUM_WORDS_USED) - 1;
  prepare_sums(grid_sums, work_qty, cap, 1 / G.grid, [cap](int j) {
    const double steps = std::round(L.size[j] / G.grid);
    return steps > cap + 1.0 ? cap + 1 : static_cast<int>(steps);
  });
}

// Builds the tables down to part s, from the quantities of the current level, which for
// parts from s on are still those at the start of the search.
template <typename Sums>
[[gnu::noinline]] void build_sums_down_to(Sums& t, int s) {
  while (t.valid_from > s) {
    const int p = --t.valid_from;
    t.qty[p] = S.qty[p];
    const int step = t.step[p];
    int left = std::max<int>(S.qty[p], 0);
    if (left == 0 || step > t.cap) {
      t.at[p] = t.at[p + 1];
      t.dense[p] = t.dense[p + 1];
      continue;
    }
    t.at[p] = static_cast<int16_t>(p);
    // The first piece adds the sums of p + 1 shifted by one step; the further pieces are
    // added in place in chunks of 2, 4, 8, ..., each pass adding the chunk to every sum.
    uint64_t* row = t.bits[p];
    int dense = 0;
    copy_shifted_words(table_of(t, p + 1), t.dense[p + 1], row, dense, step);
    --left;
    for (int chunk = 2; left > 0 && dense > 0; chunk *= 2) {
      const int take = std::min(chunk, left);
      left -= take;
      if (static_cast<long long>(take) * step > t.cap) break;
      add_shifted_words(row, dense, take * step);
    }
    t.dense[p] = dense;
  }
}

// Most asks find the tables already built.
template <typename Sums>
inline void extend_sums(Sums& t, int s) {
  if (t.valid_from > s) build_sums_down_to(t, s);
}

// Whether the table of parts from p on marks a sum from low to high steps.
template <typename Sums>
bool marks_between(const Sums& t, int p, int low, int high) {
  int i = high >> 6;
  if (i >= t.dense[p]) return true;
  const int low_word = low >> 6;
  const uint64_t* w = table_of(t, p);
  uint64_t word = w[i] & bits_through(high & 63);
  while (word == 0 && i > low_word) word = w[--i];
  if (i == low_word) word &= ~0ULL << (low & 63);
  return word != 0;
}

// Whether some sum of steps of parts from s on lies from `low` to `high` steps.
template <typename Sums>
bool any_sum_between(Sums& t, int s, int low, int high) {
  // The sums of the parts from valid_from on are among those from s on: when they already
  // reach the range, the tables in between need not be built.
  if (t.valid_from > s && marks_between(t, t.valid_from, low, high)) return true;
  extend_sums(t, s);
  return marks_between(t, s, low, high);
}

// The largest reachable sum of steps of parts from s on that is at most `most` steps.
template <typename Sums>
[[gnu::always_inline]] inline int largest_sum(Sums& t, int s, int most) {
  if (t.valid_from > s && marks_between(t, t.valid_from, most, most)) return most;
  extend_sums(t, s);
  int i = most >> 6;
  if (i >= t.dense[s]) return most;
  const uint64_t* w = table_of(t, s);
  uint64_t word = w[i] & bits_through(most & 63);
  while (word == 0) word = w[--i];  // the empty sum is always there
  return i * 64 + 63 - __builtin_clzll(word);
}

// std::floor without the library call that a processor without a rounding instruction
// needs: the same value for every argument (truncation is the floor from 0 on).
inline double floor_of(double x) {
  if (x >= 0 && x < 0x1p52) return static_cast<double>(static_cast<int64_t>(x));
  return std::floor(x);
}

// How often a table was asked and proved a bound, for the lengths of this search. Where
// a table seldom proves anything (the sums are dense, say), building and asking it costs
// more than it saves: it is then asked only now and then, to notice when that changes.
// Either way the bounds stay sound; only what they prove differs.
struct TableUse {
  uint32_t lengths_stamp = 0;
  uint64_t asked = 0;
  uint64_t proved = 0;
  uint64_t passed = 0;

  // Whether to ask the table now; if so, the ask is counted.
  bool ask() {
    if (lengths_stamp != kestor::opt::lengths_stamp) *this = TableUse{kestor::opt::lengths_stamp};
    if (proved * 16 + 256 < asked && ++passed % 1024 != 0) return false;
    ++asked;
    return true;
  }
};
TableUse grid_sum_use;       // near ties (see grid_bound_holds)
TableUse wide_grid_sum_use;  // limits above them

// Whether here - grid * k - extra >= limit for every count k of grid steps that a
// completion of a plain subtree at s can take away, given that k is at most `most`: k is
// also a sum of the steps of pieces of parts from s on, so only the sums from the least
// k that gets below the limit up to `most` need to be absent. Where the tables cannot
// tell, any k up to most counts.
bool no_grid_steps_below(int s, double here, double extra, double limit, double most,
                         TableUse& use) {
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
// only through upper bounds, so it is worked out once per search for each start and
// each power of two that what is here lies below, with the largest limit the grid
// bound is tried with.
constexpr int SPAN_LOW = -60;  // powers of two kept: 2^-60 to 2^59
constexpr int SPANS = 120;
constexpr int SUBSPANS = 4;  // each from 2^(e-1) to 2^e in quarters
struct RoundingBounds {
  uint32_t search = 0;
  uint32_t made[TABLE_SLOTS + 2][SPANS * SUBSPANS] = {};
  double bound[TABLE_SLOTS + 2][SPANS * SUBSPANS] = {};
};
RoundingBounds rounding_bounds;

double rounding_below(int s, int e, double most) {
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
    while (q > 0 && pieces_left < MAX_PIECES && smallest[pieces_left] + L.size[j] <= room) {
      smallest[pieces_left + 1] = smallest[pieces_left] + L.size[j];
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
    const double leaves = std::min(top, limit + (S.avail[j] - L.size[j]) + margin);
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
constexpr int RUN_WORDS = 512;
constexpr int RUN_CAP = 64 * RUN_WORDS - 1;  // cells 0 to RUN_CAP
constexpr double RUN_SLACK = 1.0 / 32;       // steps
struct RunTables {
  bool usable = false;
  uint32_t lengths_stamp = 0;
  int n = -1;
  double shift = 0;
  int valid_from = 0;
  int16_t qty[TABLE_SLOTS + 1] = {};
  // The row of part p: that of the first part from p on with quantity.
  int16_t at[TABLE_SLOTS + 2] = {};
  uint64_t bits[TABLE_SLOTS + 2][RUN_WORDS] = {};
};
RunTables run_tables;
// smallest_total[k]: the total size of the k smallest pieces at the start of the search
// (infinity past the pieces there are), for the piece limit (see run_verdict); worked out
// when first needed for the quantities of a search.
double smallest_total[MAX_PIECES + 2] = {};
uint32_t smallest_version = 0;

void ensure_smallest_total() {
  if (smallest_version == quantities_version) return;
  smallest_version = quantities_version;
  // The run tables serve only with descending lengths: the last parts are the smallest.
  int k = 0;
  smallest_total[0] = 0;
  for (int i = S.n; i >= 1 && k <= MAX_PIECES; --i)
    for (int c = 0; c < S.start_qty[i] && k <= MAX_PIECES; ++c, ++k)
      smallest_total[k + 1] = smallest_total[k] + L.size[i];
  for (; k <= MAX_PIECES; ++k) smallest_total[k + 1] = NO_LIMIT;
}

void prepare_run_tables(const int16_t* work_qty) {
  RunTables& t = run_tables;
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
  return (static_cast<double>(S.len[p]) - TOLERANCE) * G.inverse_grid + run_tables.shift +
         (k - 1) * (L.size[p] * G.inverse_grid);
}
inline double room_at(int p, int pieces) {
  return 1e-9 * (1 + std::fabs(fit_at(p, 1)) + pieces * L.size[p] * G.inverse_grid);
}

// Builds the rows down to part s from the quantities of the current level, which for
// parts from s on are still those at the start of the search.
void extend_run_tables(int s) {
  RunTables& t = run_tables;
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

TableUse run_table_use;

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
enum RunVerdict { RUN_SILENT, RUN_OPEN, RUN_PROVED };
RunVerdict run_verdict(int s, double here, int pieces, double limit, double up, double down) {
  const double stray = std::max(up, down);
  const RunTables& t = run_tables;
  if (!t.usable || pieces >= MAX_PIECES) return RUN_SILENT;
  if (stray * G.inverse_grid + 1e-9 > RUN_SLACK) return RUN_SILENT;
  // Cell 0 holds every value from floor_left to limit, give or take the stray.
  if ((limit - S.floor_left) * G.inverse_grid + 2 * RUN_SLACK + 1e-9 >= 1) return RUN_SILENT;
  const double u = here * G.inverse_grid + t.shift;
  if (!(u >= 0) || u >= RUN_CAP) return RUN_SILENT;
  // No state on the way holds more pieces than fit in what is here, less the least a
  // placement leaves.
  ensure_smallest_total();
  if (!(smallest_total[MAX_PIECES - pieces] > (here - S.floor_left + stray) * (1 + 1e-12) + 1e-9))
    return RUN_SILENT;
  TableUse& use = run_table_use;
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
    RoundingBounds& rb = rounding_bounds;
    // The quarter of the power of two that top lies in, and the upper end of that quarter.
    const double half = power_of_two(e - 1);
    const int sub = std::clamp(static_cast<int>((top / half - 1) * SUBSPANS), 0, SUBSPANS - 1);
    const double most = sub == SUBSPANS - 1 ? 2 * half : half + half * (sub + 1) / SUBSPANS;
    const int span = (e - SPAN_LOW) * SUBSPANS + sub;
    if (rb.made[s][span] != rb.search) {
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
  }
  const double whole_steps = floor_of((here - S.floor_left + slack_k) / G.grid);
  return no_grid_steps_below(s, here, dev_up + rounding + 1e-9, limit, whole_steps,
                             NearTie ? grid_sum_use : wide_grid_sum_use);
}

// Whether no remaining length that the subtree of a level starting at s (from the given
// remaining length and piece count) can end with is below `limit`, by lower bounds on
// them: a placed piece never leaves less than floor_left, and no completion can take
// away more than all the pieces still to be placed, less the rounding of every step on
// the way (at most the pieces of one pattern and a give-back and a piece per level).
//
// When every piece size is close to a multiple of one grid step, a completion takes away
// a whole number of steps, give or take the pieces' distance from the grid and the
// rounding; so it cannot end below the lowest value of here - k * grid that a placed
// piece can leave. `plain` says that the subtree only gives back pieces it placed
// itself, so that no remaining length in it exceeds the one here.
//
// `Exact` says that the binary sum tables serve this search (see build_sums): no step
// rounds, the lengths descend, and the bound is that of the tables alone.
template <bool Exact>
inline bool cannot_reach(double limit, int s, bool plain, float remaining, int pieces) {
  const double here = static_cast<double>(remaining);
  if (std::min(here, S.floor_left) >= limit) return true;
  if constexpr (Exact) {
    // No step rounds: a completion takes away the sizes of a set of pieces of parts from
    // s on, and what it leaves is not below -cut, so the set is at most here + cut. This
    // bound is at least as tight as the other two. For the few levels that could give
    // back a piece placed before them, the total of what is left is no bound worth
    // working out.
    if (plain) {
      const double most = (here + S.cut) * sums.unit;
      if (most <= sums.cap) {
        const int taken = most < 0 ? 0 : largest_sum(sums, s, static_cast<int>(most));
        return here - taken * sums.step_len >= limit;
      }
    }
    return false;
  }
  if (S.error_per_step < 0) return false;
  const double steps = MAX_PIECES + 4 + 2.0 * (S.n - s + 2);
  ensure_avail();
  if (here - S.avail[s] * (1 + 1e-12) - steps * S.error_per_step - 1e-9 >= limit) return true;
  // The grid bound is worked out for limits below floor_left + grid, the near ties; on a
  // grid as fine as the tolerance, where what a completion leaves is decided at a few
  // grid steps, also above them.
  if (plain && G.grid > 0 && here > S.floor_left) {
    if (limit < S.floor_left + G.grid) return grid_bound_holds<true>(limit, s, here, pieces);
    if (G.grid <= TOLERANCE) return grid_bound_holds<false>(limit, s, here, pieces);
  }
  return false;
}

// Completions of big plain subtrees. A level that can only take away pieces it places
// itself, with the quantities from its start part on still those at the start of the
// search, finds a completion that depends only on that part, those quantities, the
// remaining length, how many pieces the pattern holds, and the lengths and the cut width.
// The plan builds of one call meet the same such level again and again: the completion
// of a first-fit run of parts below the start index is often the continuation inside a
// best-bar search, and the searches of different plan builds share their early patterns.
// So where a level's every completion counts (its limit lies above what is here) and its
// subtree was big, its completion is kept: the pieces it adds and what it leaves.
constexpr int COMPLETIONS = 512;
constexpr uint64_t BIG_SUBTREE = 256;  // levels
uint32_t completions_stamp = 1;  // kept completions with another stamp are forgotten
struct Completion {
  uint32_t stamp = 0;          // 0: empty
  uint32_t lengths_stamp = 0;
  uint32_t hash = 0;
  int16_t start = 0;
  int16_t pieces = 0;
  int16_t n = 0;
  int16_t added = 0;
  float remaining = 0.0f;
  float left = 0.0f;
  int16_t qty[TABLE_SLOTS] = {};  // of parts start to n
  int16_t piece[MAX_PIECES] = {};
};
Completion completions[COMPLETIONS];

uint32_t completion_hash(int s) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int i = s; i <= S.n; ++i) {
    h ^= static_cast<uint16_t>(S.qty[i]);
    h *= 0x100000001b3ULL;
  }
  h ^= std::bit_cast<uint32_t>(S.remaining);
  h *= 0x100000001b3ULL;
  h ^= static_cast<uint64_t>(s) << 8 | static_cast<uint64_t>(S.pieces);
  h *= 0x100000001b3ULL;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

template <bool Exact>
bool level(int s, double limit, float& left, bool fresh = true, bool remembered = true);

// level(s, limit, left) for a plain level at s whose quantities from s on are those at
// the start, through the kept completions. Few levels come here: kept out of level, it
// leaves level's own code smaller.
template <bool Exact>
[[gnu::noinline]] bool remembered_level(int s, double limit, float& left) {
  const int n = S.n;
  const uint32_t hash = completion_hash(s);
  Completion& kept = completions[hash % COMPLETIONS];
  const size_t qty_bytes = sizeof(int16_t) * static_cast<size_t>(n - s + 1);
  if (kept.stamp == completions_stamp && kept.lengths_stamp == lengths_stamp &&
      kept.hash == hash && kept.start == s &&
      kept.pieces == S.pieces && kept.n == n &&
      std::memcmp(&kept.remaining, &S.remaining, sizeof(float)) == 0 &&
      std::memcmp(kept.qty, S.qty + s, qty_bytes) == 0) {
    if (!(limit == NO_LIMIT || static_cast<double>(kept.left) < limit)) return false;
    append(kept.piece, kept.added);
    S.remaining = kept.left;
    left = kept.left;
    return true;
  }
  int16_t qty[TABLE_SLOTS];
  std::memcpy(qty, S.qty + s, qty_bytes);
  const float remaining = S.remaining;
  const int pieces = S.pieces;
  const uint64_t levels = S.levels;
  const bool found = level<Exact>(s, limit, left, true, false);
  if (found && S.levels - levels >= BIG_SUBTREE) {
    kept.stamp = completions_stamp;
    kept.lengths_stamp = lengths_stamp;
    kept.hash = hash;
    kept.start = static_cast<int16_t>(s);
    kept.pieces = static_cast<int16_t>(pieces);
    kept.n = static_cast<int16_t>(n);
    kept.remaining = remaining;
    kept.left = S.remaining;
    kept.added = static_cast<int16_t>(S.pieces - pieces);
    std::memcpy(kept.qty, qty, qty_bytes);
    std::memcpy(kept.piece, S.piece + pieces, sizeof(int16_t) * static_cast<size_t>(kept.added));
  }
  return found;
}

// What plain levels were shown to leave. A plain level's completion depends only on its
// state (see the kept completions above): the start part, the remaining length, the piece
// count and the quantities from the start part on, which at a plain level are those at
// the start of the search. The same state often comes again along other paths (other
// pieces that leave the same float), with this limit or another. So each slot keeps, for
// one state, either the completion found (when it adds few pieces) or the largest limit
// that no completion got below; either answers the state again at once for the limits it
// covers. Slots are keyed to the quantities at the start and to the _calc call.
constexpr int SHOWN_SLOTS = 1 << 16;
constexpr int SHOWN_PIECES = 8;
struct Shown {
  uint32_t remaining = 0;  // the bits of the float
  uint32_t version = 0;    // quantities_version
  uint32_t stamp = 0;      // completions_stamp; 0: empty
  int16_t start = 0;
  int16_t pieces = 0;
  int16_t added = -1;      // pieces the completion adds; -1: only `limit` is known
  float left = 0.0f;       // what the completion leaves
  double limit = 0;        // with added = -1: no completion leaves less than this
  int16_t piece[SHOWN_PIECES] = {};
};
Shown shown[SHOWN_SLOTS];
// Where states seldom come again (most searches over lengths that do not fall steeply),
// the slots cost more than they save. Each ask costs a credit and each answer earns
// eight; without credit the slots are left alone, and one search in 256 gets a fresh
// credit to notice when that changes. Searches in which no step rounds (Exact) do
// without them.
struct ShownUse {
  uint32_t lengths_stamp = 0;
  int credit = 256;
  uint32_t searches = 0;
  bool now = false;  // the current search asks the slots

  void start_search() {
    if (lengths_stamp != kestor::opt::lengths_stamp) *this = ShownUse{kestor::opt::lengths_stamp};
    if (credit <= 0 && ++searches % 256 == 0) credit = 1024;
    now = credit > 0;
  }
  void asked() {
    if (--credit <= 0) now = false;
  }
  void answered() { credit = std::min(credit + 8, 4096); }
};
ShownUse shown_use;

inline Shown& shown_slot(uint32_t bits, int s, int pieces) {
  const uint64_t h = (static_cast<uint64_t>(bits) << 16 ^ static_cast<uint64_t>(s) << 7 ^
                      static_cast<uint64_t>(pieces)) *
                     0x9e3779b97f4a7c15ULL;
  return shown[h >> 48];
}

inline bool shown_matches(const Shown& e, uint32_t bits, int s, int pieces) {
  return e.stamp == completions_stamp && e.version == quantities_version &&
         e.remaining == bits && e.start == s && e.pieces == pieces;
}

// level(s, limit, left) for a plain level at s with a limit, through what was shown before.
template <bool Exact>
[[gnu::noinline]] bool shown_level(int s, double limit, float& left) {
  const uint32_t bits = std::bit_cast<uint32_t>(S.remaining);
  const int pieces = S.pieces;
  shown_use.asked();
  Shown& e = shown_slot(bits, s, pieces);
  if (shown_matches(e, bits, s, pieces)) {
    if (e.added >= 0) {
      shown_use.answered();
      if (!(static_cast<double>(e.left) < limit)) return false;
      append(e.piece, e.added);
      S.remaining = e.left;
      left = e.left;
      return true;
    }
    if (limit <= e.limit) {
      shown_use.answered();
      return false;
    }
  }
  const bool found = level<Exact>(s, limit, left, true, false);
  // The search below may have taken the slot for another state.
  if (!shown_matches(e, bits, s, pieces)) {
    e = Shown{};
    e.remaining = bits;
    e.version = quantities_version;
    e.stamp = completions_stamp;
    e.start = static_cast<int16_t>(s);
    e.pieces = static_cast<int16_t>(pieces);
    e.limit = -NO_LIMIT;
  }
  if (found) {
    const int added = S.pieces - pieces;
    if (added <= SHOWN_PIECES) {
      e.added = static_cast<int16_t>(added);
      e.left = S.remaining;
      copy_pieces(e.piece, S.piece + pieces, added);
    }
  } else if (e.added < 0) {
    e.limit = std::max(e.limit, limit);
  }
  return found;
}

// Whether a piece of the shortest part that had quantity at the start still fits.
inline bool shortest_fits() {
  return S.pieces < MAX_PIECES &&
         S.shortest_length < static_cast<double>(S.remaining) + TOLERANCE;
}

// The sixteenth of a power of two that a positive double lies in (its bits above the
// first four of the mantissa), and the least double in such a bucket.
inline int log_bucket(double v) { return static_cast<int>(std::bit_cast<uint64_t>(v) >> 48); }
inline double log_bucket_start(int k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k) << 48);
}

// The first part from s on that has quantity left and fits, or n + 1. Lengths descend, so
// the parts that fit are the ones from the first that fits on. Parts above s still have
// the quantity they had when the search started.
[[gnu::always_inline]] inline int first_fitting(int s) {
  const int n = S.n;
  if (S.pieces >= MAX_PIECES) return n + 1;
  const double room = static_cast<double>(S.remaining) + TOLERANCE;
  int lo = s, hi = n + 1;  // the first part that fits lies in [lo, hi]
  if (static_cast<double>(S.len[s]) < room) {
    hi = s;  // s itself fits (s <= n here)
  } else if (F.bucket_width > 0 && room >= 0) {
    // The first part of all that fits lies between the first below the bucket's upper
    // end and the first below its lower end (all fit when room is above every bucket).
    const double at = room * F.inverse_bucket_width;  // exact: the width is a power of two
    if (at < FIT_BUCKETS) {
      const int b = static_cast<int>(at);
      lo = std::max<int>(s, F.first_below[b + 1]);
      hi = std::max<int>(s, F.first_below[b]);
    } else {
      hi = s;
    }
  } else if (F.log_buckets > 0 && room > 0) {
    const int b = log_bucket(room) - F.log_base;
    if (b >= F.log_buckets) {
      hi = s;
    } else if (b < 0) {
      lo = std::max<int>(s, F.first_below_log[0]);
    } else {
      lo = std::max<int>(s, F.first_below_log[b + 1]);
      hi = std::max<int>(s, F.first_below_log[b]);
    }
  }
  // Usually a part close to lo fits: look at lo, lo + 1, lo + 3, lo + 7, ... before halving.
  for (int step = 1; lo < hi; step *= 2) {
    const int probe = lo + step - 1;
    if (probe >= hi) break;
    if (static_cast<double>(S.len[probe]) < room) {
      hi = probe;
      break;
    }
    lo = probe + 1;
  }
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (static_cast<double>(S.len[mid]) < room) hi = mid; else lo = mid + 1;
  }
  if (lo > n || S.qty[lo] >= 1) return lo;
  return S.next_left[lo + 1];
}

// One level of the search from the current state. Returns true when the completion it
// finds leaves less than `limit` (always when there is no limit), and then the state
// holds that completion. Otherwise the state is left for the caller to restore.
//
// `fresh` says that no part above s has pieces in the pattern yet, so that their
// quantities are still those at the start (true everywhere but at the refill of an
// alternative whose run does not come back to the same state). `Exact` is as for
// cannot_reach: fill_pattern_below picks the copy for the whole search.
template <bool Exact>
bool level(int s, double limit, float& left, bool fresh, bool remembered) {
  // The binary sum tables serve only searches over descending lengths.
  const bool ordered = Exact || S.ordered;
  const int n = S.n;
  ++S.levels;
  if (fresh) {
    if (s < n && S.qty[s] == 0) s = std::min<int>(S.next_left[s + 1], n);
  } else {
    while (s < n && S.qty[s] == 0) ++s;
  }

  // A level whose first part does not fit places nothing and, as its last piece stands
  // before it, has no alternative: its result is that of the level after it. So the
  // search goes straight on to the first part that fits.
  const int last = S.pieces > 0 ? S.piece[S.pieces - 1] : 0;
  if (ordered && last < s && s <= n) {
    s = first_fitting(s);
    if (s > n) {
      left = S.remaining;
      return limit == NO_LIMIT || static_cast<double>(left) < limit;
    }
  }
  // (No limit is infinity, above every remaining length.)
  if (limit > static_cast<double>(S.remaining) && remembered && fresh && ordered &&
      last < s && s <= n)
    return remembered_level<Exact>(s, limit, left);
  if constexpr (!Exact) {
    if (shown_use.now && limit != NO_LIMIT && remembered && fresh && ordered && last < s &&
        s <= n)
      return shown_level<Exact>(s, limit, left);
  }
  if (limit != NO_LIMIT &&
      cannot_reach<Exact>(limit, s, fresh && ordered && last < s, S.remaining, S.pieces))
    return false;

  int j = s;
  for (;;) {
    if (j <= n)
      while (S.qty[j] >= 1 && fits(j)) place(j);
    ++j;
    if (j > n) break;
    if (S.qty[j - 1] != 0) break;
    // Parts without quantity pass; the run goes on at the next one that has some.
    if (ordered && S.qty[j] == 0) j = S.next_left[j];
    if (j > n) break;
  }
  const float run_left = S.remaining;
  const int run_pieces = S.pieces;
  if (j > n) {
    left = run_left;
    return limit == NO_LIMIT || static_cast<double>(left) < limit;
  }

  // Continuation. When it cannot get below limit + the tolerance (and a little more for
  // the rounding of the comparison in double), any alternative that gets below the limit
  // beats it by more than the tolerance, so its exact value is not needed.
  float cont_left = 0.0f;
  const double cont_limit =
      limit == NO_LIMIT ? NO_LIMIT
                        : limit + TOLERANCE * (1 + 1e-9) + std::fabs(limit) * 1e-12 + 1e-12;
  // Where not even the shortest part fits any more, the continuation places nothing.
  bool cont_found;
  if (ordered && !shortest_fits()) {
    cont_left = S.remaining;
    cont_found = cont_limit == NO_LIMIT || static_cast<double>(cont_left) < cont_limit;
  } else {
    cont_found = level<Exact>(j, cont_limit, cont_left);
  }

  const bool has_alternative = run_pieces > 0 && S.piece[run_pieces - 1] >= s;
  const bool cont_counts = cont_found && (limit == NO_LIMIT || static_cast<double>(cont_left) < limit);
  if (!has_alternative) {
    left = cont_left;
    return cont_counts;
  }

  double alt_limit = limit;
  if (cont_found) alt_limit = std::min(alt_limit, static_cast<double>(cont_left) - TOLERANCE);
  if (S.floor_left >= alt_limit) {
    left = cont_left;
    return cont_counts;
  }

  // Keep the continuation's pieces, then go back to the state after this level's run.
  int16_t saved[2 * MAX_PIECES + 2];
  int saved_from = run_pieces - 1;
  const int cont_extra = cont_found ? S.pieces - run_pieces : 0;

  const int p = S.piece[run_pieces - 1];
  const double p_size = L.size[p];
  const float given_back = static_cast<float>(p_size + static_cast<double>(run_left));
  // When the refill from s + 1 begins by placing p again and that brings back exactly
  // this level's run, its continuation is ours and only its alternative (refill from
  // p + 1 without p) is new. With p = s the alternative is that refill already.
  const bool same_run =
      p == s || (run_pieces - 1 < MAX_PIECES &&
                 static_cast<double>(S.len[p]) < static_cast<double>(given_back) + TOLERANCE &&
                 static_cast<float>(static_cast<double>(given_back) - p_size) == run_left);
  if (!same_run) saved_from = 0;
  const int run_saved = run_pieces - saved_from;
  copy_pieces(saved, S.piece + saved_from, run_saved);
  copy_pieces(saved + run_saved, S.piece + run_pieces, cont_extra);

  cut_back_to(run_pieces - 1);  // gives p back
  S.remaining = given_back;

  float alt_left = 0.0f;
  const bool alt_found = level<Exact>(same_run ? p + 1 : s + 1, alt_limit, alt_left, same_run);
  if (alt_found) {
    left = alt_left;
    return true;
  }
  if (!cont_counts) return false;
  cut_back_to(saved_from);
  append(saved, run_saved + cont_extra);
  S.remaining = cont_left;
  left = cont_left;
  return true;
}

// With descending lengths: table[b], for b from 0 to buckets, is the first part whose
// length is below edge(b) (n + 1 when none is), for ascending edges. Returns the most
// parts that share one bucket.
template <typename Edge>
int fill_first_below(const float* work_len, int n, int16_t* table, int buckets, Edge edge) {
  int j = n + 1;
  int crowd = 0;
  for (int b = 0; b <= buckets; ++b) {
    const int above = j;
    while (j > 1 && static_cast<double>(work_len[j - 1]) < edge(b)) --j;
    table[b] = static_cast<int16_t>(j);
    if (b > 0) crowd = std::max(crowd, above - j);
  }
  return crowd;
}

// What the lengths, the bars and the cut width allow the bounds to assume. They stay the
// same for a whole plan search, so the findings are kept for as long as they are.
//
// exact_bits: the finest binary grid 2^-k (k from 0 to 9) that holds every length, bar
// and the cut width, or -1. On such a grid, coarser than the tolerance and with every
// value far below 2^24 steps, no step of the search rounds (see exact_mode).
//
// grid: the coarsest of a few decimal and binary steps near whose multiples every piece
// size lies (within a few float spacings, or a small share of the step, as lengths in
// tenths with a cut width of a thousandth do), or 0. The bounds allow for each size's
// distance from the grid.
constexpr double GRID_NEAR = 1.0 / 64;
void study_lengths(const float* work_len) {
  static float known_len[TABLE_SLOTS] = {};
  static float known_bars[BAR_SLOTS] = {};
  static int known_n = -1;
  static int known_last_bar = -1;
  static double known_cut = 0;
  const int n = S.n;
  if (known_n == n && known_cut == S.cut && known_last_bar == last_bar &&
      std::memcmp(known_bars, bar_len, sizeof known_bars) == 0 &&
      std::memcmp(known_len, work_len, sizeof(float) * static_cast<size_t>(n + 1)) == 0)
    return;
  ++lengths_stamp;
  known_n = n;
  known_cut = S.cut;
  L.lengths_descending = lengths_descend(work_len, n);
  L.sizes_positive = true;
  L.sizes_finite = true;
  for (int i = 1; i <= n; ++i) {
    L.size[i] = static_cast<double>(work_len[i]) + S.cut;
    if (!(L.size[i] > 0)) L.sizes_positive = false;
    if (!std::isfinite(L.size[i])) L.sizes_finite = false;
  }
  known_last_bar = last_bar;
  std::memcpy(known_bars, bar_len, sizeof known_bars);
  E.longest_bar = 0;
  E.top_bar = 0;
  for (int b = 0; b <= last_bar && b < BAR_SLOTS; ++b) {
    E.longest_bar = std::max(E.longest_bar, std::fabs(static_cast<double>(bar_len[b])));
    E.top_bar = std::max(E.top_bar, static_cast<double>(bar_len[b]));
  }
  std::memcpy(known_len, work_len, sizeof(float) * static_cast<size_t>(n + 1));

  E.exact_bits = -1;
  for (int bits = 0; bits <= 9 && E.exact_bits < 0; ++bits) {
    const double scale = std::ldexp(1.0, bits);
    auto on_grid = [&](double v) { return std::floor(v * scale) == v * scale; };
    bool all = on_grid(S.cut);
    for (int b = 0; all && b <= last_bar && b < BAR_SLOTS; ++b)
      all = on_grid(static_cast<double>(bar_len[b]));
    for (int i = 1; all && i <= n; ++i) all = on_grid(static_cast<double>(work_len[i]));
    if (all) E.exact_bits = bits;
  }
  F.bucket_width = 0;
  const double first_len = n >= 1 ? static_cast<double>(work_len[1]) : 0.0;
  if (L.lengths_descending && first_len > 0 && std::isfinite(first_len)) {
    int e = 0;
    std::frexp(first_len / FIT_BUCKETS, &e);  // first_len / FIT_BUCKETS < 2^e
    F.bucket_width = std::ldexp(1.0, e);
    F.inverse_bucket_width = std::ldexp(1.0, -e);
    const int crowd = fill_first_below(work_len, n, F.first_below, FIT_BUCKETS,
                                       [](int b) { return b * F.bucket_width; });
    // Where many lengths share a bucket (lengths that fall steeply, say), the search
    // from the start part does better.
    if (crowd > 4) F.bucket_width = 0;
  }
  F.log_buckets = 0;
  const double last_len = n >= 1 ? static_cast<double>(work_len[n]) : 0.0;
  if (F.bucket_width == 0 && L.lengths_descending && last_len > 0 && std::isfinite(first_len)) {
    F.log_base = log_bucket(last_len);
    const int buckets = log_bucket(first_len) - F.log_base + 1;
    if (buckets <= FIT_BUCKETS &&
        fill_first_below(work_len, n, F.first_below_log, buckets,
                         [](int b) { return log_bucket_start(F.log_base + b); }) <= 4)
      F.log_buckets = buckets;
  }
  // The sums count in steps of the binary grid, so every size must be one step at least.
  E.sizes_whole_steps = E.exact_bits >= 0;
  for (int i = 1; E.sizes_whole_steps && i <= n; ++i)
    E.sizes_whole_steps = L.size[i] * std::ldexp(1.0, E.exact_bits) >= 1;

  static const double steps[] = {100, 50, 25, 10, 5,    2,    1,    0.5,
                                 0.25, 0.2, 0.1, 0.05, 0.02, 0.01, 0.001};
  G.grid = 0;
  G.whole_lengths_fine_grid = false;
  for (double step : steps) {
    bool all = true;
    for (int i = 1; all && i <= n; ++i) {
      const double d = L.size[i];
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
      const double d = L.size[i];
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
      double from = std::ldexp(low_bit, 24);
      if (!(from > below_zero && static_cast<double>(work_len[i]) - TOLERANCE > below_zero))
        from = 0;
      G.round_from[i] = from;
      G.round_size[i] = from > 0 ? from + d : 0.0;
      // A placement and the give-back that undoes it can move the remaining length
      // only when both round to even from a tie, which needs what was there and what
      // the placement leaves to share the float spacing 2 * low_bit; the move is then
      // at most that spacing. Parts without a threshold may move it by any rounding.
      G.pair_drift[i] = from > 0 ? (d <= from ? 2 * low_bit : 0.0) : NO_LIMIT;
      G.low_bit[i] = low_bit;
    }
    G.off_grid[0] = G.off_grid[1];
    for (int i = 0; i < n; ++i) G.by_round_size[i] = static_cast<int16_t>(i + 1);
    std::sort(G.by_round_size, G.by_round_size + n,
              [](int a, int b) { return G.round_size[a] < G.round_size[b]; });
    return;
  }
}

// Whether no step of this search rounds: the lengths, bars, cut width and the remaining
// length lie on a binary grid fine enough to pass the tolerance test exactly and coarse
// enough that every value the search can reach is a float.
bool exact_mode(double rem) {
  if (E.exact_bits < 0) return false;
  const double biggest = std::max(std::fabs(S.cut) + std::fabs(rem), E.longest_bar);
  for (int bits = E.exact_bits; bits <= 9; ++bits) {
    const double scale = static_cast<double>(1 << bits);
    if ((biggest + std::fabs(S.cut) + 1) * scale > 8388608.0) return false;
    if (std::floor(rem * scale) == rem * scale) return true;
  }
  return false;
}

}  // namespace

bool fill_pattern_below(int16_t* work_qty, float* work_len, cut_pattern* pattern,
                        float* remaining, int16_t start, double limit) {
  S.qty = work_qty;
  S.len = work_len;
  S.piece = pattern->word + FIRST_PIECE_WORD;
  S.pieces = piece_count(*pattern);
  S.remaining = *remaining;
  S.n = std::min<int>(work_qty[0], MAX_PARTS);
  S.cut = static_cast<double>(cut_width);
  const int n = S.n;

  study_lengths(work_len);
  double input_size = 0;
  for (int i = 0; i < S.pieces; ++i) {
    const int p = S.piece[i];
    if (p >= 1 && p <= n) input_size += std::fabs(L.size[p]);
  }
  // The attempts of one generator call on different bars start from the same quantities:
  // what depends only on them and on the lengths is then still in place.
  static int16_t known_qty[TABLE_SLOTS] = {};
  static int known_n = -1;
  static uint32_t known_stamp = 0;
  static bool quantities_ok = true;
  static int next_from = 0;  // next_left holds from this part on
  const bool same_quantities =
      known_n == n && known_stamp == lengths_stamp &&
      std::memcmp(known_qty, work_qty, sizeof(int16_t) * static_cast<size_t>(n + 1)) == 0;
  if (!same_quantities) {
    ++quantities_version;
    known_n = n;
    known_stamp = lengths_stamp;
    std::memcpy(known_qty, work_qty, sizeof(int16_t) * static_cast<size_t>(n + 1));
    S.next_left[n + 1] = static_cast<int16_t>(n + 1);
    next_from = n + 1;
    int16_t least = 0;
    for (int i = 1; i <= n; ++i) least = std::min(least, work_qty[i]);
    quantities_ok = least == 0;
    S.avail_ready = false;
    S.shortest_left = 0;
    for (int i = n; i >= 1 && S.shortest_left == 0; --i)
      if (work_qty[i] > 0) S.shortest_left = i;
  }
  // The search looks at next_left only for parts after its start.
  const int next_needed = std::max<int>(start, 1);
  if (next_needed < next_from) {
    int16_t next = S.next_left[next_from];
    for (int i = next_from - 1; i >= next_needed; --i) {
      if (work_qty[i] != 0) next = static_cast<int16_t>(i);
      S.next_left[i] = next;
    }
    next_from = next_needed;
  }
  S.start_qty = known_qty;
  S.shortest_length = S.shortest_left != 0 ? static_cast<double>(work_len[S.shortest_left]) : NO_LIMIT;
  S.ordered = L.lengths_descending && quantities_ok;
  const bool sizes_positive = L.sizes_positive;

  const double rem = static_cast<double>(*remaining);
  if (exact_mode(rem)) {
    S.floor_left = -S.cut;
    S.error_per_step = 0;
  } else {
    // A piece is placed only while its length is below what is left plus the tolerance,
    // so what it leaves is above -(cut + tolerance), give or take one rounding.
    S.floor_left = -(S.cut + TOLERANCE) - (std::fabs(S.cut) + TOLERANCE) * 1e-6 - 1e-9;
    const double biggest = std::fabs(rem) + input_size + std::fabs(S.cut) + 1;
    S.error_per_step = biggest * 0x1p-23;
  }
  // Outside the input conditions (pieces of no positive length, lengths that are not
  // numbers) the bounds prove nothing: search without them.
  if (!sizes_positive || !std::isfinite(rem) || !L.sizes_finite) {
    S.floor_left = -NO_LIMIT;
    S.error_per_step = -1;
  }

  build_sums(work_qty);
  build_grid_sums(work_qty);
  prepare_run_tables(work_qty);
  // Where the sums serve, the grid bound is rarely tried: it then does without the
  // totals of the distances from the grid.
  G.dev_totals = G.grid > 0 && !sums.usable;
  static uint32_t dev_version = 0;
  if (G.dev_totals && dev_version != quantities_version) {
    dev_version = quantities_version;
    G.dev_up[n + 1] = 0;
    G.dev_down[n + 1] = 0;
    for (int i = n; i >= 1; --i) {
      const int q = std::max<int>(work_qty[i], 0);
      G.dev_up[i] = G.dev_up[i + 1] + q * std::max(G.grid_dev[i], 0.0);
      G.dev_down[i] = G.dev_down[i + 1] + q * std::max(-G.grid_dev[i], 0.0);
    }
  }
  if (++rounding_bounds.search == 0) {
    std::memset(rounding_bounds.made, 0, sizeof rounding_bounds.made);
    rounding_bounds.search = 1;
  }
  shown_use.start_search();
  float left = 0.0f;
  const bool found =
      sums.usable ? level<true>(start, limit, left) : level<false>(start, limit, left);
  if (found) {
    pattern->word[FIRST_PIECE_WORD + S.pieces] = PATTERN_END;
    *remaining = S.remaining;
  }
  return found;
}

void forget_kept_completions() {
  if (++completions_stamp == 0) {
    for (Completion& kept : completions) kept.stamp = 0;
    completions_stamp = 1;
  }
}

void fill_pattern(int16_t* work_qty, float* work_len, cut_pattern* pattern, float* remaining,
                  int16_t start) {
  fill_pattern_below(work_qty, work_len, pattern, remaining, start, NO_LIMIT);
}

}  // namespace kestor::opt
