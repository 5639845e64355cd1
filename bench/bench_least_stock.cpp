// The least-stock mode against the default plan over generated job families. For each
// family it prints the total stock of both modes, the LP lower bound rounded up, the
// saving, how many jobs reach the rounded bound, and the time per call of the mode
// (which includes the default search it takes as a candidate). Then Google Benchmark
// times one call per family.
//
//   bench_least_stock                  the table and the timings
//   bench_least_stock --table-only     the table alone
//   bench_least_stock --family=triples only the families whose name holds the text
//   bench_least_stock --per-job        also one line per job (on stderr)
//   bench_least_stock --rack           the plans from the rack alone: for each rack family
//                                      the jobs whose plan the independent checker
//                                      passes, those cut completely where a complete plan
//                                      is known, the bought length against the LP's
//                                      rounded up, and the time per call
#include "least_stock.h"
#include "ls_jobs.h"
#include "rack.h"
#include "rack_jobs.h"
#include "optimiser.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kestor::ls::jobs::CalcJob;
namespace jobs = kestor::ls::jobs;

struct Family {
  std::string name;
  std::vector<CalcJob> jobs;
};

std::vector<Family> families() {
  std::vector<Family> all;
  auto add = [&](std::string name, int count, auto make) {
    Family f{std::move(name), {}};
    for (int k = 0; k < count; ++k) f.jobs.push_back(make(static_cast<unsigned>(k + 1)));
    all.push_back(std::move(f));
  };
  for (int items : {120, 250, 500}) {
    add("uniform " + std::to_string(items), 20, [=](unsigned s) { return jobs::uniform(items, s); });
  }
  for (int items : {60, 120, 249, 501}) {
    add("triples " + std::to_string(items), 20, [=](unsigned s) { return jobs::triples(items, s); });
  }
  struct Stock {
    const char* name;
    std::vector<float> bars;
    float cut;
  };
  const Stock stocks[] = {{"6 m", {6000}, 3},
                          {"12 m", {12000}, 3},
                          {"6 + 12 m", {6000, 12000}, 3},
                          {"four lengths", {3000, 6000, 9000, 12000}, 3},
                          {"timber 3.6-6 m", {3600, 4200, 4800, 6000}, 4}};
  for (const Stock& st : stocks) {
    for (int lengths : {10, 30, 60}) {
      add(std::string("real ") + st.name + " n=" + std::to_string(lengths), 20,
          [=](unsigned s) { return jobs::realistic(st.bars, lengths, 1000 * lengths + s, st.cut); });
    }
  }
  add("real 6 + 12 m n=100", 10,
      [](unsigned s) { return jobs::realistic({6000, 12000}, 100, 100000 + s); });
  add("short parts 12 m", 20, [](unsigned s) { return jobs::short_parts(s); });
  add("limits n=100 q<=32767 6+12 m", 5,
      [](unsigned s) { return jobs::at_limits({6000, 12000}, s); });
  return all;
}

struct Run {
  kestor::ls::CallReport report;
  double seconds;
};

// The default search alone, for comparison.
double default_seconds(const CalcJob& job, const std::string& file) {
  std::vector<int16_t> qty = job.qty;
  const auto start = std::chrono::steady_clock::now();
  kestor::opt::search_plans(file.c_str(), job.bar, job.last_bar, job.cut, job.n(),
                            job.len.data(), qty.data());
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

Run run(const CalcJob& job, const std::string& file) {
  std::vector<int16_t> qty = job.qty;
  const auto start = std::chrono::steady_clock::now();
  const kestor::ls::CallReport report = kestor::ls::least_stock_calc(
      file.c_str(), job.bar, job.last_bar, job.cut, job.n(), job.len.data(), qty.data());
  const auto end = std::chrono::steady_clock::now();
  return {report, std::chrono::duration<double>(end - start).count()};
}

// A scratch folder of this process for the result file (the library replaces the file
// through a temporary one beside it), removed when the program ends.
struct ScratchFolder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kestor_bench_ls_" + std::to_string(getpid()));
  ScratchFolder() { std::filesystem::create_directories(dir); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string file() const { return (dir / "tmp.out").string(); }
};

void print_table(const std::vector<Family>& all, const std::string& file, bool per_job) {
  std::printf("| family | jobs | default | least stock | bound | saving | bars saved | "
              "at bound | above, proven least | over by 1+ bar | median s | max s | default median s |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Family& f : all) {
    double def = 0, ls = 0, bound = 0, bars_saved = 0;
    int at_bound = 0, proven = 0, over = 0;
    std::vector<double> times, default_times;
    for (const CalcJob& job : f.jobs) {
      default_times.push_back(default_seconds(job, file));
      const Run r = run(job, file);
      const double longest = job.bar[job.last_bar];
      def += r.report.default_stock;
      ls += r.report.stock;
      bound += r.report.rounded_bound;
      bars_saved += (r.report.default_stock - r.report.stock) / longest;
      const double tol = 1e-6 * std::max(1.0, r.report.rounded_bound);
      if (r.report.stock <= r.report.rounded_bound + tol) {
        ++at_bound;
      } else if (r.report.proven_least) {
        ++proven;
      }
      if (r.report.stock > r.report.rounded_bound + longest + tol) ++over;
      times.push_back(r.seconds);
      if (per_job) {
        std::fprintf(stderr, "%s job %zu: stock %.0f bound %.0f default %.0f%s %.3f s\n",
                     f.name.c_str(), times.size(), r.report.stock, r.report.rounded_bound,
                     r.report.default_stock,
                     r.report.stock <= r.report.rounded_bound + tol ? "" : " ABOVE", r.seconds);
      }
    }
    std::sort(times.begin(), times.end());
    std::sort(default_times.begin(), default_times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "| %s | %zu | %.0f | %.0f | %.0f | %.2f %% | %.1f | %d | %d | %d | %.3f | %.3f | %.3f |\n",
        f.name.c_str(), f.jobs.size(), def, ls, bound, 100.0 * (def - ls) / def, bars_saved,
        at_bound, proven, over, median, times.back(), default_times[default_times.size() / 2]);
    std::fflush(stdout);
  }
}

// Rack families: racks of offcuts with one or two lengths to buy; racks alone that were
// cut into the parts themselves (a complete plan is known to exist); racks too small.
struct RackFamily {
  std::string name;
  bool complete_known;
  std::vector<kestor::ls::testing::RackCall> calls;
};

std::vector<RackFamily> rack_families() {
  std::vector<RackFamily> all;
  auto add = [&](std::string name, bool known, int count, auto make) {
    RackFamily f{std::move(name), known, {}};
    for (int k = 0; k < count; ++k) f.calls.push_back(make(static_cast<unsigned>(k + 1)));
    all.push_back(std::move(f));
  };
  add("offcuts 5, buy 6 m, n=30", true, 20, [](unsigned s) { return jobs::offcut_rack(s, 5, 1, 30); });
  add("offcuts 15, buy 6 + 12 m, n=60", true, 20,
      [](unsigned s) { return jobs::offcut_rack(100 + s, 15, 2, 60); });
  add("offcuts 30, buy 6 m, n=100", true, 20,
      [](unsigned s) { return jobs::offcut_rack(200 + s, 30, 1, 100); });
  add("offcuts 30, buy 6 + 12 m, n=100", true, 20,
      [](unsigned s) { return jobs::offcut_rack(300 + s, 30, 2, 100); });
  add("rack alone, cut from it, 10 lengths", true, 20,
      [](unsigned s) { return jobs::cut_rack(400 + s, 10, 30); });
  add("rack alone, cut from it, 30 lengths", true, 20,
      [](unsigned s) { return jobs::cut_rack(500 + s, 30, 100); });
  add("rack too small, 10 lengths, n=30", false, 20,
      [](unsigned s) { return jobs::small_rack(600 + s, 10, 30, 0.6); });
  add("rack too small, 30 lengths, n=100", false, 20,
      [](unsigned s) { return jobs::small_rack(700 + s, 30, 100, 0.8); });
  return all;
}

kestor::ls::RackJob rack_job(const kestor::ls::testing::RackCall& call) {
  kestor::ls::RackJob job;
  job.stock = call.stock;
  job.on_hand.assign(call.on_hand.begin(), call.on_hand.end());
  job.min_offcut = call.min_offcut;
  job.cut = call.cut;
  job.len.assign(call.len.begin() + 1, call.len.end());
  job.qty.assign(call.qty.begin() + 1, call.qty.end());
  return job;
}

std::string read_all(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  std::string bytes;
  if (f == nullptr) return bytes;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, got);
  std::fclose(f);
  return bytes;
}

void print_rack_table(const std::string& only, const std::string& file, bool per_job) {
  std::printf("| rack family | jobs | valid | complete | pieces not cut | with a length bought | "
              "bought at LP rounded up | bought | LP bought rounded up | median s | max s |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const RackFamily& f : rack_families()) {
    if (f.name.find(only) == std::string::npos) continue;
    int valid = 0, complete = 0, buying = 0, at_bound = 0;
    long not_cut = 0;
    double bought = 0, bound = 0;
    std::vector<double> times;
    for (const auto& call : f.calls) {
      const kestor::ls::RackJob job = rack_job(call);
      const auto start = std::chrono::steady_clock::now();
      const kestor::ls::RackSolution solution = kestor::ls::solve_rack(job);
      const bool wrote = kestor::ls::write_rack_file(file.c_str(), job, solution.plan);
      const auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double>(end - start).count());
      const kestor::ls::testing::RackCheck check =
          wrote ? kestor::ls::testing::check_rack_file(call, read_all(file))
                : kestor::ls::testing::RackCheck{};
      valid += check.ok ? 1 : 0;
      complete += check.ok && check.not_cut == 0 ? 1 : 0;
      not_cut += check.not_cut;
      std::vector<float> buy;
      for (size_t s = 0; s < job.stock.size(); ++s) {
        if (job.on_hand[s] == kestor::ls::RackJob::kBought) buy.push_back(job.stock[s]);
      }
      double rounded = 0;
      if (!buy.empty()) {
        std::sort(buy.begin(), buy.end());
        rounded = solution.lp_bought > 1e-6 ? kestor::ls::round_up_to_stock(buy, solution.lp_bought) : 0.0;
        ++buying;
        if (check.bought <= rounded + 1e-6 * std::max(1.0, rounded)) ++at_bound;
      }
      bought += check.bought;
      bound += rounded;
      if (per_job) {
        std::fprintf(stderr, "%s job %zu: %s not cut %ld bought %.0f LP rounded up %.0f waste %.0f %.3f s%s\n",
                     f.name.c_str(), times.size(), check.ok ? "valid" : check.message.c_str(),
                     check.not_cut, check.bought, rounded, check.waste, times.back(),
                     f.complete_known && check.not_cut > 0 ? " INCOMPLETE" : "");
      }
    }
    std::sort(times.begin(), times.end());
    std::printf("| %s | %zu | %d | %s | %ld | %d | %d | %.0f | %.0f | %.3f | %.3f |\n", f.name.c_str(),
                f.calls.size(), valid,
                f.complete_known ? std::to_string(complete).c_str() : "(none known)", not_cut,
                buying, at_bound, bought, bound, times[times.size() / 2], times.back());
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Family> all = families();
  const ScratchFolder scratch;
  const std::string file = scratch.file();
  bool table_only = false;
  bool per_job = false;
  std::string only;
  for (int a = 1; a < argc; ++a) {
    table_only = table_only || std::strcmp(argv[a], "--table-only") == 0;
    per_job = per_job || std::strcmp(argv[a], "--per-job") == 0;
    if (std::strncmp(argv[a], "--family=", 9) == 0) only = argv[a] + 9;
  }
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--rack") == 0) {
      print_rack_table(only, file, per_job);
      return 0;
    }
  }
  std::vector<Family> chosen;
  for (const Family& f : all) {
    if (f.name.find(only) != std::string::npos) chosen.push_back(f);
  }
  print_table(chosen, file, per_job);
  if (table_only) return 0;
  for (const Family& f : chosen) {
    const CalcJob job = f.jobs.front();
    benchmark::RegisterBenchmark(("least_stock/" + f.name).c_str(), [job, file](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(run(job, file).report.stock);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
