// Times the library's search on inputs where it once took from many seconds to many
// minutes: the files of tests/reference/slow/ and the falling-ratio family (100 lengths
// that fall by a nearly constant ratio on a grid, see falling_ratio_input), one _calc per
// run. At the end it prints the time of each input file and the median and the largest
// time over the family.
//
//   build/default/bin/bench_slow_inputs                              everything
//   build/default/bin/bench_slow_inputs --benchmark_filter=file/     the input files only
//   build/default/bin/bench_slow_inputs --benchmark_filter=falling/  the family only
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
using kestor::bench::run_fast;
using kestor::reference::CalcInput;

constexpr int kFamilySeeds = 40;

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type != Run::RT_Aggregate)
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& times() const { return times_; }

 private:
  std::map<std::string, double> times_;
};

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
    benchmark::RegisterBenchmark(("file/" + name).c_str(), run_fast, input)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  for (int seed = 1; seed <= kFamilySeeds; ++seed) {
    char name[32];
    std::snprintf(name, sizeof name, "falling/%02d", seed);
    benchmark::RegisterBenchmark(name, run_fast,
                                 kestor::reference::falling_ratio_input(static_cast<uint64_t>(seed), 100))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<double> family;
  std::printf("\n%-28s %12s\n", "input", "ms");
  for (const auto& [name, time] : reporter.times()) {
    if (name.rfind("falling/", 0) == 0) {
      family.push_back(time);
    } else {
      std::printf("%-28s %12.1f\n", name.c_str(), time);
    }
  }
  if (!family.empty()) {
    std::sort(family.begin(), family.end());
    std::printf("%-28s %12.1f\n", "falling ratios, median", family[family.size() / 2]);
    std::printf("%-28s %12.1f\n", "falling ratios, largest", family.back());
  }
  std::remove(result_path().c_str());
  benchmark::Shutdown();
  return 0;
}
