// One completion search on several threads, with the completion one thread finds.
//
// A level runs its part of the first-fit run, searches its continuation and then its
// alternative, whose limit is the lower of its own and what the continuation left less
// the tolerance. Followed from the top, the levels of a search form a path: at a level
// with an alternative the path goes on into the alternative (the refill), at a level
// without one into the continuation, and it ends where the run reaches the last part.
// Every state on that path comes from the runs alone, so the whole path can be laid out
// before anything is searched. What hangs off it, the continuations of the levels with an
// alternative, are searches of their own from known states: they become tasks, which the
// thread of the search and the idle threads of the call take in path order, each with the
// engine of the thread that takes it.
//
// Why that gives the same completion. A level asked for results below a limit finds the
// completion the search without a limit finds whenever that one leaves less than the
// limit, and reports none otherwise (the bounds only skip what cannot get below it, and
// the states kept by each engine answer by the same rule). So a search under a looser
// limit tells all that the one under the tighter limit would, and more. A task is taken
// with an upper bound on the limit one thread would have given it (see limit_above: from
// what the continuations above it left, where their tasks are done, and from their plain
// first-fit completions, which no completion of theirs exceeds). Once all are done, the
// path is walked as the levels would walk it: down with the true limits, each
// continuation counted only where its completion lies below its true limit, and where a continuation leaves the alternative no room (the least a piece
// can leave is not below its limit) the path ends there; then up, each level keeping its
// alternative or its continuation by the level's own comparisons. A task searched only
// because the limits were not yet known is work lost, never a different result.
//
// The path's own levels are not asked of the states kept; the first is asked of the kept
// completions as level would ask it, and its completion kept as level would keep it. A
// task may be split in the same way in turn (split_level), a few deep.
//
// Used only in calls whose plan builds run on several threads, for searches that begin
// while some thread of the call has nothing to do, on an engine whose searches were big
// lately (or, for the tests, for every search); on one thread nothing here runs. The tasks live in the engine of the thread whose search
// they belong to, so nothing is allocated.
#pragma once

#include "search_setup.h"
#include "split_path.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kestor::opt {
namespace {

// The search from the current state of the calling thread's engine, as fill_pattern_below
// runs it (fill_pattern.cpp).
inline bool search_from(int start, double limit, float& left);

// begin_search in one copy for every caller (the searches, and the tasks of split ones):
// called from one place, the compiler inlines its units' set-up into it as it did when
// fill_pattern_below was its only caller.
[[gnu::noinline]] void set_up_search(int16_t* work_qty, float* work_len, cut_pattern* pattern,
                                     float* remaining, int16_t start) {
  begin_search(work_qty, work_len, pattern, remaining, start);
}

// The limit a level gives its continuation: its own plus the tolerance and a little more
// for the rounding of the comparison in double (see level).
inline double continuation_limit(double limit) {
  return limit == NO_LIMIT ? NO_LIMIT
                           : limit + TOLERANCE * (1 + 1e-9) + std::fabs(limit) * 1e-12 + 1e-12;
}

// continuation_limit for a limit that may lie above the true one, raised by a few units
// in the last place so that it is never below continuation_limit of the true limit (the
// roundings in double could otherwise put it a unit below for a limit just above).
inline double continuation_limit_above(double limit) {
  const double c = continuation_limit(limit);
  return c == NO_LIMIT ? NO_LIMIT : c + std::fabs(c) * 1e-15 + 1e-300;
}

// What the threads of one call share for the split searches; the searches and their tasks
// are guarded by `lock`.
struct SplitPool {
  std::mutex lock;
  std::condition_variable changed;  // a task was laid out or done, or the call ends
  // Read without the lock by every search that begins (split_wanted).
  std::atomic<bool> open{false};
  std::atomic<bool> always{false};  // every search of the call is split (the tests)
  bool loosest = false;  // every task takes its level's own limit (the tests; set before the call)
  std::atomic<int> idle{0};         // threads waiting for a task
  // Some search of the call reached SPLIT_FROM levels (see help_split).
  std::atomic<bool> big{false};
  int active = 0;
  SplitSearch* searches[SPLIT_DEPTH * TABLE_SLOTS] = {};
};
SplitPool split_pool;

// Whether a search that begins now on the calling thread is split: while a thread of the
// call is idle, where the searches this engine made lately were big. Its own size is not
// known before it, and the searches of one plan build alternate between a few levels and
// hundreds of millions, so each engine keeps the levels of its searches with the older
// ones halved at every new one (size_estimate), and a search is split where that reaches
// SPLIT_FROM. The small searches of the common inputs never come near it: split, each would
// wait for threads to wake to take its tasks.
constexpr uint64_t SPLIT_FROM = uint64_t{1} << 20;

inline bool split_wanted() {
  const SplitPool& pool = split_pool;
  if (!pool.open.load(std::memory_order_relaxed)) [[likely]] return false;
  return pool.always.load(std::memory_order_relaxed) ||
         (pool.idle.load(std::memory_order_relaxed) > 0 &&
          engine_of_thread().splits.size_estimate >= SPLIT_FROM);
}

// A search of `levels` levels ends on the calling thread's engine.
inline void note_search_size(uint64_t levels) {
  uint64_t& estimate = thread_engine->splits.size_estimate;
  estimate = std::max(levels, estimate / 2);
  if (levels >= SPLIT_FROM) [[unlikely]]
    if (!split_pool.big.load(std::memory_order_relaxed))
      split_pool.big.store(true, std::memory_order_relaxed);
}

// A task is split in turn, even while no thread is idle, where its level's task took at
// least BIG_TASK levels in the last search of the record: the threads that take the first
// tasks of a big search would otherwise search its biggest ones alone while the others
// run out of work. Smaller tasks are not worth it: a task on another engine starts without
// the states its own engine has shown, and its thread waits for the last of its parts.
constexpr uint64_t BIG_TASK = uint64_t{1} << 20;

// Whether a task (level i of `search`) that begins now on the calling thread is split in
// turn: where its level's task was big in the search before, and while a thread is idle.
// With every search split (the tests), tasks are split one deep.
inline bool split_task_wanted(const SplitSearch& search, int i) {
  const SplitPool& pool = split_pool;
  const SplitRecords& records = engine_of_thread().splits;
  if (records.depth >= SPLIT_DEPTH) return false;
  if (pool.always.load(std::memory_order_relaxed)) return records.depth < 2;
  return search.path[i].big || pool.idle.load(std::memory_order_relaxed) > 0;
}

// An upper bound on the limit one thread would give level i, or -NO_LIMIT where the path
// is known to end above level i. A level's limit is the lower of its caller's and what its
// continuation left less the tolerance, where that counted. So any value at least as high
// as what a continuation leaves may stand in for it: what its task found once done, and
// until then the plain first-fit completion of its state (a level never keeps more than its
// continuation leaves, so no completion of that state leaves more than the first-fit run,
// which the chain of continuations places). A continuation that one thread would not
// have counted lies above its level's limit plus the tolerance, so counting it anyway
// lowers no limit below the true one. Lock held.
double limit_above(const SplitSearch& search, int i) {
  double limit = search.limit;
  const bool results = !split_pool.loosest;
  for (int k = 0; k < i; ++k) {
    const PathLevel& at = search.path[k];
    if (at.step == PathStep::continuation) {
      limit = continuation_limit_above(limit);
      continue;
    }
    if (!results) continue;
    const float cont_left = at.task == TaskState::done && at.found ? at.left : at.first_fit_left;
    limit = std::min(limit, static_cast<double>(cont_left) - TOLERANCE);
    if (search.floor_left >= limit) return -NO_LIMIT;
  }
  return limit;
}

// What the plain first-fit run from part j on leaves from the current state (which it
// leaves as it found it).
float first_fit_left(Search& S, int j) {
  const int n = S.n;
  const int pieces = S.pieces;
  const float left = S.remaining;
  for (int p = j; p <= n; ++p)
    while (S.qty[p] >= 1 && fits(S, p)) place(S, p);
  const float ends = S.remaining;
  cut_back_to(S, pieces);
  S.remaining = left;
  return ends;
}

// The next waiting task of a search, marked taken with its limit, or -1. Lock held.
int take_task(SplitSearch& search) {
  for (int i = search.next; i < search.levels; ++i) {
    PathLevel& at = search.path[i];
    if (at.task != TaskState::waiting) {
      if (i == search.next) ++search.next;
      continue;
    }
    const double limit = limit_above(search, i);
    if (limit == -NO_LIMIT) {
      // The path ends above: this task and all after it are not needed.
      for (int k = i; k < search.levels; ++k)
        if (search.path[k].task == TaskState::waiting) search.path[k].task = TaskState::skipped;
      search.next = search.levels;
      return -1;
    }
    at.task = TaskState::taken;
    at.taken_limit = continuation_limit_above(limit);
    ++search.running;
    if (i == search.next) ++search.next;
    return i;
  }
  return -1;
}

// Sets the calling thread's engine up as the search of `setup` was at its start, on the
// tables given, and then puts the state at the pieces and remaining length given.
void set_up_at(const SplitSearch& setup, int16_t* qty, cut_pattern* pattern,
               const int16_t* piece, int pieces, float left) {
  std::memcpy(qty, setup.qty, sizeof setup.qty);
  copy_pieces(pattern->word + FIRST_PIECE_WORD, setup.piece, setup.pieces);
  pattern->word[FIRST_PIECE_WORD + setup.pieces] = PATTERN_END;
  float remaining = setup.remaining;
  set_up_search(qty, const_cast<float*>(setup.len), pattern, &remaining,
                static_cast<int16_t>(setup.start));
  Search& S = search_state();
  cut_back_to(S, 0);
  append(S, piece, pieces);
  S.remaining = left;
}

bool split_level(SplitSearch& search, int16_t* qty, cut_pattern* pattern, int start,
                 double limit, float& left);

// Searches the continuation of level i of `search` with the calling thread's engine (split
// in turn where that is wanted and the engine has a record left); returns the levels it
// took.
// The tables of the search's own thread are those of its level (`own`), on which its
// engine is set up already unless it has searched another's task since (`set_up` says so,
// and becomes true); another thread sets its engine up on tables of its own.
uint64_t search_task(SplitSearch& search, int i, int16_t* qty, cut_pattern* pattern,
                     bool& set_up) {
  PathLevel& at = search.path[i];
  Engine& engine = engine_of_thread();
  Search& S = engine.S;
  if (set_up) {
    cut_back_to(S, 0);
    append(S, at.piece, at.run_pieces);
    S.remaining = at.run_left;
  } else {
    set_up_at(search, qty, pattern, at.piece, at.run_pieces, at.run_left);
    set_up = true;
  }
  float left = 0.0f;
  const uint64_t levels = S.levels;
  uint64_t took;
  if (split_task_wanted(search, i)) {
    SplitSearch& inner = engine.splits.at[engine.splits.depth];
    inner.take_set_up(search);
    at.found = split_level(inner, qty, pattern, at.j, at.taken_limit, left);
    took = inner.task_levels;
  } else {
    at.found = search_from(at.j, at.taken_limit, left);
    took = S.levels - levels;
  }
  at.left = left;
  at.result_pieces = static_cast<int16_t>(at.found ? S.pieces : 0);
  if (at.found) copy_pieces(at.result, S.piece, S.pieces);
  return took;
}


// Marks task i of `search` done. Lock held.
void task_done(SplitSearch& search, int i, uint64_t levels) {
  search.path[i].task = TaskState::done;
  search.path[i].levels = levels;
  search.task_levels += levels;
  // The thread of the search waits for its last task (any other waits for new tasks).
  if (--search.running == 0) split_pool.changed.notify_all();
}

// Takes a task of `search` and searches it (on the tables given, as search_task says);
// false when none was waiting. Lock held on entry and exit.
bool run_one(SplitSearch& search, std::unique_lock<std::mutex>& hold, int16_t* qty,
             cut_pattern* pattern, bool& set_up) {
  const int i = take_task(search);
  if (i < 0) return false;
  hold.unlock();
  const uint64_t levels = search_task(search, i, qty, pattern, set_up);
  hold.lock();
  task_done(search, i, levels);
  return true;
}

// Takes a waiting task of any split search of a plan build whose start index is at most
// `most`, of the lowest start index first and, of that build, of the search split least
// deep (whose tasks are the biggest), and searches it; false when none was waiting. Lock
// held.
bool run_any(std::unique_lock<std::mutex>& hold, int most) {
  SplitPool& pool = split_pool;
  for (;;) {
    SplitSearch* best = nullptr;
    for (int i = 0; i < pool.active; ++i) {
      SplitSearch* search = pool.searches[i];
      if (search->next < search->levels && search->priority <= most &&
          (best == nullptr || search->priority < best->priority ||
           (search->priority == best->priority && search->depth < best->depth)))
        best = search;
    }
    if (best == nullptr) return false;
    // (A search whose tasks all turn out not to be needed has none left: look again.)
    int16_t qty[TABLE_SLOTS];
    cut_pattern pattern;
    bool set_up = false;
    if (run_one(*best, hold, qty, &pattern, set_up)) return true;
  }
}

// Lays the path out from the current state (after the first level's skip), on the calling
// thread's engine, and leaves the state as it found it. Returns the number of levels.
int lay_out_path(SplitSearch& search, int s, bool fresh) {
  Search& S = search_state();
  const int n = S.n;
  double limit = search.limit;  // an upper bound on each level's: no task is done yet

  int count = 0;
  for (;;) {
    if (!fresh)
      while (s < n && S.qty[s] == 0) ++s;
    else if (s < n && S.qty[s] == 0)
      s = std::min<int>(S.next_left[s + 1], n);
    // The run: every part as often as it fits, over the parts used up, to the first one
    // left over.
    int j = s;
    for (;;) {
      if (j <= n)
        while (S.qty[j] >= 1 && fits(S, j)) place(S, j);
      ++j;
      if (j > n || S.qty[j - 1] != 0) break;
    }
    PathLevel& at = search.path[count];
    at = PathLevel{};
    at.big = search.last_levels[count] >= BIG_TASK;
    ++count;
    at.j = static_cast<int16_t>(j);
    at.run_pieces = static_cast<int16_t>(S.pieces);
    at.run_left = S.remaining;
    copy_pieces(at.piece, S.piece, S.pieces);
    if (j > n) {
      at.step = PathStep::last;
      break;
    }
    const bool has_alternative = S.pieces > 0 && S.piece[S.pieces - 1] >= s;
    if (!has_alternative) {
      at.step = PathStep::continuation;
      limit = continuation_limit_above(limit);
      s = j;
      fresh = true;
      continue;
    }
    at.step = PathStep::alternative;
    // Where not even the shortest part fits any more, the continuation is the run.
    at.task = S.ordered && !shortest_fits(S) ? TaskState::none : TaskState::waiting;
    at.first_fit_left = at.task == TaskState::none ? at.run_left : first_fit_left(S, j);
    if (!split_pool.loosest)
      limit = std::min(limit, static_cast<double>(at.first_fit_left) - TOLERANCE);
    if (search.floor_left >= limit) break;
    // The alternative: the run less its last piece, refilled from the next part (or,
    // when placing that piece again brings back this run, from the part after it).
    const int run_pieces = S.pieces;
    const float run_left = S.remaining;
    const int p = S.piece[run_pieces - 1];
    const double p_size = S.size[p];
    const float given_back = left_before(run_left, p_size);
    const bool same_run =
        p == s || (run_pieces - 1 < MAX_PIECES && fits_into(S.len[p], given_back) &&
                   left_after(given_back, p_size) == run_left);
    cut_back_to(S, run_pieces - 1);
    S.remaining = given_back;
    s = same_run ? p + 1 : s + 1;
    fresh = same_run;
  }
  cut_back_to(S, 0);
  append(S, search.base, search.base_pieces);
  S.remaining = search.base_left;
  return count;
}

// The completion of the path from level i on, with the true limit of level i: whether it
// counts, and which level's completion it is (its run, or its continuation's task: `cont`).
struct PathResult {
  bool found;
  int level;
  bool cont;
  float left;
};
PathResult merge_path(const SplitSearch& search, int i, double limit) {
  const PathLevel& at = search.path[i];
  const auto counts = [limit](float left) {
    return limit == NO_LIMIT || static_cast<double>(left) < limit;
  };
  if (at.step == PathStep::last) return {counts(at.run_left), i, false, at.run_left};
  const double cont_limit = continuation_limit(limit);
  if (at.step == PathStep::continuation) {
    PathResult below = merge_path(search, i + 1, cont_limit);
    below.found = below.found && counts(below.left);
    return below;
  }
  // The continuation as the level searches it, with cont_limit.
  bool cont_found;
  float cont_left;
  if (at.task == TaskState::none) {
    cont_left = at.run_left;
    cont_found = cont_limit == NO_LIMIT || static_cast<double>(cont_left) < cont_limit;
  } else {
    cont_left = at.left;
    cont_found = at.found && static_cast<double>(cont_left) < cont_limit;
  }
  const PathResult cont{cont_found && counts(cont_left), i, at.task != TaskState::none,
                        cont_left};
  double alt_limit = limit;
  if (cont_found) alt_limit = std::min(alt_limit, static_cast<double>(cont_left) - TOLERANCE);
  if (search.floor_left >= alt_limit || i + 1 >= search.levels) return cont;
  const PathResult alt = merge_path(search, i + 1, alt_limit);
  if (alt.found) return alt;
  return cont;
}

// level(start, limit, left) from the current state of the calling thread's engine (a
// fresh, plain level on the tables qty and pattern, which the engine was set up on as
// `search` says), split as above: the state holds the completion when one is found. The
// engine's next record is `search`.
bool split_level(SplitSearch& search, int16_t* qty, cut_pattern* pattern, int start,
                 double limit, float& left) {
  Engine& engine = engine_of_thread();
  Search& S = engine.S;
  const int n = S.n;
  search.task_levels = 0;

  // The level's own steps before its run, as level takes them.
  int s = start;
  if (s < n && S.qty[s] == 0) s = std::min<int>(S.next_left[s + 1], n);
  const int last = S.pieces > 0 ? S.piece[S.pieces - 1] : 0;
  if (S.ordered && last < s && s <= n) {
    s = first_fitting(S, engine.F, s);
    if (s > n) {
      left = S.remaining;
      return limit == NO_LIMIT || static_cast<double>(left) < limit;
    }
  }
  const bool remembered =
      limit > static_cast<double>(S.remaining) && S.ordered && last < s && s <= n;
  const uint32_t hash = remembered ? completion_hash(s) : 0;
  int16_t key_qty[TABLE_SLOTS];
  if (remembered) {
    const KeptAnswer kept = kept_completion_answer(hash, s, limit, left);
    if (kept != KeptAnswer::none) return kept == KeptAnswer::found;
    std::memcpy(key_qty, S.qty + s, sizeof(int16_t) * static_cast<size_t>(n - s + 1));
  }

  search.base_pieces = S.pieces;
  copy_pieces(search.base, S.piece, S.pieces);
  search.base_left = S.remaining;
  search.limit = limit;
  search.floor_left = S.floor_left;
  search.next = 0;
  search.running = 0;
  search.levels = lay_out_path(search, s, true);
  ++engine.splits.depth;

  SplitPool& pool = split_pool;
  bool set_up = true;  // the engine is on this level's tables, set up as at the start
  {
    std::unique_lock<std::mutex> hold(pool.lock);
    pool.searches[pool.active++] = &search;
    if (pool.idle.load(std::memory_order_relaxed) > 0) pool.changed.notify_all();
    for (;;) {
      if (run_one(search, hold, qty, pattern, set_up)) continue;
      if (search.running == 0) break;
      // The tasks left are searched by other threads: meanwhile help another search of
      // this plan build or of one before it (a few deep at most), or wait. (The task of a
      // later build could keep this search waiting long after its tasks are done.)
      if (engine.splits.helping < SPLIT_DEPTH) {
        ++engine.splits.helping;
        const bool ran = run_any(hold, search.priority);
        --engine.splits.helping;
        if (ran) {
          set_up = false;
          continue;
        }
      }
      pool.idle.fetch_add(1, std::memory_order_relaxed);
      pool.changed.wait(hold);
      pool.idle.fetch_sub(1, std::memory_order_relaxed);
    }
    for (int i = 0; i < pool.active; ++i) {
      if (pool.searches[i] == &search) {
        pool.searches[i] = pool.searches[--pool.active];
        break;
      }
    }
  }
  --engine.splits.depth;
  for (int i = 0; i < search.levels; ++i)
    search.last_levels[i] = search.path[i].task == TaskState::done ? search.path[i].levels : 0;
  for (int i = search.levels; i <= TABLE_SLOTS; ++i) search.last_levels[i] = 0;
  // Back to this level's state (and set-up, where other tasks had the engine).
  if (set_up) {
    cut_back_to(S, 0);
    append(S, search.base, search.base_pieces);
    S.remaining = search.base_left;
  } else {
    set_up_at(search, qty, pattern, search.base, search.base_pieces, search.base_left);
  }

  const PathResult result = merge_path(search, 0, limit);
  if (!result.found) return false;
  const PathLevel& at = search.path[result.level];
  cut_back_to(S, 0);
  if (result.cont) {
    append(S, at.result, at.result_pieces);
  } else {
    append(S, at.piece, at.run_pieces);
  }
  S.remaining = result.left;
  left = result.left;
  if (remembered && search.task_levels >= BIG_SUBTREE)
    keep_completion(hash, s, search.base_pieces, search.base_left, key_qty);
  return true;
}

// The search of fill_pattern_below from the state begin_search set up, split as above;
// the caller's tables receive the completion when one is found.
bool split_search(int16_t* work_qty, cut_pattern* pattern, float* remaining, int start,
                  double limit) {
  Engine& engine = engine_of_thread();
  SplitSearch& search = engine.splits.at[engine.splits.depth];
  search.take_set_up(engine.S, work_qty, start, engine.splits.priority);
  float left = 0.0f;
  const bool found = split_level(search, work_qty, pattern, start, limit, left);
  note_search_size(search.task_levels);
  if (!found) return false;
  pattern->word[FIRST_PIECE_WORD + engine.S.pieces] = PATTERN_END;
  *remaining = left;
  return true;
}

// An idle thread of the call: searches the tasks of the split searches until `finished`
// says the call is done. Unless `wait` (or a search of the call has been big), it ends as
// soon as no task is waiting: a short call would otherwise wait at its end for its idle
// threads to wake only to end.
void help_split(const std::atomic<bool>& finished, bool wait) {
  SplitPool& pool = split_pool;
  std::unique_lock<std::mutex> hold(pool.lock);
  for (;;) {
    if (finished.load(std::memory_order_acquire)) return;
    if (run_any(hold, std::numeric_limits<int>::max())) continue;
    if (!wait && !pool.big.load(std::memory_order_relaxed) &&
        !pool.always.load(std::memory_order_relaxed))
      return;
    pool.idle.fetch_add(1, std::memory_order_relaxed);
    pool.changed.wait(hold);
    pool.idle.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace
}  // namespace kestor::opt
