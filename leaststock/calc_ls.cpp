// One call of the least-stock mode: kestor_2's search within a count of levels, writing
// its plans to the result file as kestor_2 does, and beside it the mode's own plan, which
// replaces it when it uses less stock, when kestor_2's plan does not fit in real numbers
// or when kestor_2 wrote none (so the file is kestor_2's byte for byte where that plan
// fits and the mode saves no stock).
#include "least_stock.h"
#include "optimiser.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace kestor::ls {

namespace {

// The job of the tables, or false when they break what the mode relies on (then
// kestor_2's plan stands as it is): finite positive lengths, strictly descending; bar
// lengths finite, positive and ascending; every piece takes a positive length; every
// part to cut fits the longest bar.
bool make_job(const float* bar_table, int16_t last_bar_index, float cut, int16_t n,
              const float* part_len, const int16_t* part_qty, Job& job) {
  if (!std::isfinite(cut)) return false;
  job.cut = cut;
  job.bar.assign(bar_table, bar_table + last_bar_index + 1);
  for (int b = 0; b <= last_bar_index; ++b) {
    if (!std::isfinite(job.bar[b]) || !(job.bar[b] > 0.0f)) return false;
    if (b > 0 && job.bar[b] < job.bar[b - 1]) return false;
  }
  job.len.clear();
  job.qty.clear();
  for (int i = 1; i <= n; ++i) {
    const float len = part_len[i];
    if (!std::isfinite(len) || !(len > 0.0f)) return false;
    if (i > 1 && !(len < part_len[i - 1])) return false;
    if (!(static_cast<double>(len) + static_cast<double>(cut) > 0.0)) return false;
    const long qty = part_qty[i] < 0 ? 0 : part_qty[i];
    if (qty > 0 && !(len <= job.bar.back())) return false;
    job.len.push_back(len);
    job.qty.push_back(qty);
  }
  return true;
}

}  // namespace

namespace {

// Whether every pattern of kestor_2's plan fits in real numbers (its pieces are part
// indices 1 to n of the job's tables).
bool fits_in_real_numbers(const Job& job, const std::vector<opt::cut_pattern>& patterns) {
  std::vector<int> count(job.len.size());
  for (const opt::cut_pattern& record : patterns) {
    std::fill(count.begin(), count.end(), 0);
    const int pieces = opt::piece_count(record);
    for (int k = 0; k < pieces; ++k) {
      const int part = record.word[opt::FIRST_PIECE_WORD + k];
      if (part < 1 || part > static_cast<int>(job.len.size())) return false;
      ++count[static_cast<size_t>(part - 1)];
    }
    const int bar = record.word[opt::BAR_WORD];
    if (bar < 0 || bar >= static_cast<int>(job.bar.size())) return false;
    float residue = 0.0f;
    if (!place_pattern(job, bar, count, residue)) return false;
  }
  return true;
}

}  // namespace

CallReport least_stock_calc(const char* result_file, const float* bar_table,
                            int16_t last_bar_index, float cut, int16_t n,
                            const float* part_len, int16_t* part_qty, const Limits& limits) {
  CallReport report;
  if (n < 0 || n > opt::MAX_PARTS || last_bar_index < 0 || last_bar_index >= opt::BAR_SLOTS) {
    return report;
  }
  if (result_file == nullptr || bar_table == nullptr || part_len == nullptr ||
      part_qty == nullptr) {
    return report;
  }
  // kestor_2's plans go straight into the result file, each replacing it whole, so that
  // a run stopped at any moment leaves the best plan found so far; the search says which
  // plan it left there. It runs within a number of levels, so the mode never waits for
  // the long tail some inputs give it; a plan it finds within them is a candidate.
  Job job;
  const bool job_taken = make_job(bar_table, last_bar_index, cut, n, part_len, part_qty, job);
  const auto default_search = [&] {
    return opt::search_plans(result_file, bar_table, last_bar_index, cut, n, part_len,
                             part_qty, static_cast<uint64_t>(limits.default_search_levels));
  };
  // The mode's own solve runs beside it: neither depends on the other or on how long the
  // other takes, and the plans are compared once both are done, so the file is the same
  // as one after the other would leave it (the search writes part_qty[0] alone, which the
  // solve does not read).
  opt::WrittenPlan kestor_2_plan;
  Solution solution;
  if (job_taken) {
    std::thread beside;
    try {
      beside = std::thread([&] { kestor_2_plan = default_search(); });
    } catch (const std::system_error&) {
      kestor_2_plan = default_search();  // no thread to be had: one after the other
    }
    solution = solve_least_stock(job, limits);
    if (beside.joinable()) beside.join();
  } else {
    kestor_2_plan = default_search();
  }
  report.wrote = kestor_2_plan.written;
  report.default_complete = kestor_2_plan.complete;
  // Tables the mode cannot rely on: kestor_2's answer stands as it is.
  if (!job_taken) return report;
  // kestor_2's plan is kept only where it fits in real numbers.
  const bool default_stands =
      kestor_2_plan.written && fits_in_real_numbers(job, kestor_2_plan.patterns);
  report.default_fits = default_stands;
  if (kestor_2_plan.written) {
    for (int b = 0; b <= last_bar_index; ++b) {
      report.default_stock += static_cast<double>(bar_table[b]) *
                              static_cast<double>(kestor_2_plan.bars_used[b]);
    }
  }
  report.stock = report.default_stock;

  report.lp_bound = solution.lp_bound;
  report.rounded_bound = solution.rounded_bound;
  const bool better = !default_stands || solution.stock < report.default_stock - opt::TOLERANCE;
  if (!solution.plan.empty() && better && write_plan_file(result_file, job, solution.plan)) {
    report.wrote = true;
    report.least_stock_plan = true;
    report.stock = solution.stock;
  }
  // Proven for the mode's plan; kestor_2's, when kept, has no less stock than it.
  report.proven_least = solution.proven_least && !solution.plan.empty() && report.wrote &&
                        report.stock <= solution.stock + opt::TOLERANCE;
  return report;
}

}  // namespace kestor::ls
