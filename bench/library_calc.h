// What the benchmarks of the library's search share: one whole _calc per iteration, on a
// copy of the input (the call writes into its tables), into a result file of this
// process's own in the temporary folder, with the plan builds on a given number of
// threads (through KESTOR_THREADS, which can only lower the number of cores the library
// would use: on a machine with fewer cores the larger counts run on all of them).
#pragma once

#include "input_families.h"
#include "kestor_2.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kestor::bench {

// The thread counts every input is timed at; 0 stands for all cores.
inline const std::vector<int>& thread_counts() {
  static const std::vector<int> counts = {1, 2, 4, 8, 0};
  return counts;
}

// How a thread count appears in a benchmark's name.
inline std::string threads_name(int threads) {
  return threads == 0 ? "all" : std::to_string(threads);
}

// The result file the benchmarks write; removed by the program at its end.
inline const std::string& result_path() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("kestor_bench_" + std::to_string(getpid()) + ".out"))
                                      .string();
  return path;
}

// Lets the library's calls from now on use `threads` threads (0: all cores).
inline void use_threads(int threads) {
  if (threads == 0) {
    unsetenv("KESTOR_THREADS");
  } else {
    setenv("KESTOR_THREADS", std::to_string(threads).c_str(), 1);
  }
}

// The library's _calc on a copy of input, once per iteration, on `threads` threads.
inline void run_fast(benchmark::State& state, const kestor::reference::CalcInput& input,
                     int threads = 0) {
  use_threads(threads);
  for (auto _ : state) {
    kestor::reference::CalcInput copy = input;
    _calc(result_path().c_str(), copy.bars, copy.last_bar, copy.cut_width, copy.n, copy.len,
          copy.qty);
  }
  use_threads(0);
}

// As run_fast, and also how long each call took to write its first plan (the result file
// appears then: each plan is renamed over it whole), as the counter first_plan_ms (the
// mean over the iterations; -1 when no call wrote one). A watcher thread looks for the
// file every 0.2 ms, so the figure is that late at most (or the call's end, where the
// first plan came in its last moments).
inline void run_fast_first_plan(benchmark::State& state, const kestor::reference::CalcInput& input,
                                int threads = 0) {
  use_threads(threads);
  double first_total = 0;
  int firsts = 0;
  for (auto _ : state) {
    std::remove(result_path().c_str());
    kestor::reference::CalcInput copy = input;
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    double first = -1;
    std::thread watcher([&] {
      struct stat info {};
      while (!done.load(std::memory_order_relaxed)) {
        if (stat(result_path().c_str(), &info) == 0) {
          first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                      .count();
          return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    _calc(result_path().c_str(), copy.bars, copy.last_bar, copy.cut_width, copy.n, copy.len,
          copy.qty);
    const double end =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    done = true;
    watcher.join();
    // A first plan written in the call's last moments may come after the watcher's last look.
    struct stat info {};
    if (first < 0 && stat(result_path().c_str(), &info) == 0) first = end;
    if (first >= 0) {
      first_total += first;
      ++firsts;
    }
  }
  state.counters["first_plan_ms"] = firsts > 0 ? first_total / firsts : -1;
  use_threads(0);
}

}  // namespace kestor::bench
