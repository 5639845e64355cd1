// The word loops of the search's bit tables, against a plain bit-by-bit model: random
// rows with shifts around word boundaries, rows shorter than a vector and rows whose
// shifted sums fill their top words.
#include "completion/sum_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace kestor::opt::testing {
namespace {

constexpr int WORDS = 24;
constexpr int BITS = 64 * WORDS;

using Bits = std::vector<bool>;

// A stored row as bits: the words from `dense` on are all ones.
Bits bits_of(const std::vector<uint64_t>& row, int dense) {
  Bits b(BITS);
  for (int k = 0; k < BITS; ++k) b[k] = k / 64 >= dense || ((row[k / 64] >> (k % 64)) & 1) != 0;
  return b;
}

// Sums of `from` together with those sums plus `shift`.
Bits with_shift(const Bits& from, int shift) {
  Bits b = from;
  for (int k = shift; k < BITS; ++k) b[k] = b[k] || from[k - shift];
  return b;
}

// A random row, sparse or dense, with a few words of all ones at its top now and then,
// so that the trimming of `dense` has something to do.
std::vector<uint64_t> random_row(std::mt19937_64& rng, int dense) {
  std::vector<uint64_t> row(WORDS, 0);
  const int density = static_cast<int>(rng() % 4);
  for (int i = 0; i < dense; ++i) {
    uint64_t w = rng();
    for (int d = 0; d < density; ++d) w &= rng();
    row[i] = w;
  }
  if (dense > 0 && rng() % 3 == 0) row[dense - 1] = ~0ULL;
  return row;
}

// The result is the model's bits, and dense was trimmed exactly: the word below it is
// not all ones.
void expect_row(const std::vector<uint64_t>& row, int dense, int limit, const Bits& want,
                const char* what, int shift) {
  ASSERT_LE(dense, limit) << what << " shift " << shift;
  ASSERT_GE(dense, 0);
  if (dense > 0) {
    EXPECT_NE(row[dense - 1], ~0ULL) << what << " shift " << shift;
  }
  EXPECT_EQ(bits_of(row, dense), want) << what << " shift " << shift << " dense " << dense;
}

TEST(SumWords, ShiftedSumsMatchTheModel) {
  std::mt19937_64 rng(7);
  const int shifts[] = {0, 1, 5, 63, 64, 65, 127, 128, 129, 191, 192, 200, 255, 256, 300,
                        64 * 5 + 31, 64 * 9, 64 * 13 + 1, 64 * 20 + 63, BITS - 1, BITS};
  for (int dense = 0; dense <= WORDS; ++dense) {
    for (int shift : shifts) {
      for (int round = 0; round < 4; ++round) {
        const std::vector<uint64_t> src = random_row(rng, dense);
        const Bits want = with_shift(bits_of(src, dense), shift);

        std::vector<uint64_t> copied(WORDS, 0x5555555555555555ULL);
        int copied_dense = -1;
        copy_shifted_words(src.data(), dense, copied.data(), copied_dense, shift);
        expect_row(copied, copied_dense, dense, want, "copy", shift);

        if (shift == 0) continue;  // the search adds only chunks of pieces in place
        // Rows come to the in-place pass as the loops leave them, trimmed.
        std::vector<uint64_t> in_place = src;
        int in_place_dense = dense;
        while (in_place_dense > 0 && in_place[in_place_dense - 1] == ~0ULL) --in_place_dense;
        add_shifted_words(in_place.data(), in_place_dense, shift);
        expect_row(in_place, in_place_dense, dense, want, "in place", shift);
      }
    }
  }
}

TEST(SumWords, ShiftedRangeTouchesOnlyItsCells) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint64_t> src(WORDS), w(WORDS);
    for (uint64_t& x : src) x = rng() & rng();
    for (uint64_t& x : w) x = rng() & rng() & rng();
    const int shift = static_cast<int>(rng() % (round % 2 == 0 ? 200 : BITS));
    const int low = shift + static_cast<int>(rng() % (BITS - shift));
    const int high = std::min(
        BITS - 1, low + static_cast<int>(rng() % (round % 3 == 0 ? 70 : BITS - low)));
    Bits want = bits_of(w, WORDS);
    const Bits from = bits_of(src, WORDS);
    for (int c = low; c <= high; ++c) want[c] = want[c] || from[c - shift];
    or_shifted_range(src.data(), w.data(), shift, low, high);
    EXPECT_EQ(bits_of(w, WORDS), want) << "shift " << shift << " cells " << low << " to " << high;
  }
}

}  // namespace
}  // namespace kestor::opt::testing
