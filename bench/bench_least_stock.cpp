// The least-stock mode against the default plan over generated job families. For each
// family it prints the total stock of both modes, the LP lower bound rounded up, the
// saving, how many jobs reach the rounded bound, how many plans pass the independent
// checker (fit in real numbers, every part cut its quantity; "-" where lengths print
// alike, so that a file cannot tell them apart), and the time per call of the mode
// (which includes the default search it takes as a candidate, within its levels). Then
// Google Benchmark times one call per family.
//
// With --literature=FILE it runs the jobs of a sample of the standard bin-packing and
// cutting-stock sets instead (JSON: name, set, bars, cut, parts, opt) and prints per set
// the jobs, how many reach the proven optimum, the worst gap in bars, and the median and
// slowest time per call.
//
//   bench_least_stock                  the table and the timings
//   bench_least_stock --table-only     the table alone
//   bench_least_stock --family=triples only the families whose name holds the text
//   bench_least_stock --per-job        also one line per job (on stderr)
//   bench_least_stock --rack           the plans from the rack alone: for each rack family
//                                      the jobs whose plan the independent checker
//                                      passes, those cut completely where a complete plan
//                                      is known, the bought length against a proven
//                                      lower bound rounded up, and the time per call
//   bench_least_stock --rack --job=14  job 14 of each rack family only
//   bench_least_stock --literature=../shared/literature-sample/jobs.json
#include "input_families.h"
#include "input_file.h"
#include "least_stock.h"
#include "ls_jobs.h"
#include "rack.h"
#include "rack_jobs.h"
#include "optimiser.h"
#include "plan_checker.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kestor::ls::jobs::CalcJob;
namespace jobs = kestor::ls::jobs;

struct Family {
  std::string name;
  std::vector<CalcJob> jobs;
  bool time_default = true;  // also time the whole default search (some take minutes)
};

// A job of the search's input form in the mode's.
CalcJob from_input(const kestor::reference::CalcInput& in) {
  CalcJob job;
  for (int b = 0; b <= in.last_bar; ++b) job.bar[b] = in.bars[b];
  job.last_bar = in.last_bar;
  job.cut = in.cut_width;
  for (int i = 1; i <= in.n; ++i) {
    job.len.push_back(in.len[i]);
    job.qty.push_back(in.qty[i]);
  }
  return job;
}

// Many short pieces on long bars: one to eight lengths from 1 to 60 (whole, halves or
// tenths), 1000 to 32767 pieces of each, bars of 100000 to 1000000, cut width 0 to 3.
CalcJob many_short_pieces(unsigned seed) {
  std::mt19937 rng(seed);
  const float bars[] = {100000.0f, 250000.0f, 999999.9f, 1000000.0f};
  const float cuts[] = {0.0f, 0.5f, 1.0f, 3.0f};
  const float bar = bars[std::uniform_int_distribution<int>(0, 3)(rng)];
  const float cut = cuts[std::uniform_int_distribution<int>(0, 3)(rng)];
  const int grid = std::uniform_int_distribution<int>(0, 2)(rng);
  const int lengths = std::uniform_int_distribution<int>(1, 8)(rng);
  std::map<float, long, std::greater<float>> pieces;
  while (static_cast<int>(pieces.size()) < lengths) {
    const int tenths = std::uniform_int_distribution<int>(10, 600)(rng);
    const float len = grid == 0   ? static_cast<float>(tenths / 10)
                      : grid == 1 ? static_cast<float>(tenths / 5) * 0.5f
                                  : static_cast<float>(tenths) / 10.0f;
    pieces.emplace(len, std::uniform_int_distribution<long>(1000, 32767)(rng));
  }
  return jobs::from_lengths({bar}, cut, pieces);
}

// Fifty lengths each one float step below the one before, on two bars around eight and
// nine times the first length, cut width 0, quantities 1 to 3.
CalcJob float_steps(unsigned seed) {
  std::mt19937 rng(seed);
  const float starts[] = {0.3f, 1.7f, 123.4f, 5000.0f};
  float len = starts[seed % 4];
  const double scale = static_cast<double>(len) / 0.3;
  CalcJob job;
  job.bar[0] = static_cast<float>(2.4005 * scale);
  job.bar[1] = static_cast<float>(2.7 * scale);
  job.last_bar = 1;
  for (int i = 0; i < 50; ++i) {
    job.len.push_back(len);
    job.qty.push_back(static_cast<int16_t>(std::uniform_int_distribution<int>(1, 3)(rng)));
    len = std::nextafter(len, 0.0f);
  }
  return job;
}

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
  add("many short pieces on long bars", 20, many_short_pieces);
  add("falling ratio n=100", 40, [](unsigned s) {
    return from_input(kestor::reference::falling_ratio_input(s, 100));
  });
  all.back().time_default = false;
  add("lengths a float step apart", 8, float_steps);
  Family slow{"slow inputs", {}, false};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(KESTOR_SLOW_INPUTS_DIR)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& path : files) {
    kestor::reference::CalcInput in;
    std::string error;
    if (kestor::reference::read_input_file(path, in, error)) slow.jobs.push_back(from_input(in));
  }
  all.push_back(std::move(slow));
  return all;
}

// The figures least_stock_calc reports for one job, with the wall time of that call.
struct Run {
  kestor::ls::CallReport report;
  double seconds;
};

// The default search alone, for comparison.
double default_seconds(const CalcJob& job, const std::string& file) {
  // The search takes the quantities through a non-const pointer, so it works on a copy and the job
  // stays as it was for the run that follows. The copy is made before the clock starts.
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
  // The process id keeps two benchmarks running at once from writing to the same file.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kestor_bench_ls_" + std::to_string(getpid()));
  ScratchFolder() { std::filesystem::create_directories(dir); }
  ~ScratchFolder() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string file() const { return (dir / "tmp.out").string(); }
};

// Every printed length of a job names one part and one bar, so a file tells them apart.
bool printed_apart(const CalcJob& job) {
  std::set<std::string> parts, bars;
  for (int i = 1; i <= job.n(); ++i) parts.insert(kestor::ls::testing::format_g(job.len[i]));
  for (int b = 0; b <= job.last_bar; ++b) bars.insert(kestor::ls::testing::format_g(job.bar[b]));
  return static_cast<int>(parts.size()) == job.n() &&
         static_cast<int>(bars.size()) == job.last_bar + 1;
}

// The result file as the independent checker finds it: "" when it passes, "-" when the
// job's lengths print alike.
std::string checked(const CalcJob& job, const std::string& file, const kestor::ls::CallReport& r) {
  if (!printed_apart(job)) return "-";
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  using kestor::ls::testing::Residues;
  return kestor::ls::testing::check_plan(text.str(), job,
                                         r.least_stock_plan ? Residues::exact
                                                            : Residues::as_kestor_2_works_them_out)
      .error;
}

void print_table(const std::vector<Family>& all, const std::string& file, bool per_job) {
  std::printf("| family | jobs | default | least stock | bound | saving | bars saved | "
              "at bound | above, proven least | over by 1+ bar | fit | median s | max s | default median s |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Family& f : all) {
    double def = 0, ls = 0, bound = 0, bars_saved = 0;
    int at_bound = 0, proven = 0, over = 0, fit = 0, unchecked = 0;
    std::vector<double> times, default_times;
    for (const CalcJob& job : f.jobs) {
      if (f.time_default) default_times.push_back(default_seconds(job, file));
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
      const std::string check = checked(job, file, r.report);
      if (check == "-") {
        ++unchecked;
      } else if (check.empty()) {
        ++fit;
      }
      if (per_job && !check.empty() && check != "-") {
        std::fprintf(stderr, "%s job %zu: %s\n", f.name.c_str(), times.size(), check.c_str());
      }
      if (per_job) {
        std::fprintf(stderr, "%s job %zu: stock %.0f bound %.0f default %.0f%s %.3f s\n",
                     f.name.c_str(), times.size(), r.report.stock, r.report.rounded_bound,
                     r.report.default_stock,
                     r.report.stock <= r.report.rounded_bound + tol ? "" : " ABOVE", r.seconds);
      }
    }
    std::sort(times.begin(), times.end());
    std::sort(default_times.begin(), default_times.end());
    char default_median[32] = "-";
    if (!default_times.empty()) {
      std::snprintf(default_median, sizeof default_median, "%.3f",
                    default_times[default_times.size() / 2]);
    }
    const double median = times[times.size() / 2];
    const std::string fit_text =
        unchecked == static_cast<int>(f.jobs.size()) ? "-" : std::to_string(fit);
    std::printf(
        "| %s | %zu | %.0f | %.0f | %.0f | %.2f %% | %.1f | %d | %d | %d | %s | %.3f | %.3f | %s |\n",
        f.name.c_str(), f.jobs.size(), def, ls, bound, 100.0 * (def - ls) / def, bars_saved,
        at_bound, proven, over, fit_text.c_str(), median, times.back(), default_median);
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
  // The same jobs off every grid: parts 0.3 mm longer, and every length in metres.
  add("offcuts 30, buy 6 + 12 m, n=100, parts +0.3", true, 20,
      [](unsigned s) { return jobs::parts_plus(jobs::offcut_rack(300 + s, 30, 2, 100), 0.3f); });
  add("offcuts 30, buy 6 + 12 m, n=100, in m", true, 20,
      [](unsigned s) { return jobs::in_metres(jobs::offcut_rack(300 + s, 30, 2, 100)); });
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

std::string read_all(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  std::string bytes;
  if (f == nullptr) return bytes;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, got);
  std::fclose(f);
  return bytes;
}

void print_rack_table(const std::string& only, const std::string& file, bool per_job,
                      size_t only_job) {
  std::printf("| rack family | jobs | valid | complete | pieces not cut | with a length bought | "
              "bought at bound rounded up | bought | bound rounded up | LP converged | median s | max s |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const RackFamily& f : rack_families()) {
    if (f.name.find(only) == std::string::npos) continue;
    int valid = 0, complete = 0, buying = 0, at_bound = 0, converged = 0;
    long not_cut = 0;
    double bought = 0, bound = 0;
    std::vector<double> times;
    size_t number = 0;
    for (const auto& call : f.calls) {
      if (only_job > 0 && ++number != only_job) continue;
      const kestor::ls::RackJob job = kestor::ls::jobs::job_of(call);
      const auto start = std::chrono::steady_clock::now();
      const kestor::ls::RackSolution solution = kestor::ls::solve_rack(job);
      const bool wrote = kestor::ls::write_rack_file(file.c_str(), job, solution.plan);
      const auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double>(end - start).count());
      const kestor::ls::testing::RackCheck check =
          wrote ? kestor::ls::testing::check_rack_file(call, read_all(file))
                : kestor::ls::testing::RackCheck{};
      valid += check.ok ? 1 : 0;
      converged += solution.converged ? 1 : 0;
      complete += check.ok && check.not_cut == 0 ? 1 : 0;
      not_cut += check.not_cut;
      std::vector<float> buy;
      for (size_t s = 0; s < job.stock.size(); ++s) {
        if (job.on_hand[s] == kestor::ls::RackJob::kBought) buy.push_back(job.stock[s]);
      }
      double rounded = 0;
      if (!buy.empty()) {
        std::sort(buy.begin(), buy.end());
        rounded = solution.bought_bound > 1e-6 ? kestor::ls::round_up_to_stock(buy, solution.bought_bound) : 0.0;
        ++buying;
        if (check.bought <= rounded + 1e-6 * std::max(1.0, rounded)) ++at_bound;
      }
      bought += check.bought;
      bound += rounded;
      if (per_job) {
        // A hash of the result file's bytes, to compare plans between builds.
        unsigned long long hash = 1469598103934665603ULL;
        for (unsigned char byte : read_all(file)) hash = (hash ^ byte) * 1099511628211ULL;
        std::fprintf(stderr, "%s job %zu: %s not cut %ld bought %.0f bound rounded up %.0f waste %.0f plan %016llx %.3f s%s\n",
                     f.name.c_str(), only_job > 0 ? only_job : times.size(), check.ok ? "valid" : check.message.c_str(),
                     check.not_cut, check.bought, rounded, check.waste, hash, times.back(),
                     f.complete_known && check.not_cut > 0 ? " INCOMPLETE" : "");
      }
    }
    std::sort(times.begin(), times.end());
    std::printf("| %s | %zu | %d | %s | %ld | %d | %d | %.0f | %.0f | %d | %.3f | %.3f |\n",
                f.name.c_str(), times.size(), valid,
                f.complete_known ? std::to_string(complete).c_str() : "(none known)", not_cut,
                buying, at_bound, bought, bound, converged, times[times.size() / 2], times.back());
    std::fflush(stdout);
  }
}

// A job of the literature sample with its set and proven optimum (bars).
struct LiteratureJob {
  std::string name, set;
  CalcJob job;
  long optimum = 0;
};

// A reader for the sample's one shape of JSON: an array of objects whose values are
// strings, numbers, and arrays of numbers or of arrays of numbers.
class SampleReader {
 public:
  explicit SampleReader(std::string text) : text_(std::move(text)) {}

  bool read(std::vector<LiteratureJob>& out) {
    if (!take('[')) return false;
    while (take('{')) {
      LiteratureJob job;
      std::vector<float> bars;
      std::vector<std::pair<float, long>> parts;
      double cut = 0.0;
      do {
        std::string key;
        if (!string(key) || !take(':')) return false;
        if (key == "name" || key == "set") {
          if (!string(key == "name" ? job.name : job.set)) return false;
        } else if (key == "bars") {
          std::vector<double> values;
          if (!numbers(values)) return false;
          for (double v : values) bars.push_back(static_cast<float>(v));
        } else if (key == "cut") {
          if (!number(cut)) return false;
        } else if (key == "opt") {
          double v = 0.0;
          if (!number(v)) return false;
          job.optimum = static_cast<long>(v);
        } else if (key == "parts") {
          if (!take('[')) return false;
          do {
            std::vector<double> pair;
            if (!numbers(pair) || pair.size() != 2) return false;
            parts.emplace_back(static_cast<float>(pair[0]), static_cast<long>(pair[1]));
          } while (take(','));
          if (!take(']')) return false;
        } else {
          return false;
        }
      } while (take(','));
      if (!take('}') || bars.empty()) return false;
      std::map<float, long, std::greater<float>> pieces(parts.begin(), parts.end());
      job.job = jobs::from_lengths(bars, static_cast<float>(cut), pieces);
      out.push_back(std::move(job));
      if (!take(',')) break;
    }
    return take(']');
  }

 private:
  std::string text_;
  size_t at_ = 0;

  void blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    const size_t end = text_.find('"', at_);
    if (end == std::string::npos) return false;
    out = text_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }
  bool number(double& out) {
    blanks();
    const char* begin = text_.c_str() + at_;
    char* end = nullptr;
    out = std::strtod(begin, &end);
    if (end == begin) return false;
    at_ += static_cast<size_t>(end - begin);
    return true;
  }
  bool numbers(std::vector<double>& out) {
    if (!take('[')) return false;
    do {
      double v = 0.0;
      if (!number(v)) return false;
      out.push_back(v);
    } while (take(','));
    return take(']');
  }
};

// Per set of the sample: jobs, at the proven optimum, the worst gap in bars, the median
// and slowest time per call, and every job's plan through the checker.
int run_literature(const std::string& path, const std::string& file, bool per_job) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<LiteratureJob> all;
  if (!in || !SampleReader(text.str()).read(all)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  struct Set {
    int jobs = 0, at_optimum = 0, fit = 0;
    long worst_gap = 0;
    std::vector<double> times;
  };
  std::map<std::string, Set> sets;
  std::vector<std::string> order;
  for (const LiteratureJob& j : all) {
    if (sets.find(j.set) == sets.end()) order.push_back(j.set);
    Set& set = sets[j.set];
    const Run r = run(j.job, file);
    const long bars = std::lround(r.report.stock / static_cast<double>(j.job.bar[j.job.last_bar]));
    ++set.jobs;
    if (bars == j.optimum) ++set.at_optimum;
    set.worst_gap = std::max(set.worst_gap, bars - j.optimum);
    set.times.push_back(r.seconds);
    const std::string check = checked(j.job, file, r.report);
    if (check.empty() || check == "-") ++set.fit;
    if (per_job && (bars != j.optimum || !check.empty())) {
      std::fprintf(stderr, "%s: %ld bars, optimum %ld, %.3f s %s\n", j.name.c_str(), bars,
                   j.optimum, r.seconds, check.c_str());
    }
  }
  std::printf("| set | jobs | at optimum | worst gap (bars) | plans that fit | median s | slowest s |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const std::string& name : order) {
    Set& set = sets[name];
    std::sort(set.times.begin(), set.times.end());
    std::printf("| %s | %d | %d | %ld | %d | %.3f | %.3f |\n", name.c_str(), set.jobs,
                set.at_optimum, set.worst_gap, set.fit, set.times[set.times.size() / 2],
                set.times.back());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Family> all = families();
  const ScratchFolder scratch;
  const std::string file = scratch.file();
  bool table_only = false;
  bool per_job = false;
  std::string only, literature;
  size_t only_job = 0;
  for (int a = 1; a < argc; ++a) {
    if (std::strncmp(argv[a], "--job=", 6) == 0) only_job = std::strtoul(argv[a] + 6, nullptr, 10);
    table_only = table_only || std::strcmp(argv[a], "--table-only") == 0;
    per_job = per_job || std::strcmp(argv[a], "--per-job") == 0;
    if (std::strncmp(argv[a], "--family=", 9) == 0) only = argv[a] + 9;
    if (std::strncmp(argv[a], "--literature=", 13) == 0) literature = argv[a] + 13;
  }
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--rack") == 0) {
      print_rack_table(only, file, per_job, only_job);
      return 0;
    }
  }
  if (!literature.empty()) return run_literature(literature, file, per_job);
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
