// The fit of a rack pattern in real numbers (rack.h). A float is m * 2^e with a whole m
// below 2^24; with E the least e of all the job's numbers, every one of them is a whole
// multiple of 2^E, and sums of them are exact as whole numbers of 2^E. A plan of 32767
// pieces of 100 lengths spans at most 2^22 times the longest number, so 128 bits hold the
// sums while the job's numbers span fewer than 90 binary orders; beyond that (numbers no
// workshop enters) the sums are formed in long double.
#include "rack.h"

#include "fit_rule.h"

#include <cmath>
#include <limits>

namespace kestor::ls {

namespace {

constexpr int kMantissaBits = 24;
constexpr int kMostSpan = 90;

}  // namespace

RackArithmetic::RackArithmetic(const RackJob& job) {
  int least = std::numeric_limits<int>::max();
  int most = std::numeric_limits<int>::min();
  auto see = [&](float v) {
    if (v == 0.0f || !std::isfinite(v)) return;
    int e = 0;
    std::frexp(v, &e);
    least = std::min(least, e - kMantissaBits);
    most = std::max(most, e);
  };
  for (float v : job.stock) see(v);
  for (float v : job.len) see(v);
  see(job.cut);
  see(job.min_offcut);
  if (least == std::numeric_limits<int>::max()) return;
  exact_ = most - least <= kMostSpan;
  shift_ = -least;
  if (!exact_) return;
  cut_ = raw(job.cut);
  for (float v : job.stock) stock_.push_back(raw(v));
  for (float v : job.len) width_.push_back(raw(v) + cut_);
}

RackWide RackArithmetic::raw(float value) const {
  // value * 2^shift_ is a whole number below 2^kMostSpan in magnitude.
  const long double scaled = std::ldexp(static_cast<long double>(value), shift_);
  const long double high = std::ldexp(1.0L, 62);
  const long double top = std::floor(scaled / high);
  const long double rest = scaled - top * high;
  return static_cast<RackWide>(static_cast<long long>(top)) * (static_cast<RackWide>(1) << 62) +
         static_cast<RackWide>(static_cast<long long>(rest));
}

bool RackArithmetic::fits(const RackJob& job, int s, const std::vector<int>& count,
                          double& leftover) const {
  long pieces = 0;
  for (int c : count) {
    if (c < 0) return false;
    pieces += c;
  }
  if (exact_ && width_.size() == count.size()) {
    const RackWide cut = cut_;
    RackWide used = 0;
    for (size_t i = 0; i < count.size(); ++i) {
      if (count[i] > 0) used += static_cast<RackWide>(count[i]) * width_[i];
    }
    const RackWide left = stock_[static_cast<size_t>(s)] - used;
    // The cut after the last piece need not fit: pieces and the cuts between them.
    const RackWide over = pieces > 0 ? -(left + cut) : -left;
    const long double tolerance = std::ldexp(static_cast<long double>(opt::TOLERANCE), shift_);
    if (over > 0 && static_cast<long double>(over) > tolerance) return false;
    leftover = static_cast<double>(std::ldexp(static_cast<long double>(left), -shift_));
    return true;
  }
  long double used = 0;
  for (size_t i = 0; i < count.size(); ++i) {
    used += static_cast<long double>(count[i]) *
            (static_cast<long double>(job.len[i]) + static_cast<long double>(job.cut));
  }
  const long double left = static_cast<long double>(job.stock[static_cast<size_t>(s)]) - used;
  const long double over = pieces > 0 ? -(left + job.cut) : -left;
  if (over > static_cast<long double>(opt::TOLERANCE)) return false;
  leftover = static_cast<double>(left);
  return true;
}

bool RackArithmetic::is_offcut(const RackJob& job, double leftover) const {
  // The leftover of fits is exact in double while the job's numbers span fewer than 53
  // binary orders (lengths in mm with three decimals span about 40); MIN OFFCUT compares
  // with it as it stands.
  return job.min_offcut > 0.0f && leftover >= static_cast<double>(job.min_offcut);
}

double waste_of(const RackJob& job, const RackArithmetic& exact, double leftover) {
  if (exact.is_offcut(job, leftover)) return 0.0;
  return leftover > 0.0 ? leftover : 0.0;
}

}  // namespace kestor::ls
