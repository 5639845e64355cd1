// Reads arbitrary bytes as a rack run: up to four stock lengths (raw single-precision
// values, so every scale a float holds comes in), each on hand 1 to 8 times or bought,
// a MIN OFFCUT and a cut width, up to six part lengths with quantities 1 to 16. Runs the
// library does not take (lengths not finite or not positive, a piece of no width) are
// passed over as it passes them over. For the rest it holds the solve to its promises
// besides the sanitizers' checks: every pattern fits its stock, no rack length is used
// more often than on hand, and every part is cut exactly its quantity less the pieces
// listed as not cut.
#include "rack.h"

#include "fuzz_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace {

using kestor::fuzzing::Bytes;
using kestor::fuzzing::Check;

bool usable(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  kestor::ls::RackJob job;
  const int stocks = 1 + in.byte() % 4;
  for (int s = 0; s < stocks; ++s) {
    job.stock.push_back(in.raw_float());
    const int c = in.byte() % 9;
    job.on_hand.push_back(c == 0 ? kestor::ls::RackJob::kBought : c);
  }
  job.min_offcut = in.byte() % 2 ? in.raw_float() : 0.0f;
  job.cut = in.byte() % 2 ? in.raw_float() : 0.0f;
  const int n = 1 + in.byte() % 6;
  std::set<float, std::greater<float>> lengths;
  for (int i = 0; i < n; ++i) lengths.insert(in.raw_float());
  job.len.assign(lengths.begin(), lengths.end());
  for (size_t i = 0; i < job.len.size(); ++i) job.qty.push_back(1 + in.byte() % 16);
  for (float s : job.stock) {
    if (!usable(s)) return 0;
  }
  if (!std::isfinite(job.cut) || !std::isfinite(job.min_offcut)) return 0;
  for (float len : job.len) {
    if (!usable(len) || !(static_cast<double>(len) + static_cast<double>(job.cut) > 0.0)) return 0;
  }
  const kestor::ls::RackSolution solution = kestor::ls::solve_rack(job);
  const kestor::ls::RackArithmetic exact(job);
  std::vector<long> cut(job.len.size(), 0), used(job.stock.size(), 0);
  for (const kestor::ls::RackPattern& p : solution.plan.patterns) {
    double leftover = 0.0;
    Check(p.times > 0 && exact.fits(job, p.stock, p.count, leftover));
    used[static_cast<size_t>(p.stock)] += p.times;
    for (size_t i = 0; i < cut.size(); ++i) cut[i] += p.times * p.count[i];
  }
  for (size_t s = 0; s < job.stock.size(); ++s) {
    if (job.on_hand[s] != kestor::ls::RackJob::kBought) Check(used[s] <= job.on_hand[s]);
  }
  Check(solution.plan.not_cut.size() == job.len.size());
  for (size_t i = 0; i < cut.size(); ++i) Check(cut[i] + solution.plan.not_cut[i] == job.qty[i]);
  return 0;
}
