// The word loops of the completion search's tables (see sum_words.h).
#include "sum_words.h"

#include <algorithm>
#include <cstring>

namespace kestor::opt {

// Most of the building of the tables goes on in these loops; on x86-64 each gets a copy
// for processors with 256-bit integer vectors as well, chosen when the library loads.
// (Not under ThreadSanitizer: the chooser runs before its runtime is up, and fails.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define KESTOR_WORD_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define KESTOR_WORD_LOOPS
#endif

KESTOR_WORD_LOOPS void copy_shifted_words(const uint64_t* __restrict src, int src_dense,
                                          uint64_t* __restrict w, int& dense, int shift) {
  dense = src_dense;
  const int ws = shift >> 6;
  const int bs = shift & 63;
  const int low = std::min(ws, dense);
  for (int i = 0; i < low; ++i) w[i] = src[i];
  if (ws < dense) {
    if (bs == 0) {
      for (int i = ws; i < dense; ++i) w[i] = src[i] | src[i - ws];
    } else {
      w[ws] = src[ws] | (src[0] << bs);
      for (int i = ws + 1; i < dense; ++i)
        w[i] = src[i] | (src[i - ws] << bs) | (src[i - ws - 1] >> (64 - bs));
    }
  }
  while (dense > 0 && w[dense - 1] == ~0ULL) --dense;
}

// Four words as one vector (two halves where the processor has no 256-bit integers).
// Loaded and stored through memcpy, as the words need not be aligned to 32 bytes.
using Words4 = uint64_t __attribute__((vector_size(32)));

// In place, the words go from the top down, four at a time, each four worked out from
// words that the pass has not written yet (all its sources lie at or below them). The
// words below the shift keep their sums and are not touched.
KESTOR_WORD_LOOPS void add_shifted_words(uint64_t* w, int& dense, int shift) {
  const int ws = shift >> 6;
  const int bs = shift & 63;
  if (ws >= dense) return;
  int i = dense - 1;  // the top word not yet done
  if (bs == 0) {
    for (; i - 3 >= ws; i -= 4) {
      uint64_t* at = w + i - 3;
      Words4 v, from;
      std::memcpy(&v, at, sizeof v);
      std::memcpy(&from, at - ws, sizeof from);
      v |= from;
      std::memcpy(at, &v, sizeof v);
    }
    for (; i >= ws; --i) w[i] |= w[i - ws];
  } else {
    const int rs = 64 - bs;
    for (; i - 3 > ws; i -= 4) {
      uint64_t* at = w + i - 3;
      Words4 v, high, low;
      std::memcpy(&v, at, sizeof v);
      std::memcpy(&high, at - ws, sizeof high);
      std::memcpy(&low, at - ws - 1, sizeof low);
      v |= (high << bs) | (low >> rs);
      std::memcpy(at, &v, sizeof v);
    }
    for (; i > ws; --i) w[i] |= (w[i - ws] << bs) | (w[i - ws - 1] >> rs);
    w[ws] |= w[0] << bs;
  }
  while (dense > 0 && w[dense - 1] == ~0ULL) --dense;
}

KESTOR_WORD_LOOPS void or_shifted_range(const uint64_t* __restrict src, uint64_t* __restrict w,
                                        int shift, int low, int high) {
  const int ws = shift >> 6;
  const int bs = shift & 63;
  const int first = low >> 6;
  const int last = high >> 6;
  // Word i of the shifted cells; i >= ws, since low >= shift.
  const auto shifted = [&](int i) {
    if (bs == 0) return src[i - ws];
    uint64_t v = src[i - ws] << bs;
    if (i > ws) v |= src[i - ws - 1] >> (64 - bs);
    return v;
  };
  const uint64_t first_mask = ~0ULL << (low & 63);
  const uint64_t last_mask = bits_through(high & 63);
  if (first == last) {
    w[first] |= shifted(first) & first_mask & last_mask;
    return;
  }
  w[first] |= shifted(first) & first_mask;
  if (bs == 0) {
    for (int i = first + 1; i < last; ++i) w[i] |= src[i - ws];
  } else {
    for (int i = first + 1; i < last; ++i)
      w[i] |= (src[i - ws] << bs) | (src[i - ws - 1] >> (64 - bs));
  }
  w[last] |= shifted(last) & last_mask;
}

}  // namespace kestor::opt
