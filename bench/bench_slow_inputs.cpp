// Times the library's search on inputs where it once took from many seconds to many
// minutes: the files of tests/reference/slow/ and the falling-ratio family (100 lengths
// that fall by a nearly constant ratio on a grid, see falling_ratio_input), one _calc per
// run, with the plan builds on 1, 2, 4 and 8 threads and on all cores
// (<input>/threads:<count>), and how long each call took to write its first plan
// (first_plan_ms). At the end it prints each input file's times and the family's median
// and largest time, per thread count. On one thread the whole set takes more than an hour
// (seed100905 alone several minutes, falling/06 more than five): pick with a filter.
//
//   build/default/bin/bench_slow_inputs                              everything
//   build/default/bin/bench_slow_inputs --benchmark_filter=file/     the input files only
//   build/default/bin/bench_slow_inputs --benchmark_filter=falling/  the family only
//   build/default/bin/bench_slow_inputs --benchmark_filter='threads:(1|all)/'  1 and all
#include "input_families.h"
#include "library_calc.h"
#include "input_file.h"
#include "kestor_2.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef KESTOR_SLOW_INPUTS_DIR
#error "KESTOR_SLOW_INPUTS_DIR must name the folder of the slow inputs"
#endif

namespace {

using kestor::bench::result_path;
using kestor::bench::run_fast_first_plan;
using kestor::bench::thread_counts;
using kestor::bench::threads_name;
using kestor::reference::CalcInput;

constexpr int kFamilySeeds = 40;

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      const auto first = run.counters.find("first_plan_ms");
      if (first != run.counters.end()) firsts_[run.run_name.function_name] = first->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& times() const { return times_; }
  const std::map<std::string, double>& firsts() const { return firsts_; }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> firsts_;
};

void register_input(const std::string& name, const CalcInput& input) {
  for (const int threads : thread_counts()) {
    benchmark::RegisterBenchmark((name + "/threads:" + threads_name(threads)).c_str(),
                                 [input, threads](benchmark::State& state) {
                                   run_fast_first_plan(state, input, threads);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(KESTOR_SLOW_INPUTS_DIR))
    if (entry.path().extension() == ".json") files.push_back(entry.path().stem().string());
  std::sort(files.begin(), files.end());
  for (const std::string& name : files) {
    CalcInput input;
    std::string error;
    if (!kestor::reference::read_input_file(
            std::string(KESTOR_SLOW_INPUTS_DIR) + "/" + name + ".json", input, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    register_input("file/" + name, input);
  }
  for (int seed = 1; seed <= kFamilySeeds; ++seed) {
    char name[32];
    std::snprintf(name, sizeof name, "falling/%02d", seed);
    register_input(name, kestor::reference::falling_ratio_input(static_cast<uint64_t>(seed), 100));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Per input (the name without its thread count) and thread count: time, first plan.
  std::map<std::string, std::map<std::string, std::pair<double, double>>> by_input;
  for (const auto& [name, time] : reporter.times()) {
    const size_t cut = name.rfind("/threads:");
    if (cut == std::string::npos) continue;
    const auto first = reporter.firsts().find(name);
    by_input[name.substr(0, cut)][name.substr(cut + 9)] = {
        time, first != reporter.firsts().end() ? first->second : -1};
  }
  std::printf("\n%-24s", "input (ms; threads)");
  for (const int threads : thread_counts()) std::printf(" %18s", threads_name(threads).c_str());
  std::printf("\n%-24s", "");
  for (size_t i = 0; i < thread_counts().size(); ++i) std::printf(" %18s", "time / first plan");
  std::printf("\n");
  std::map<std::string, std::vector<double>> family;  // by thread count
  for (const auto& [input, runs] : by_input) {
    const bool in_family = input.rfind("falling/", 0) == 0;
    std::printf("%-24s", input.c_str());
    for (const int threads : thread_counts()) {
      const auto run = runs.find(threads_name(threads));
      char text[48] = "-";
      if (run != runs.end()) {
        std::snprintf(text, sizeof text, "%.1f / %.1f", run->second.first, run->second.second);
        if (in_family) family[threads_name(threads)].push_back(run->second.first);
      }
      std::printf(" %18s", text);
    }
    std::printf("\n");
  }
  if (!family.empty()) {
    for (const char* what : {"median", "largest"}) {
      std::printf("%-24s", (std::string("falling ratios, ") + what).c_str());
      for (const int threads : thread_counts()) {
        auto times = family[threads_name(threads)];
        char text[48] = "-";
        if (!times.empty()) {
          std::sort(times.begin(), times.end());
          std::snprintf(text, sizeof text, "%.1f",
                        what[0] == 'm' ? times[times.size() / 2] : times.back());
        }
        std::printf(" %18s", text);
      }
      std::printf("\n");
    }
  }
  std::remove(result_path().c_str());
  benchmark::Shutdown();
  return 0;
}
