// The library's completion search against the plain one, one pattern at a time, with the
// limit set right at the completion the plain search finds: a bound that prunes a little
// too much shows up here as a missed or different completion, long before it changes a
// whole plan. States are drawn from the shapes where the bounds are finest: lengths in
// tenths that fill what is left in many nearly equal ways, and short parts in patterns
// close to their piece limit.
#include "optimiser.h"
#include "reference_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef KESTOR_DIFFERENTIAL_CASES
#define KESTOR_DIFFERENTIAL_CASES 300
#endif

namespace {

namespace opt = kestor::opt;

struct State {
  int16_t qty[opt::TABLE_SLOTS + 1] = {};
  float len[opt::TABLE_SLOTS + 1] = {};
  opt::cut_pattern pattern{};
  float remaining = 0;
  int16_t start = 1;
  float cut = 0;

  std::string describe() const {
    std::ostringstream text;
    text.precision(9);
    text << "n " << qty[0] << ", start " << start << ", cut " << cut << ", remaining "
         << remaining << ", pieces " << opt::piece_count(pattern) << "\nparts:";
    for (int i = 1; i <= qty[0]; ++i) text << ' ' << len[i] << " x" << qty[i];
    return text.str();
  }
};

enum class Shape { NearTies, Crowded };

// Lengths in tenths, strictly descending; parts below `start` stand for what the pattern
// already holds.
State make_state(Shape shape, uint64_t seed) {
  std::mt19937_64 random(seed * 0x9e3779b97f4a7c15ULL + static_cast<uint64_t>(shape));
  const auto real = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  const auto whole = [&](int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(random);
  };
  static const float cuts[] = {0.0f, 0.0f, 0.1f, 0.5f, 3.0f};
  State st;
  st.cut = cuts[whole(0, 4)];
  std::vector<long long> tenths;
  int pieces_before = 0;
  if (shape == Shape::NearTies) {
    const double ratio = real(0.85, 0.92);
    const double top = real(300, 4000);
    const int n = whole(15, 40);
    for (int i = 0; i < n; ++i) {
      long long t = std::llround(top * 10 * std::pow(ratio, i));
      t = std::max<long long>(t, n - i);
      if (i > 0) t = std::min(t, tenths.back() - 1);
      tenths.push_back(t);
    }
    pieces_before = whole(0, 12);
    st.remaining = static_cast<float>(real(0.3, 1.6) * top);
  } else {
    // Short parts with large quantities, where 51 pieces fill what is left.
    const int n = whole(6, 20);
    while (static_cast<int>(tenths.size()) < n) {
      const long long t = whole(10, 400);
      if (std::find(tenths.begin(), tenths.end(), t) == tenths.end()) tenths.push_back(t);
    }
    std::sort(tenths.rbegin(), tenths.rend());
    pieces_before = whole(25, 48);
    const double mean = (static_cast<double>(tenths.front() + tenths.back()) / 20 + st.cut);
    st.remaining = static_cast<float>(mean * (opt::MAX_PIECES - pieces_before) * real(0.6, 1.1));
  }
  // Part 1 holds the pieces already in the pattern; the search starts at part 2.
  const int n = static_cast<int>(tenths.size()) + 1;
  st.qty[0] = static_cast<int16_t>(n);
  st.len[1] = static_cast<float>(static_cast<double>(tenths.front() + 1) / 10.0);
  st.qty[1] = 0;
  for (int i = 2; i <= n; ++i) {
    st.len[i] = static_cast<float>(static_cast<double>(tenths[static_cast<size_t>(i - 2)]) / 10.0);
    st.qty[i] = static_cast<int16_t>(shape == Shape::NearTies ? whole(1, 3) : whole(5, 30));
  }
  st.start = 2;
  opt::start_pattern(st.pattern, 0);
  for (int k = 0; k < pieces_before; ++k) st.pattern.word[opt::FIRST_PIECE_WORD + k] = 1;
  st.pattern.word[opt::FIRST_PIECE_WORD + pieces_before] = opt::PATTERN_END;
  return st;
}

void set_run_state(const State& st) {
  opt::bar_len[0] = std::max(st.remaining, st.len[1]) + 1;
  for (int b = 1; b < opt::BAR_SLOTS; ++b) opt::bar_len[b] = 0;
  opt::last_bar = 0;
  opt::cut_width = st.cut;
}

// What a search left: the pattern's words up to its end mark (the words after it are
// free), the remaining length's bits and the quantities.
std::string outcome(const State& st) {
  std::ostringstream text;
  for (int w = 0; w < opt::PATTERN_WORDS; ++w) {
    text << st.pattern.word[w] << ' ';
    if (w >= opt::FIRST_PIECE_WORD && st.pattern.word[w] == opt::PATTERN_END) break;
  }
  uint32_t bits = 0;
  std::memcpy(&bits, &st.remaining, sizeof bits);
  text << "| " << bits << " |";
  for (int i = 0; i <= st.qty[0]; ++i) text << ' ' << st.qty[i];
  return text.str();
}

void check_state(const State& st, const std::string& what) {
  State plain = st;
  kestor::reference::fill_pattern(plain.qty, plain.len, plain.pattern.word, plain.remaining,
                                  plain.start, plain.cut);
  const double found = static_cast<double>(plain.remaining);

  set_run_state(st);
  opt::forget_kept_completions();
  State fast = st;
  opt::fill_pattern(fast.qty, fast.len, &fast.pattern, &fast.remaining, fast.start);
  ASSERT_EQ(outcome(fast), outcome(plain)) << what << "\n" << st.describe();

  // Limits from two tolerances below to a tolerance above what the plain search leaves.
  static const double offsets[] = {-2e-3, -1.001e-3, -1e-3, -9.99e-4, -5e-4, -1e-4, -1e-5,
                                   -1e-6, 0,       1e-7,   1e-6,  1e-5,   1e-4, 9.99e-4, 1e-3};
  for (double offset : offsets) {
    const double limit = found + offset;
    opt::forget_kept_completions();
    State below = st;
    const bool got = opt::fill_pattern_below(below.qty, below.len, &below.pattern,
                                             &below.remaining, below.start, limit);
    ASSERT_EQ(got, found < limit) << what << ", limit " << offset << " from the completion\n"
                                  << st.describe();
    if (got) {
      ASSERT_EQ(outcome(below), outcome(plain)) << what << ", limit " << offset << "\n"
                                                << st.describe();
    }
  }
}

TEST(Completions, NearTiesAtTheLimit) {
  for (int seed = 0; seed < KESTOR_DIFFERENTIAL_CASES; ++seed)
    check_state(make_state(Shape::NearTies, static_cast<uint64_t>(seed)),
                "near ties seed " + std::to_string(seed));
}

TEST(Completions, CrowdedPatternsAtTheLimit) {
  for (int seed = 0; seed < KESTOR_DIFFERENTIAL_CASES; ++seed)
    check_state(make_state(Shape::Crowded, static_cast<uint64_t>(seed)),
                "crowded seed " + std::to_string(seed));
}

}  // namespace
