// The units of the completion search that can be checked alone, each against a plain
// model: the first part that fits (fit_buckets.h) against trying every part, the binary
// sum tables (sum_tables.h) against the sums the quantities can make, and the float
// spacing of the rounding allowance (grid_bound.h) against rounding itself. This file
// holds its own copy of the search's state, as every unit's header keeps its fields in
// the translation unit that includes it.
#include "completion/search_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestor::opt::testing {
namespace {

struct Tables {
  int16_t qty[TABLE_SLOTS + 1] = {};
  float len[TABLE_SLOTS + 1] = {};
  cut_pattern pattern{};
  float remaining = 0;
};

// Starts a search of these tables on one bar that holds every length, as a generator
// does, so that every unit's tables are set up for them.
void begin(Tables& t, float cut, int16_t start) {
  bar_len[0] = std::max(t.remaining, t.len[1]) + 1;
  for (int b = 1; b < BAR_SLOTS; ++b) bar_len[b] = 0;
  last_bar = 0;
  cut_width = cut;
  start_pattern(t.pattern, 0);
  begin_search(t.qty, t.len, &t.pattern, &t.remaining, start);
}

// Strictly descending lengths: even ones (the buckets of equal width serve), or falling
// steeply (the buckets by powers of two), or crowded, where neither does.
void random_lengths(std::mt19937_64& rng, Tables& t, int n, int shape) {
  t.qty[0] = static_cast<int16_t>(n);
  double v = shape == 0 ? 5000.0 : 1e6;
  for (int i = 1; i <= n; ++i) {
    if (shape == 0) v -= 1 + static_cast<double>(rng() % 90) / 10;
    if (shape == 1) v *= 0.5 + static_cast<double>(rng() % 400) / 1000;
    if (shape == 2) v -= 0.001 * static_cast<double>(1 + rng() % 3);
    float f = static_cast<float>(v);
    if (i > 1 && !(f < t.len[i - 1])) f = std::nextafter(t.len[i - 1], 0.0f);
    t.len[i] = f;
    t.qty[i] = static_cast<int16_t>(rng() % 4 == 0 ? 0 : 1 + rng() % 5);
  }
}

// first_fitting against every part in turn, from remaining lengths right at each part's
// fit test (a float spacing or two around its length less the tolerance) and between.
TEST(SearchUnits, FirstFittingIsTheFirstPartThatFits) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 300; ++round) {
    Tables t;
    const int n = 1 + static_cast<int>(rng() % 100);
    const int shape = round % 3;
    random_lengths(rng, t, n, shape);
    t.remaining = t.len[1] * 2;
    const int start = 1 + static_cast<int>(rng() % n);
    begin(t, 0.0f, static_cast<int16_t>(start));
    Search& S = search_state();
    const FitBuckets& F = fit_buckets();
    ASSERT_TRUE(S.ordered);
    std::vector<float> probes;
    for (int i = 1; i <= n; ++i) {
      const float edge = static_cast<float>(static_cast<double>(t.len[i]) - TOLERANCE);
      float below = edge;
      float above = edge;
      for (int k = 0; k < 2; ++k) {
        below = std::nextafter(below, -1e30f);
        above = std::nextafter(above, 1e30f);
      }
      probes.insert(probes.end(), {below, edge, above, std::nextafter(edge, 1e30f)});
    }
    for (int k = 0; k < 50; ++k)
      probes.push_back(static_cast<float>(static_cast<double>(rng() % 1000000) / 1e6 *
                                          static_cast<double>(t.len[1]) * 1.2));
    probes.push_back(-1.0f);
    probes.push_back(0.0f);
    for (const float rem : probes) {
      for (const int pieces : {0, MAX_PIECES - 1, MAX_PIECES}) {
        S.remaining = rem;
        S.pieces = pieces;
        for (int s = start; s <= n; s += 1 + static_cast<int>(rng() % 7)) {
          int want = s;
          while (want <= n && !piece_fits(pieces, t.len, want, rem)) ++want;
          if (want <= n && t.qty[want] < 1) {
            ++want;
            while (want <= n && t.qty[want] == 0) ++want;
          }
          if (pieces >= MAX_PIECES) want = n + 1;
          ASSERT_EQ(first_fitting(s), want)
              << "shape " << shape << " n " << n << " s " << s << " remaining " << rem
              << " pieces " << pieces << " bucket width " << F.bucket_width << " log buckets "
              << F.log_buckets;
        }
      }
    }
  }
}

// rows[s]: every sum of steps that the quantities of parts from s on can make, up to cap.
std::vector<std::vector<bool>> reachable(const int16_t* qty, const int* step, int n, int cap) {
  std::vector<std::vector<bool>> rows(static_cast<size_t>(n) + 2);
  std::vector<bool> sums(static_cast<size_t>(cap) + 1, false);
  sums[0] = true;
  rows[static_cast<size_t>(n) + 1] = sums;
  for (int p = n; p >= 1; --p) {
    for (int c = 0; c < std::max<int>(qty[p], 0) && step[p] <= cap; ++c)
      for (int v = cap; v >= step[p]; --v)
        if (sums[static_cast<size_t>(v - step[p])]) sums[static_cast<size_t>(v)] = true;
    rows[static_cast<size_t>(p)] = sums;
  }
  return rows;
}

// The binary sum tables on whole lengths: the largest sum up to a bound, and whether a
// sum lies in a range, are those of every sum the quantities can make. After a search
// from fewer pieces (the tables of more are kept until a part is used up) they still
// answer at least that largest sum, so the bound they give is never above the truth.
TEST(SearchUnits, SumTablesMarkTheSumsThePiecesCanMake) {
  std::mt19937_64 rng(23);
  for (int round = 0; round < 200; ++round) {
    Tables t;
    const int n = 1 + static_cast<int>(rng() % 30);
    t.qty[0] = static_cast<int16_t>(n);
    // Parts with many pieces, so that they are added in chunks of 2, 4, 8, ...
    int length = 1000;
    for (int i = 1; i <= n; ++i) {
      length -= 1 + static_cast<int>(rng() % 60);
      length = std::max(length, n - i + 1);
      t.len[i] = static_cast<float>(length);
      t.qty[i] = static_cast<int16_t>(rng() % 5 == 0 ? 0 : 1 + rng() % (rng() % 2 == 0 ? 6 : 40));
    }
    t.remaining = 1500;
    const float cut = round % 2 == 0 ? 0.0f : 3.0f;
    begin(t, cut, 1);
    BinarySums& sums = binary_sums();
    ASSERT_TRUE(sums.usable) << "round " << round;
    for (int pass = 0; pass < 2; ++pass) {
      const auto rows = reachable(t.qty, sums.step, n, sums.cap);
      for (int s = 1; s <= n; ++s) {
        const std::vector<bool>& truth = rows[static_cast<size_t>(s)];
        for (int k = 0; k < 20; ++k) {
          const int most = static_cast<int>(rng() % static_cast<uint64_t>(sums.cap + 1));
          int best = most;
          while (!truth[static_cast<size_t>(best)]) --best;
          const int got = largest_sum(sums, s, most);
          if (pass == 0) {
            ASSERT_EQ(got, best) << "round " << round << " s " << s << " most " << most;
          } else {
            ASSERT_GE(got, best) << "round " << round << " s " << s << " most " << most;
            ASSERT_LE(got, most);
          }
          const int low = static_cast<int>(rng() % static_cast<uint64_t>(most + 1));
          bool any = false;
          for (int v = low; v <= most && !any; ++v) any = truth[static_cast<size_t>(v)];
          if (pass == 0) {
            ASSERT_EQ(any_sum_between(sums, s, low, most), any)
                << "round " << round << " s " << s << " " << low << " to " << most;
          } else if (any) {
            ASSERT_TRUE(any_sum_between(sums, s, low, most));
          }
        }
      }
      // Fewer pieces of some parts, none used up: the tables are kept.
      for (int i = 1; i <= n; ++i)
        if (t.qty[i] > 1 && rng() % 2 == 0) --t.qty[i];
      begin(t, cut, 1);
      ASSERT_TRUE(sums.usable);
    }
  }
}

// Half the float spacing at magnitudes up to v is at least what rounding any double no
// bigger than v to float moves it, down to the subnormals; and the exponent helpers are
// those of the library functions they stand in for.
TEST(SearchUnits, HalfSpacingBoundsTheRoundingToFloat) {
  std::mt19937_64 rng(29);
  for (int k = 0; k < 200000; ++k) {
    const int e = static_cast<int>(rng() % 300) - 160;
    const double x = std::ldexp(1.0 + static_cast<double>(rng() >> 11) * 0x1p-53, e) *
                     (rng() % 2 == 0 ? 1 : -1);
    const double v = std::fabs(x) * (1 + static_cast<double>(rng() % 4) / 8);
    const double moved = std::fabs(static_cast<double>(static_cast<float>(x)) - x);
    if (std::fabs(x) < 0x1p127) {
      ASSERT_LE(moved, half_spacing(v)) << x;
      // Not far above it either: a quarter of the spacing at v's own magnitude at least.
      ASSERT_LE(half_spacing(v), std::max(std::ldexp(v, -23), 0x1p-149)) << v;
    }
    int want = 0;
    std::frexp(v, &want);
    ASSERT_EQ(binary_exponent(v), want) << v;
    ASSERT_EQ(power_of_two(e), std::ldexp(1.0, e));
  }
  for (const double v : {0.0, 0x1p-1074, 0x1p-1022, 1.0, 0x1p1023}) {
    int want = 0;
    std::frexp(v, &want);
    EXPECT_EQ(binary_exponent(v), want) << v;
  }
}

}  // namespace
}  // namespace kestor::opt::testing
