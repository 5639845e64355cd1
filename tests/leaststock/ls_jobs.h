// Seeded job families for the least-stock mode's tests and benchmark. A job is in the
// form _calc takes: five bar slots ascending, the cut width, parts longest first with no
// length twice (slot 0 unused) and 16-bit quantities.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kestor::ls::jobs {

struct CalcJob {
  float bar[5] = {};
  int16_t last_bar = 0;
  float cut = 0.0f;
  std::vector<float> len{0.0f};    // slot 0 unused
  std::vector<int16_t> qty{0};     // slot 0 receives n
  int16_t n() const { return static_cast<int16_t>(len.size() - 1); }
  long items() const {
    long total = 0;
    for (size_t i = 1; i < qty.size(); ++i) total += qty[i];
    return total;
  }
};

// Parts from a multiset of lengths: equal lengths merged, longest first.
inline CalcJob from_lengths(const std::vector<float>& bars, float cut,
                            const std::map<float, long, std::greater<float>>& pieces) {
  CalcJob job;
  for (size_t b = 0; b < bars.size(); ++b) job.bar[b] = bars[b];
  job.last_bar = static_cast<int16_t>(bars.size() - 1);
  job.cut = cut;
  for (const auto& [len, qty] : pieces) {
    job.len.push_back(len);
    job.qty.push_back(static_cast<int16_t>(std::min<long>(qty, 32767)));
  }
  return job;
}

// Uniform bin packing: `items` lengths drawn from 20 to 100 on bars of 150, no cut width.
inline CalcJob uniform(int items, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(20, 100);
  std::map<float, long, std::greater<float>> pieces;
  for (int k = 0; k < items; ++k) ++pieces[static_cast<float>(len(rng))];
  return from_lengths({150.0f}, 0.0f, pieces);
}

// Exact triples: `items` / 3 bars of 1000, each filled exactly by three pieces (the
// lengths on a grid of 5, so that at most 100 lengths occur), no cut width.
inline CalcJob triples(int items, unsigned seed) {
  std::mt19937 rng(seed);
  std::map<float, long, std::greater<float>> pieces;
  for (int t = 0; t < items / 3; ++t) {
    const int a = 5 * std::uniform_int_distribution<int>(76, 98)(rng);  // 380..490
    const int b = 5 * std::uniform_int_distribution<int>(50, (1000 - a) / 10)(rng);
    const int c = 1000 - a - b;
    ++pieces[static_cast<float>(a)];
    ++pieces[static_cast<float>(b)];
    ++pieces[static_cast<float>(c)];
  }
  return from_lengths({1000.0f}, 0.0f, pieces);
}

// Realistic part lists: `lengths` distinct lengths from 200 to 5000 (whole millimetres,
// some in halves), quantities 1 to 40, cut width 3 (4 for timber).
inline CalcJob realistic(const std::vector<float>& bars, int lengths, unsigned seed,
                         float cut = 3.0f) {
  std::mt19937 rng(seed);
  std::map<float, long, std::greater<float>> pieces;
  const float longest = std::min(5000.0f, bars.back());
  std::uniform_int_distribution<int> mm(200, static_cast<int>(longest));
  std::uniform_int_distribution<int> qty(1, 40);
  std::uniform_int_distribution<int> half(0, 4);
  while (static_cast<int>(pieces.size()) < lengths) {
    float len = static_cast<float>(mm(rng));
    if (half(rng) == 0 && len < longest) len += 0.5f;
    pieces.emplace(len, qty(rng));
  }
  return from_lengths(bars, cut, pieces);
}

// Short parts: 100 mm spacers (500 to 3000 of them) with a few other short lengths, from
// 12 m bars at cut width 3.
inline CalcJob short_parts(unsigned seed) {
  std::mt19937 rng(seed);
  std::map<float, long, std::greater<float>> pieces;
  pieces[100.0f] = std::uniform_int_distribution<int>(500, 3000)(rng);
  const int others = std::uniform_int_distribution<int>(0, 5)(rng);
  while (static_cast<int>(pieces.size()) < 1 + others) {
    pieces.emplace(static_cast<float>(std::uniform_int_distribution<int>(50, 600)(rng)),
                   std::uniform_int_distribution<int>(10, 400)(rng));
  }
  return from_lengths({12000.0f}, 3.0f, pieces);
}

// The program's limits: 100 lengths from 200 to 5000 with quantities up to 32767.
inline CalcJob at_limits(const std::vector<float>& bars, unsigned seed) {
  std::mt19937 rng(seed);
  std::map<float, long, std::greater<float>> pieces;
  std::uniform_int_distribution<int> mm(200, 5000);
  std::uniform_int_distribution<int> qty(1, 32767);
  while (pieces.size() < 100) pieces.emplace(static_cast<float>(mm(rng)), qty(rng));
  return from_lengths(bars, 3.0f, pieces);
}

}  // namespace kestor::ls::jobs
