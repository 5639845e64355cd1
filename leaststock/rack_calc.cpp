// The rack run of the library's entry _calc_rack: the tables checked and turned into a rack job, the job
// solved and its plan written as the rack result file.
#include "kestor_ls.h"
#include "rack.h"
#include "table_limits.h"

#include <cmath>

namespace kestor::ls {

namespace {

// The job of the tables, or false when they break what the solve relies on: finite
// positive lengths, parts strictly descending, counts 1 to 32767 or -1, a finite
// MIN OFFCUT of at least 0, and every piece taking a positive length.
bool make_rack_job(int16_t stocks, const float* stock_len, const int16_t* on_hand,
                   float min_offcut, float cut, int16_t n, const float* part_len,
                   const int16_t* part_qty, RackJob& job) {
  if (!std::isfinite(cut) || !std::isfinite(min_offcut) || !(min_offcut >= 0.0f)) return false;
  job.cut = cut;
  job.min_offcut = min_offcut;
  for (int s = 0; s < stocks; ++s) {
    if (!std::isfinite(stock_len[s]) || !(stock_len[s] > 0.0f)) return false;
    if (on_hand[s] != RackJob::kBought && on_hand[s] < 1) return false;
    job.stock.push_back(stock_len[s]);
    job.on_hand.push_back(on_hand[s]);
  }
  for (int i = 1; i <= n; ++i) {
    const float len = part_len[i];
    if (!std::isfinite(len) || !(len > 0.0f)) return false;
    if (i > 1 && !(len < part_len[i - 1])) return false;
    if (!(static_cast<double>(len) + static_cast<double>(cut) > 0.0)) return false;
    job.len.push_back(len);
    job.qty.push_back(part_qty[i] < 0 ? 0 : part_qty[i]);
  }
  return true;
}

}  // namespace

void rack_calc(const char* result_file, int16_t stocks, const float* stock_len,
               const int16_t* on_hand, float min_offcut, float cut_width, int16_t n,
               const float* part_len, int16_t* part_qty, const RackLimits& limits) {
  if (result_file == nullptr || stock_len == nullptr || on_hand == nullptr ||
      part_len == nullptr || part_qty == nullptr)
    return;
  if (stocks < 1 || stocks > KESTOR_RACK_MAX_STOCK || n < 0 || n > opt::MAX_PARTS) return;
  part_qty[0] = n;
  RackJob job;
  if (!make_rack_job(stocks, stock_len, on_hand, min_offcut, cut_width, n, part_len, part_qty,
                     job))
    return;
  const RackSolution solution = solve_rack(job, limits);
  write_rack_file(result_file, job, solution.plan);
}

}  // namespace kestor::ls
