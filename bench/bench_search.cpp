// Times the plain reference search and the library's search on the same fixed inputs,
// one full _calc per iteration, and prints how many times faster the library is: from
// the separate timings, and from the two run by turns (see run_paired). The library runs
// each input with its plan builds on 1, 2, 4 and 8 threads and on all cores
// (fast/<input>/threads:<count>); the ratios are those of one thread.
//
//   build/default/bin/bench_search                          everything (a few minutes)
//   build/default/bin/bench_search --benchmark_filter=fast/  the library only
//   build/default/bin/bench_search --benchmark_filter=threads:1/  the library on one thread
//   build/default/bin/bench_search --benchmark_filter=paired/ the two by turns only
//   build/default/bin/bench_search --benchmark_repetitions=5 medians of five runs each
#include "input_families.h"
#include "library_calc.h"
#include "kestor_2.h"
#include "reference_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using kestor::bench::result_path;
using kestor::bench::run_fast;
using kestor::bench::thread_counts;
using kestor::bench::threads_name;
using kestor::bench::use_threads;
using kestor::reference::CalcInput;

struct Case {
  std::string name;
  CalcInput input;
  bool plain;  // the plain search finishes in seconds on this input
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (int n : {30, 60, 100})
    all.push_back({"integer lengths n=" + std::to_string(n), kestor::reference::integer_input(1, n), true});
  all.push_back({"single-precision lengths n=100", kestor::reference::single_input(1, 100), true});
  for (int n : {40, 100})
    for (double ratio : {0.5, 0.62, 0.8, 0.9, 0.95}) {
      char name[64];
      std::snprintf(name, sizeof name, "wide range %.2f n=%d", ratio, n);
      all.push_back({name, kestor::reference::wide_range_input(ratio, n), n <= 40});
    }
  return all;
}

void run_plain(benchmark::State& state, const CalcInput& input) {
  for (auto _ : state) {
    CalcInput copy = input;
    kestor::reference::calc(result_path().c_str(), copy.bars, copy.last_bar, copy.cut_width,
                            copy.n, copy.len, copy.qty);
  }
}

// The plain and the fast search by turns on the same input: each round times one plain
// call and then as many fast calls as take about as long, so that both see the same
// state of a machine whose speed drifts. The ratio of each round goes into `ratios`;
// the median is reported as the counter "faster".
std::map<std::string, double>& paired_ratios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

double seconds_of(const std::chrono::steady_clock::duration& d) {
  return std::chrono::duration<double>(d).count();
}

void run_paired(benchmark::State& state, const std::string& name, const CalcInput& input) {
  use_threads(1);
  std::vector<double> ratios;
  for (auto _ : state) {
    constexpr int ROUNDS = 5;
    for (int round = 0; round < ROUNDS; ++round) {
      CalcInput plain = input;
      const auto t0 = std::chrono::steady_clock::now();
      kestor::reference::calc(result_path().c_str(), plain.bars, plain.last_bar,
                              plain.cut_width, plain.n, plain.len, plain.qty);
      const double plain_time = seconds_of(std::chrono::steady_clock::now() - t0);
      int calls = 0;
      const auto t1 = std::chrono::steady_clock::now();
      double fast_time = 0;
      do {
        CalcInput fast = input;
        _calc(result_path().c_str(), fast.bars, fast.last_bar, fast.cut_width, fast.n, fast.len,
              fast.qty);
        ++calls;
        fast_time = seconds_of(std::chrono::steady_clock::now() - t1);
      } while (fast_time < plain_time);
      ratios.push_back(plain_time / (fast_time / calls));
    }
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["faster"] = median;
  paired_ratios()[name] = median;
  use_threads(0);
}

// Keeps the time per iteration of every benchmark, so the ratios can be printed at the
// end: the median when it was repeated (--benchmark_repetitions), else its one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
      } else {
        times_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times() const {
    std::map<std::string, double> all = times_;
    for (const auto& [name, time] : medians_) all[name] = time;
    return all;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> all = cases();
  for (const Case& c : all) {
    if (c.plain) {
      benchmark::RegisterBenchmark(("plain/" + c.name).c_str(), run_plain, c.input)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
    }
    for (const int threads : thread_counts()) {
      benchmark::RegisterBenchmark(
          ("fast/" + c.name + "/threads:" + threads_name(threads)).c_str(),
          [input = c.input, threads](benchmark::State& state) { run_fast(state, input, threads); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
    }
  }
  for (const Case& c : all) {
    if (!c.plain) continue;
    benchmark::RegisterBenchmark(("paired/" + c.name).c_str(), run_paired, c.name, c.input)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const std::map<std::string, double> times = reporter.times();
  std::printf("\n%-34s %10s", "input (ms; threads)", "plain");
  for (const int threads : thread_counts()) std::printf(" %9s", threads_name(threads).c_str());
  std::printf(" %9s %9s\n", "faster", "by turns");
  const auto cell = [](const std::map<std::string, double>& found, const std::string& name,
                       const char* format) {
    char text[32] = "-";
    const auto at = found.find(name);
    if (at != found.end()) std::snprintf(text, sizeof text, format, at->second);
    return std::string(text);
  };
  for (const Case& c : all) {
    std::printf("%-34s %10s", c.name.c_str(), cell(times, "plain/" + c.name, "%.1f").c_str());
    for (const int threads : thread_counts())
      std::printf(" %9s",
                  cell(times, "fast/" + c.name + "/threads:" + threads_name(threads), "%.3f")
                      .c_str());
    const auto plain = times.find("plain/" + c.name);
    const auto one = times.find("fast/" + c.name + "/threads:1");
    std::map<std::string, double> ratio;
    if (plain != times.end() && one != times.end()) ratio[c.name] = plain->second / one->second;
    std::printf(" %9s %9s\n", cell(ratio, c.name, "%.1fx").c_str(),
                cell(paired_ratios(), c.name, "%.1fx").c_str());
  }
  std::remove(result_path().c_str());
  benchmark::Shutdown();
  return 0;
}
