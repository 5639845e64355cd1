// The fit of a pattern in real numbers, the stock of a plan and the rounding of a bound to stock.
#include "least_stock.h"

#include "exact_length.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestor::ls {

bool fits_exactly(const Job& job, int bar, const std::vector<int>& count, float& residue) {
  ExactLength left;
  uint64_t pieces = 0;
  bool kept = left.add(static_cast<double>(job.bar[bar]));
  for (size_t i = 0; i < job.len.size(); ++i) {
    if (count[i] <= 0) continue;
    const uint64_t c = static_cast<uint64_t>(count[i]);
    kept = kept && left.subtract(static_cast<double>(job.len[i]), c);
    pieces += c;
  }
  kept = kept && left.subtract(static_cast<double>(job.cut), pieces);
  if (!kept) return false;
  // What truly remains after the last cut; the last piece needs no cut after it.
  const double remains = left.to_double();
  if (pieces > 0) {
    ExactLength room = left;
    room.add(static_cast<double>(job.cut));
    room.add(opt::TOLERANCE);
    if (room.negative() || room.zero()) return false;
  }
  residue = static_cast<float>(remains);
  return true;
}

bool place_pattern(const Job& job, int bar, const std::vector<int>& count, float& residue) {
  return fits_exactly(job, bar, count, residue);
}

int most_pieces_of(const Job& job, int bar, int part, long most) {
  const size_t i = static_cast<size_t>(part);
  if (most <= 0 || !(job.len[i] <= job.bar[static_cast<size_t>(bar)])) return 0;
  // The last of c pieces needs its length below what the c - 1 before it leave plus the
  // tolerance; worked out in double, then checked exactly, one piece back at a time.
  const double room = static_cast<double>(job.bar[static_cast<size_t>(bar)]) + opt::TOLERANCE -
                      static_cast<double>(job.len[i]);
  const double piece = opt::piece_width(job.len[i], job.cut);
  std::vector<int> count(job.len.size(), 0);
  count[i] = room > 0.0 ? static_cast<int>(whole_count_within(room / piece + 1.0, most)) : 1;
  count[i] = std::max(count[i], 1);
  float residue = 0.0f;
  while (count[i] > 1 && !fits_exactly(job, bar, count, residue)) --count[i];
  return count[i];
}

double plan_stock(const Job& job, const Plan& plan) {
  double stock = 0.0;
  for (const Pattern& p : plan) {
    stock += static_cast<double>(job.bar[p.bar]) * static_cast<double>(p.times);
  }
  return stock;
}

namespace {

// The least sum at or above `goal` of bars of slots `slot` on, with `partial` already
// taken: each shorter bar up to `cap` times, the longest bar closing the sum.
void least_sum(const std::vector<float>& bar, size_t slot, double goal, double partial,
               const std::vector<long>& cap, double& best) {
  const size_t top = bar.size() - 1;
  if (slot == top) {
    const double longest = static_cast<double>(bar[top]);
    const double more = std::max(0.0, std::ceil((goal - partial) / longest));
    best = std::min(best, partial + more * longest);
    return;
  }
  for (long c = 0; c <= cap[slot]; ++c) {
    const double with = partial + static_cast<double>(c) * static_cast<double>(bar[slot]);
    if (with >= best) break;
    least_sum(bar, slot + 1, goal, with, cap, best);
    if (with >= goal) break;
  }
}

}  // namespace

double round_up_to_stock(const std::vector<float>& bar, double target, const Limits& limits) {
  if (bar.empty() || target <= 0.0) return 0.0;
  const double goal = target - 1e-9 * std::fabs(target);
  double best = std::ceil(goal / static_cast<double>(bar.back())) *
                static_cast<double>(bar.back());
  // Counts of each shorter bar to try: for whole-number lengths, below the longest
  // length over their greatest common divisor (that many bars of the shorter length make
  // a whole number of the longest, which the longest bars close as well), else a fixed
  // count of the limits.
  const int shorter = static_cast<int>(bar.size()) - 1;
  const long fixed = std::max(0L, shorter <= 1   ? limits.stock_counts_one_shorter
                                  : shorter == 2 ? limits.stock_counts_two_shorter
                                                 : limits.stock_counts_more_shorter);
  std::vector<long> cap(bar.size(), fixed);
  const float top = bar.back();
  for (int b = 0; b < shorter; ++b) {
    if (std::floor(bar[b]) == bar[b] && std::floor(top) == top && top < 1e9f && bar[b] >= 1.0f) {
      const long divisor = std::gcd(static_cast<long>(bar[b]), static_cast<long>(top));
      cap[b] = std::min(fixed, static_cast<long>(top) / divisor - 1);
    }
  }
  least_sum(bar, 0, goal, 0.0, cap, best);
  return best;
}

}  // namespace kestor::ls
