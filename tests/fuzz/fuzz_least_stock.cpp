// Reads arbitrary bytes as a least-stock job: one or two bar lengths and up to eight part
// lengths taken as raw single-precision values (so every scale and every bit pattern a
// float holds comes in), a cut width, quantities from 1 to 64. Jobs the mode does not
// take (lengths not finite or not positive, a part longer than the longest bar, a piece
// of no width) are passed over, as the library passes them over. For the rest it holds
// the solve to its promises besides the sanitizers' checks (a count converted from a
// double out of range among them): a plan, every part cut exactly its quantity, every
// pattern within its bar in real numbers, and no less stock than the bound it reports.
#include "least_stock.h"

#include "fuzz_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

using kestor::fuzzing::Bytes;
using kestor::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  kestor::ls::Job job;
  const int bars = 1 + in.byte() % 2;
  for (int b = 0; b < bars; ++b) job.bar.push_back(in.raw_float());
  std::sort(job.bar.begin(), job.bar.end());
  job.cut = in.raw_float();
  if (in.byte() % 2 == 0) job.cut = 0.0f;
  const int n = 1 + in.byte() % 8;
  std::set<float, std::greater<float>> lengths;
  for (int i = 0; i < n; ++i) lengths.insert(in.raw_float());
  job.len.assign(lengths.begin(), lengths.end());
  for (size_t i = 0; i < job.len.size(); ++i) job.qty.push_back(1 + in.byte() % 64);
  for (float b : job.bar) {
    if (!std::isfinite(b) || !(b > 0.0f)) return 0;
  }
  if (!std::isfinite(job.cut)) return 0;
  for (float len : job.len) {
    if (!std::isfinite(len) || !(len > 0.0f) || !(len <= job.bar.back())) return 0;
    if (!(static_cast<double>(len) + static_cast<double>(job.cut) > 0.0)) return 0;
  }
  // Smaller limits than the program's, so that many jobs run in the fuzzing time; every
  // search still meets its limits.
  kestor::ls::Limits limits;
  limits.knapsack_nodes = 20000;
  limits.pricing_nodes = 200000;
  limits.max_columns = 300;
  limits.cbc_nodes = 50;
  limits.residual_cbc_nodes = 50;
  limits.enumerated_columns = 500;
  limits.listing_nodes = 50000;
  const kestor::ls::Solution solution = kestor::ls::solve_least_stock(job, limits);
  Check(!solution.plan.empty());
  std::vector<long> cut(job.len.size(), 0);
  for (const kestor::ls::Pattern& p : solution.plan) {
    Check(p.times >= 1 && p.bar >= 0 && p.bar < static_cast<int>(job.bar.size()));
    float residue = 0.0f;
    Check(kestor::ls::place_pattern(job, p.bar, p.count, residue));
    Check(residue == p.residue);
    for (size_t i = 0; i < cut.size(); ++i) cut[i] += p.times * p.count[i];
  }
  Check(cut == job.qty);
  Check(solution.lp_bound >= 0.0);
  Check(solution.stock >= solution.rounded_bound * (1.0 - 1e-9) - 1e-9 ||
        !std::isfinite(solution.rounded_bound));
  return 0;
}
