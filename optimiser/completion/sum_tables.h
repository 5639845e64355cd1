// Sums of piece sizes that the parts from s on can make, as bitsets of steps, and the
// bound they give where no step of the search rounds.
//
// Where every length, bar and the cut width, and what is left at the start, lie on a
// binary grid 2^-k coarse enough that every value the search can reach is a float below
// 2^24 steps (exact_mode), every placement and give-back is exact. A completion of a plain
// level (one that gives back only pieces it placed) then leaves exactly what is here less
// the sizes of a set of pieces of parts from s on; what it leaves is not below -cut, so the
// set takes away at most here + cut. So no completion leaves less than here less the
// largest such sum up to here + cut (sum_bound_holds). Sound only in that mode: the bound
// allows for no rounding. A table built for more pieces than are left marks every sum the
// pieces left can make, and more, so it only bounds less tightly.
//
// It speeds up inputs in whole or binary-fraction lengths (the integer family, most real
// jobs in millimetres). The same tables, counted on a decimal grid, serve the grid bound
// (grid_bound.h).
#pragma once

#include "search_state.h"
#include "sum_words.h"

namespace kestor::opt {
namespace {

// bits[s] marks each reachable sum up to `cap` steps; words from dense[s] on are all
// reachable and are not stored. The tables depend only on the quantities from s on, so a
// search keeps the tables of the last one above the parts where they no longer serve;
// the others are built when a level first asks for them.
//
// Every member starts at zero (lengths_stamp 0 is no search's stamp, so a table that was
// never built matches no search): the tables are megabytes, and an object with any
// non-zero start value would be stored whole in the library file instead of in
// zero-initialised memory.
constexpr int SUM_WORDS = 512;        // binary tables: sums up to 32767 steps
template <int Words>
struct SumTables {
  bool usable = false;  // for the current search
  uint32_t lengths_stamp = 0;
  int n = 0;
  int cap = 0;
  int words = 0;
  double unit = 0;      // steps per unit of length (binary tables)
  double step_len = 0;  // 1 / unit, exact: unit is a power of two (binary tables)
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

// The binary tables: steps of a binary grid that holds every size exactly. (Each thread
// that searches has its own, in its engine: see search_engine.h.)
using BinarySums = SumTables<SUM_WORDS>;
inline BinarySums& binary_sums();

// The binary grid on which no step rounds (see study_exact_steps).
struct ExactSteps {
  int exact_bits = 0;                  // see study_exact_steps (which sets it first)
  bool sizes_whole_steps = false;      // exact_bits >= 0 and every size is at least one step
  double longest_bar = 0.0;            // the largest magnitude of the bars in use
  double top_bar = 0.0;                // the longest bar in use, or 0
};
inline ExactSteps& exact_steps();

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
  const Search& S = search_state();
  const uint32_t lengths_stamp = S.lengths_stamp;
  const uint32_t quantities_version = S.quantities_version;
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
  const Search& S = search_state();
  const ExactSteps& E = exact_steps();
  BinarySums& sums = binary_sums();
  sums.usable = false;
  if (S.error_per_step != 0 || E.exact_bits < 0 || !S.ordered) return;
  const double unit = static_cast<double>(1 << E.exact_bits);
  const double cap = (E.top_bar + S.cut) * unit;
  if (!(cap >= 0) || cap > 64.0 * SUM_WORDS - 1) return;
  if (!E.sizes_whole_steps) return;
  prepare_sums(sums, work_qty, static_cast<int>(cap), unit,
               [unit, &S](int j) { return static_cast<int>(S.size[j] * unit); });
}

// Builds the tables down to part s, from the quantities of the current level, which for
// parts from s on are still those at the start of the search.
template <typename Sums>
[[gnu::noinline]] void build_sums_down_to(Sums& t, int s) {
  const Search& S = search_state();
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

// Whether no completion of a plain level at s, from what is here, leaves less than limit:
// the largest sum of sizes it can take away, at most here + cut, leaves no less.
[[gnu::always_inline]] inline bool sum_bound_holds(double limit, int s, double here) {
  const Search& S = search_state();
  BinarySums& sums = binary_sums();
  const double most = (here + S.cut) * sums.unit;
  if (most <= sums.cap) {
    const int taken = most < 0 ? 0 : largest_sum(sums, s, static_cast<int>(most));
    return here - taken * sums.step_len >= limit;
  }
  return false;
}

// exact_bits: the finest binary grid 2^-k (k from 0 to 9) that holds every length, bar
// and the cut width, or -1. On such a grid, coarser than the tolerance and with every
// value far below 2^24 steps, no step of the search rounds (see exact_mode).
inline void study_exact_steps(const float* work_len) {
  const Search& S = search_state();
  ExactSteps& E = exact_steps();
  const int n = S.n;
  E.longest_bar = 0;
  E.top_bar = 0;
  for (int b = 0; b <= last_bar && b < BAR_SLOTS; ++b) {
    E.longest_bar = std::max(E.longest_bar, std::fabs(static_cast<double>(bar_len[b])));
    E.top_bar = std::max(E.top_bar, static_cast<double>(bar_len[b]));
  }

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
  // The sums count in steps of the binary grid, so every size must be one step at least.
  E.sizes_whole_steps = E.exact_bits >= 0;
  for (int i = 1; E.sizes_whole_steps && i <= n; ++i)
    E.sizes_whole_steps = S.size[i] * std::ldexp(1.0, E.exact_bits) >= 1;
}

// Whether no step of this search rounds: the lengths, bars, cut width and the remaining
// length lie on a binary grid fine enough to pass the tolerance test exactly and coarse
// enough that every value the search can reach is a float.
bool exact_mode(double rem) {
  const Search& S = search_state();
  const ExactSteps& E = exact_steps();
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
}  // namespace kestor::opt
