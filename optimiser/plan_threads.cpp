// The plan builds of one _calc call on a pool of threads.
//
// A call makes n + 1 plan builds, one per start index s. A build reads only the caller's
// tables and the run state, both fixed for the whole call, and its plan depends on
// nothing else: what the builds keep for each other (the pattern cache, each thread's
// engine of kept completions and tables) saves work and changes no result. Which plan is
// written depends only on the totals in the order of s and on the tolerance rule. So the
// builds may run side by side, as long as their plans are kept in the order of s: each
// thread takes the next start index not yet taken and builds its plan into a slot of its
// own, and a plan is kept or passed over (keep_if_best) once every build of a lower start
// index has been; whichever thread completes that prefix keeps the plans. The result file
// therefore goes through exactly the plans, in exactly the order, that one thread would
// write, and at every moment holds what one thread would have left at the end of a prefix
// of the start indexes.
//
// The threads are started by the call and joined before it returns (a pool set up once
// per call, the only memory it asks for); each searches with an engine of its own (see
// completion/search_engine.h). On one thread (KESTOR_THREADS=1, one core, or n = 0) the
// builds run in order on the calling thread, as they always did.
#include "optimiser.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace kestor::opt {

namespace {

// One plan build's result, kept until every build before it is done.
struct BuiltPlan {
  cutting_plan plan;
  residue_table residue;
  double total;
  bool scored;  // false: the build was dropped unscored
  bool done;
};
// By start index, 1 to n + 1 (static storage: a record is touched only as far as its plan
// goes).
BuiltPlan built[TABLE_SLOTS + 1];

int set_threads = 0;
SplitSearches split_which = SplitSearches::when_idle;

// The processors this process may run on.
int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count >= 1) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware >= 1 ? static_cast<int>(hardware) : 1;
}

// KESTOR_THREADS as a whole number from 1 up, or 0 where it is unset or anything else.
int threads_asked() {
  const char* text = std::getenv("KESTOR_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1) return 0;
  return value > MAX_PARTS + 1 ? MAX_PARTS + 1 : static_cast<int>(value);
}

// What the threads of one call share; every member but `next` is guarded by `lock`.
struct Pool {
  const char* result_file;
  const int16_t* part_qty;
  const float* part_len;
  WrittenPlan* written;
  int builds;
  std::atomic<int> next{1};  // the next start index to build
  std::mutex lock;
  int kept = 0;  // plans 1 to kept have been kept or passed over, in order
  int done = 0;  // builds done
  double best_total = NO_PLAN_TOTAL;
  std::atomic<bool> finished{false};  // every build is done
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// How long into a call a thread that runs out of builds stays to help anyway.
constexpr std::chrono::milliseconds WAIT_AFTER{2};

// Keeps or passes over every plan from kept + 1 on whose build is done, in order.
void keep_done_plans(Pool& pool) {
  while (pool.kept < pool.builds && built[pool.kept + 1].done) {
    BuiltPlan& b = built[++pool.kept];
    if (b.scored) {
      pool.best_total = keep_if_best(pool.result_file, pool.part_len, b.plan, b.residue, b.total,
                                     pool.best_total, pool.written);
    }
  }
}

// Builds plans until none is left, from start index `s` on (0: the next one not taken).
void build_plans(Pool& pool, int engine, int s) {
  use_search_engine(engine);
  // Each engine starts the call as if it were the first.
  forget_kept_completions();
  for (;; s = 0) {
    if (s == 0) s = pool.next.fetch_add(1, std::memory_order_relaxed);
    if (s > pool.builds) break;
    BuiltPlan& b = built[s];
    serve_plan_build(s);
    b.scored = make_plan(pool.part_qty, pool.part_len, static_cast<int16_t>(s), b.plan,
                         b.residue, b.total);
    const std::lock_guard<std::mutex> hold(pool.lock);
    b.done = true;
    keep_done_plans(pool);
    if (++pool.done == pool.builds) {
      pool.finished.store(true, std::memory_order_release);
      end_split_help();
    }
  }
  // No build is left to start: help with the searches of the builds still under way. (A
  // thread that runs out this early in the call leaves at once unless a search of the
  // call is big: a short call is not kept waiting at its end for it to wake.)
  const bool wait = std::chrono::steady_clock::now() - pool.started >= WAIT_AFTER;
  help_split_searches(pool.finished, wait);
}

// A helper thread: as build_plans, a little below the priority of the calling thread. The
// result file gets its first plan when build 1 is done, and each further one only when
// every build before it is: where the cores are shared with other work, the calling
// thread, which builds plan 1 (and then takes the next ones as they come), goes first.
void helper_builds(Pool& pool, int engine) {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + 5, 19));
  build_plans(pool, engine, 0);
}

}  // namespace

void set_plan_build_threads(int threads) { set_threads = std::max(threads, 0); }

void set_split_searches(SplitSearches which) { split_which = which; }

int plan_build_threads(int builds) {
  int threads = usable_cores();
  if (set_threads > 0) {
    threads = set_threads;
  } else {
    const int asked = threads_asked();
    if (asked > 0 && asked < threads) threads = asked;
  }
  return std::clamp(std::min(threads, builds), 1, MAX_PARTS + 1);
}

double run_plan_builds(const char* result_file, const int16_t* part_qty, const float* part_len,
                       WrittenPlan* written) {
  const int builds = part_qty[0] + 1;
  start_search_call();
  int threads = plan_build_threads(builds);
  // A thread whose engine cannot be had is not started.
  int engines = 1;
  while (engines < threads && ready_search_engine(engines)) ++engines;
  threads = engines;

  if (threads == 1) {
    keep_pattern_cache_to_this_thread();
    use_search_engine(0);
    forget_kept_completions();
    double best_total = NO_PLAN_TOTAL;
    for (int s = 1; s <= builds; ++s) {
      best_total = build_plan(part_qty, part_len, static_cast<int16_t>(s), result_file,
                              best_total, written);
    }
    return best_total;
  }

  Pool pool;
  // The calling thread builds the first plan, at its own priority.
  const int first = pool.next.fetch_add(1, std::memory_order_relaxed);
  pool.result_file = result_file;
  pool.part_qty = part_qty;
  pool.part_len = part_len;
  pool.written = written;
  pool.builds = builds;
  for (int s = 1; s <= builds; ++s) built[s].done = false;
  // A build whose searches outlast the others' gets the threads that have none left.
  open_split_searches(split_which);
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(static_cast<size_t>(threads - 1));
    for (int engine = 1; engine < threads; ++engine)
      helpers.emplace_back(helper_builds, std::ref(pool), engine);
  } catch (...) {
    // Fewer threads than asked (none could be started, or no memory for them): the
    // builds are shared among those there are.
  }
  build_plans(pool, 0, first);
  for (std::thread& helper : helpers) helper.join();
  close_split_searches();
  return pool.best_total;
}

}  // namespace kestor::opt
