// The first part that fits what is left, found without trying the parts one by one.
//
// With strictly descending lengths, the parts whose piece fits (its length below what is
// left plus the tolerance, compared in double as piece_fits does) are those from the first
// one that fits on: first_fitting returns it, or the next part after it with quantity
// left, which is where a level's run begins. The bucket tables only narrow the range that
// is searched: a part whose length is below a bucket's lower end fits every remaining
// length of that bucket, one at or above its upper end fits none; the answer itself always
// comes from the fit test. So the unit assumes no rounding; it serves only where the
// lengths descend (the level calls it only then).
//
// It speeds up levels whose first parts do not fit: patterns nearly full, many long parts.
#pragma once

#include "search_state.h"

#include <bit>

namespace kestor::opt {
namespace {

constexpr int FIT_BUCKETS = 4096;

// With descending lengths, first_below[b] is the first part whose length is below
// b * bucket_width (n + 1 when none is); bucket_width is a power of two with
// FIT_BUCKETS of them above the first length, or 0 when the table is not used.
// Where that table is not used: the same by sixteenths of powers of two. A positive
// double v lies in bucket log_bucket(v) - log_base, and first_below_log[b] is the
// first part below the lower end of bucket b; log_buckets is 0 when not used.
struct FitBuckets {
  double bucket_width = 0;
  double inverse_bucket_width = 0;
  int16_t first_below[FIT_BUCKETS + 1] = {};
  int log_base = 0;
  int log_buckets = 0;
  int16_t first_below_log[FIT_BUCKETS + 1] = {};
};
// The fit buckets of the calling thread's engine (search_engine.h).
inline FitBuckets& fit_buckets();

// The sixteenth of a power of two that a positive double lies in (its bits above the
// first four of the mantissa), and the least double in such a bucket.
inline int log_bucket(double v) { return static_cast<int>(std::bit_cast<uint64_t>(v) >> 48); }
inline double log_bucket_start(int k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k) << 48);
}

// The first part from s on that has quantity left and fits, or n + 1. Lengths descend, so
// the parts that fit are the ones from the first that fits on. Parts above s still have
// the quantity they had when the search started.
[[gnu::always_inline]] inline int first_fitting(const Search& S, const FitBuckets& F, int s) {
  const int n = S.n;
  if (S.pieces >= MAX_PIECES) return n + 1;
  const double room = fit_room(S.remaining);
  int lo = s, hi = n + 1;  // the first part that fits lies in [lo, hi]
  if (static_cast<double>(S.len[s]) < room) {
    hi = s;  // s itself fits (s <= n here)
  } else if (F.bucket_width > 0 && room >= 0) {
    // The first part of all that fits lies between the first below the bucket's upper
    // end and the first below its lower end (all fit when room is above every bucket).
    const double at = room * F.inverse_bucket_width;  // exact: the width is a power of two
    if (at < FIT_BUCKETS) {
      const int b = static_cast<int>(at);
      lo = std::max<int>(s, F.first_below[b + 1]);
      hi = std::max<int>(s, F.first_below[b]);
    } else {
      hi = s;
    }
  } else if (F.log_buckets > 0 && room > 0) {
    const int b = log_bucket(room) - F.log_base;
    if (b >= F.log_buckets) {
      hi = s;
    } else if (b < 0) {
      lo = std::max<int>(s, F.first_below_log[0]);
    } else {
      lo = std::max<int>(s, F.first_below_log[b + 1]);
      hi = std::max<int>(s, F.first_below_log[b]);
    }
  }
  // Usually a part close to lo fits: look at lo, lo + 1, lo + 3, lo + 7, ... before halving.
  for (int step = 1; lo < hi; step *= 2) {
    const int probe = lo + step - 1;
    if (probe >= hi) break;
    if (static_cast<double>(S.len[probe]) < room) {
      hi = probe;
      break;
    }
    lo = probe + 1;
  }
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (static_cast<double>(S.len[mid]) < room) hi = mid; else lo = mid + 1;
  }
  if (lo > n || S.qty[lo] >= 1) return lo;
  return S.next_left[lo + 1];
}
inline int first_fitting(int s) { return first_fitting(search_state(), fit_buckets(), s); }

// With descending lengths: table[b], for b from 0 to buckets, is the first part whose
// length is below edge(b) (n + 1 when none is), for ascending edges. Returns the most
// parts that share one bucket.
template <typename Edge>
int fill_first_below(const float* work_len, int n, int16_t* table, int buckets, Edge edge) {
  int j = n + 1;
  int crowd = 0;
  for (int b = 0; b <= buckets; ++b) {
    const int above = j;
    while (j > 1 && static_cast<double>(work_len[j - 1]) < edge(b)) --j;
    table[b] = static_cast<int16_t>(j);
    if (b > 0) crowd = std::max(crowd, above - j);
  }
  return crowd;
}

// The bucket tables for the lengths of this search (see FitBuckets).
inline void study_fit_buckets(const float* work_len) {
  const Search& S = search_state();
  FitBuckets& F = fit_buckets();
  const int n = S.n;
  F.bucket_width = 0;
  const double first_len = n >= 1 ? static_cast<double>(work_len[1]) : 0.0;
  if (S.lengths_descending && first_len > 0 && std::isfinite(first_len)) {
    int e = 0;
    std::frexp(first_len / FIT_BUCKETS, &e);  // first_len / FIT_BUCKETS < 2^e
    F.bucket_width = std::ldexp(1.0, e);
    F.inverse_bucket_width = std::ldexp(1.0, -e);
    const int crowd = fill_first_below(work_len, n, F.first_below, FIT_BUCKETS,
                                       [&F](int b) { return b * F.bucket_width; });
    // Where many lengths share a bucket (lengths that fall steeply, say), the search
    // from the start part does better.
    if (crowd > 4) F.bucket_width = 0;
  }
  F.log_buckets = 0;
  const double last_len = n >= 1 ? static_cast<double>(work_len[n]) : 0.0;
  if (F.bucket_width == 0 && S.lengths_descending && last_len > 0 && std::isfinite(first_len)) {
    F.log_base = log_bucket(last_len);
    const int buckets = log_bucket(first_len) - F.log_base + 1;
    if (buckets <= FIT_BUCKETS &&
        fill_first_below(work_len, n, F.first_below_log, buckets,
                         [&F](int b) { return log_bucket_start(F.log_base + b); }) <= 4)
      F.log_buckets = buckets;
  }
}

}  // namespace
}  // namespace kestor::opt
