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
//   search's way of taking each part's pieces rather than every sum of them; where the
//   cut width lies off that grid, by the same cells followed per number of pieces added.
// - Levels whose first part does not fit have no alternative and pass their result on
//   unchanged, so the search goes straight to the first part that fits.
//
// Each argument for skipping a subtree lives in a unit of its own in this folder, which
// says what it proves and under which condition. They are headers of this one translation
// unit, so that the level's hot path is inlined, and are included below in the order in
// which they build on each other (each also includes what it needs itself, so that a test
// may include search_setup.h alone):
//
// - search_state.h: the state, changed in place, and the quantities at the start;
//   the bounds of this file (floor_left, the total of the pieces left) read it alone;
// - fit_buckets.h: the first part that fits, found by table;
// - kept_completions.h: completions and limits kept for states that come again;
// - sum_words.h: the word loops of the bit tables (sum_words.cpp);
// - count_run_tables.h: the grid cells the search's own completions can end in, per
//   number of pieces added, where the cut width lies off the grid (near ties);
// - sum_tables.h: the binary sum tables and their bound where no step rounds;
// - grid_bound.h: the grid bound and its rounding allowance;
// - run_tables.h: the grid cells the search's own completions can end in (near ties);
// - search_engine.h: all of the above that a thread keeps, one engine per thread;
// - search_setup.h: the set-up of a search;
// - split_path.h, split_search.h: one search on several threads, with the same result.
//
// This file holds the level, which combines them, and the entry.
#include "search_state.h"
#include "fit_buckets.h"
#include "kept_completions.h"
#include "sum_words.h"
#include "count_run_tables.h"
#include "sum_tables.h"
#include "grid_bound.h"
#include "run_tables.h"
#include "search_engine.h"
#include "search_setup.h"
#include "split_search.h"

#include <atomic>

namespace kestor::opt {

namespace {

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
  const Search& S = search_state();
  const double here = static_cast<double>(remaining);
  if (std::min(here, S.floor_left) >= limit) return true;
  if constexpr (Exact) {
    // No step rounds: the bound of the sum tables is at least as tight as the other two.
    // For the few levels that could give back a piece placed before them, the total of
    // what is left is no bound worth working out.
    return plain && sum_bound_holds(limit, s, here);
  }
  if (S.error_per_step < 0) return false;
  ensure_reach_terms();
  if (here - S.avail_scaled[s] - S.steps_error[s] - 1e-9 >= limit) return true;
  // The grid bound is worked out for limits below floor_left + grid, the near ties; on a
  // grid as fine as the tolerance, where what a completion leaves is decided at a few
  // grid steps, also above them.
  const Grid& G = size_grid();
  if (plain && G.grid > 0 && here > S.floor_left) {
    if (limit < S.floor_left + G.grid) return grid_bound_holds<true>(limit, s, here, pieces);
    if (G.grid <= TOLERANCE) return grid_bound_holds<false>(limit, s, here, pieces);
  }
  return false;
}

// One level of the search from the current state. Returns true when the completion it
// finds leaves less than `limit` (always when there is no limit), and then the state
// holds that completion. Otherwise the state is left for the caller to restore.
//
// `fresh` says that no part above s has pieces in the pattern yet, so that their
// quantities are still those at the start (true everywhere but at the refill of an
// alternative whose run does not come back to the same state). `Exact` is as for
// cannot_reach: fill_pattern_below picks the copy for the whole search.
template <bool Exact, bool Asks>
bool level(int s, double limit, float& left, bool fresh, bool remembered, bool bounded) {
  Search& S = search_state();
  const FitBuckets& F = fit_buckets();
  // A search that has grown past what the asks cost goes on in the copy that asks; one
  // that has entered all the levels it may stops. The copy that does not ask yet tells
  // both by one comparison.
  if constexpr (!Exact && !Asks) {
    if (S.levels >= S.watch_from) [[unlikely]] {
      if (S.levels >= S.asks_from) return level<false, true>(s, limit, left, fresh, remembered, bounded);
      ++S.levels;
      throw OutOfLevels{};
    }
  } else if (S.levels >= S.stop_from) [[unlikely]] {
    ++S.levels;
    throw OutOfLevels{};
  }
  ++S.levels;
  // The binary sum tables serve only searches over descending lengths.
  const bool ordered = Exact || S.ordered;
  const int n = S.n;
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
    s = first_fitting(S, F, s);
    if (s > n) {
      left = S.remaining;
      return limit == NO_LIMIT || static_cast<double>(left) < limit;
    }
  }
  // (No limit is infinity, above every remaining length.)
  if (limit > static_cast<double>(S.remaining) && remembered && fresh && ordered &&
      last < s && s <= n)
    return remembered_level<Exact, Asks>(s, limit, left);
  // The states shown before are asked only where the bounds do not decide the level; the
  // slots are fetched while the bounds are worked out.
  bool ask_shown = false;
  if constexpr (!Exact && Asks) {
    ask_shown = limit != NO_LIMIT && remembered && fresh && ordered && last < s && s <= n &&
                shown_use_of_thread().now(s);
    if (ask_shown) prefetch_shown(s);
  }
  if (limit != NO_LIMIT && !bounded &&
      cannot_reach<Exact>(limit, s, fresh && ordered && last < s, S.remaining, S.pieces))
    return false;
  if (ask_shown) return shown_level<Exact>(s, limit, left);

  int j = s;
  for (;;) {
    if (j <= n)
      while (S.qty[j] >= 1 && fits(S, j)) place(S, j);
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
  const double cont_limit = continuation_limit(limit);
  // Where not even the shortest part fits any more, the continuation places nothing.
  bool cont_found;
  if (ordered && !shortest_fits(S)) {
    cont_left = S.remaining;
    cont_found = cont_limit == NO_LIMIT || static_cast<double>(cont_left) < cont_limit;
  } else {
    cont_found = level<Exact, Asks>(j, cont_limit, cont_left);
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
  const double p_size = S.size[p];
  const float given_back = left_before(run_left, p_size);
  // When the refill from s + 1 begins by placing p again and that brings back exactly
  // this level's run, its continuation is ours and only its alternative (refill from
  // p + 1 without p) is new. With p = s the alternative is that refill already.
  const bool same_run =
      p == s || (run_pieces - 1 < MAX_PIECES &&
                 fits_into(S.len[p], given_back) && left_after(given_back, p_size) == run_left);
  if (!same_run) saved_from = 0;
  const int run_saved = run_pieces - saved_from;
  copy_pieces(saved, S.piece + saved_from, run_saved);
  copy_pieces(saved + run_saved, S.piece + run_pieces, cont_extra);

  cut_back_to(S, run_pieces - 1);  // gives p back
  S.remaining = given_back;

  float alt_left = 0.0f;
  const bool alt_found =
      level<Exact, Asks>(same_run ? p + 1 : s + 1, alt_limit, alt_left, same_run);
  if (alt_found) {
    left = alt_left;
    return true;
  }
  if (!cont_counts) return false;
  cut_back_to(S, saved_from);
  append(S, saved, run_saved + cont_extra);
  S.remaining = cont_left;
  left = cont_left;
  return true;
}

// The levels that the searches of the current _calc call have entered so far, on all its
// threads (added when each search ends).
std::atomic<uint64_t> call_levels{0};

// A call asks the states shown before only once its searches, on all its threads, have
// grown past what the asks cost (see SHOWN_AFTER): a search starts in the copy of the
// level without the asks while the call is young, and goes over to the other as soon as
// the levels of the call before it and its own reach SHOWN_AFTER. Either copy finds the
// same completion.
[[gnu::always_inline]] inline bool search_from(int start, double limit, float& left) {
  Search& S = search_state();
  const uint64_t levels_before = S.levels;
  const uint64_t call_so_far = call_levels.load(std::memory_order_relaxed);
  S.asks_from = levels_before + (call_so_far >= SHOWN_AFTER ? 0 : SHOWN_AFTER - call_so_far);
  // (level_stop 0, as a zero engine starts, wraps to a count never reached.)
  S.stop_from = S.level_stop - 1;
  S.watch_from = std::min(S.asks_from, S.stop_from);
  bool found;
  if (binary_sums().usable) {
    found = level<true, false>(start, limit, left);
  } else {
    shown_use_of_thread().start_search();
    found = call_so_far >= SHOWN_AFTER ? level<false, true>(start, limit, left)
                                       : level<false, false>(start, limit, left);
  }
  call_levels.fetch_add(S.levels - levels_before, std::memory_order_relaxed);
  return found;
}

}  // namespace

bool fill_pattern_below(int16_t* work_qty, float* work_len, cut_pattern* pattern,
                        float* remaining, int16_t start, double limit) {
  set_up_search(work_qty, work_len, pattern, remaining, start);
  // In a call on several threads, a search that begins while a thread has nothing to do
  // is shared with it.
  if (split_wanted()) [[unlikely]]
    return split_search(work_qty, pattern, remaining, start, limit);
  Search& S = search_state();
  float left = 0.0f;
  const uint64_t levels = S.levels;
  const bool found = search_from(start, limit, left);
  note_search_size(S.levels - levels);
  if (found) {
    pattern->word[FIRST_PIECE_WORD + S.pieces] = PATTERN_END;
    *remaining = S.remaining;
  }
  return found;
}

void open_split_searches(SplitSearches which) {
  split_pool.always.store(which != SplitSearches::when_idle, std::memory_order_relaxed);
  split_pool.loosest = which == SplitSearches::every_loosest;
  split_pool.big.store(false, std::memory_order_relaxed);
  split_pool.open.store(true, std::memory_order_relaxed);
}

void close_split_searches() {
  split_pool.open.store(false, std::memory_order_relaxed);
  split_pool.always.store(false, std::memory_order_relaxed);
  split_pool.loosest = false;
}

void help_split_searches(const std::atomic<bool>& finished, bool wait) {
  help_split(finished, wait);
}

void end_split_help() {
  const std::lock_guard<std::mutex> hold(split_pool.lock);
  split_pool.changed.notify_all();
}

void serve_plan_build(int start_index) { engine_of_thread().splits.priority = start_index; }

void forget_kept_completions() {
  engine_of_thread();
  forget_kept_states();
}

void start_search_call() { call_levels.store(0, std::memory_order_relaxed); }

bool use_search_engine(int slot) {
  Engine* engine = engine_at(slot);
  if (engine == nullptr) return false;
  // The engines of the helper threads keep a quarter of the states engine 0 can (16 MiB
  // of slots, not 64): on all the cores of a big machine their tables would otherwise take
  // a gigabyte on the slowest inputs, whose longest plan build (start index 1) is engine
  // 0's.
  engine->shown.most_bits = slot == 0 ? SHOWN_BITS_MOST : SHOWN_BITS_MOST - 2;
  thread_engine = engine;
  return true;
}

bool ready_search_engine(int slot) { return engine_at(slot) != nullptr; }

bool search_lengths_descend(const float* len, int n) {
  const Engine& engine = engine_of_thread();
  const KnownLengths& known = engine.known_lengths;
  if (known.studied && known.n == n && n >= 0 && n < TABLE_SLOTS &&
      std::memcmp(known.len, len, sizeof(float) * static_cast<size_t>(n + 1)) == 0)
    return engine.S.lengths_descending;
  return lengths_descend(len, n);
}

void limit_levels(uint64_t levels) {
  Search& S = search_state();
  S.level_stop = levels == 0 || S.levels >= UINT64_MAX - levels ? 0 : S.levels + levels + 1;
}

void fill_pattern(int16_t* work_qty, float* work_len, cut_pattern* pattern, float* remaining,
                  int16_t start) {
  fill_pattern_below(work_qty, work_len, pattern, remaining, start, NO_LIMIT);
}

}  // namespace kestor::opt
