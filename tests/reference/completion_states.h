// Single patterns to complete, for the tests that check the completion search and its
// bounds against the plain search: states drawn from the shapes where the bounds are
// finest, lengths in tenths that fill what is left in many nearly equal ways, and short
// parts in patterns close to their piece limit; and the first shape in whole units,
// where no step rounds, or with a cut width that leaves only a grid of thousandths.
#pragma once

#include "optimiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kestor::reference {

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

// NearTies and Crowded are in tenths; Whole is NearTies in whole units of length, and
// FineCut the same with a cut width of 3.175, which puts every size near a grid of
// thousandths only.
enum class Shape { NearTies, Crowded, Whole, FineCut };

// Lengths in tenths (or whole units), strictly descending; parts below `start` stand for
// what the pattern already holds.
inline State make_state(Shape shape, uint64_t seed) {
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
  // Whole lengths keep to cut widths on a binary grid, where no step of the search rounds.
  if (shape == Shape::Whole && st.cut == 0.1f) st.cut = 2.0f;
  if (shape == Shape::FineCut) st.cut = 3.175f;
  std::vector<long long> tenths;  // lengths in units of 1 / scale
  const double scale = shape == Shape::Whole || shape == Shape::FineCut ? 1.0 : 10.0;
  int pieces_before = 0;
  if (shape != Shape::Crowded) {
    const double ratio = real(0.85, 0.92);
    const double top = real(300, 4000);
    const int n = whole(15, 40);
    for (int i = 0; i < n; ++i) {
      long long t = std::llround(top * scale * std::pow(ratio, i));
      t = std::max<long long>(t, n - i);
      if (i > 0) t = std::min(t, tenths.back() - 1);
      tenths.push_back(t);
    }
    pieces_before = whole(0, 12);
    st.remaining = static_cast<float>(real(0.3, 1.6) * top);
    if (scale == 1.0) st.remaining = std::round(st.remaining);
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
  st.len[1] = static_cast<float>(static_cast<double>(tenths.front() + 1) / scale);
  st.qty[1] = 0;
  for (int i = 2; i <= n; ++i) {
    st.len[i] = static_cast<float>(static_cast<double>(tenths[static_cast<size_t>(i - 2)]) / scale);
    st.qty[i] = static_cast<int16_t>(shape != Shape::Crowded ? whole(1, 3) : whole(5, 30));
  }
  st.start = 2;
  opt::start_pattern(st.pattern, 0);
  for (int k = 0; k < pieces_before; ++k) st.pattern.word[opt::FIRST_PIECE_WORD + k] = 1;
  st.pattern.word[opt::FIRST_PIECE_WORD + pieces_before] = opt::PATTERN_END;
  return st;
}

inline void set_run_state(const State& st) {
  opt::bar_len[0] = std::max(st.remaining, st.len[1]) + 1;
  for (int b = 1; b < opt::BAR_SLOTS; ++b) opt::bar_len[b] = 0;
  opt::last_bar = 0;
  opt::cut_width = st.cut;
}

}  // namespace kestor::reference
