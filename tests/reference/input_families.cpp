/*
 * Turns a seed into a CalcInput with bars, a cut width and parts for the cutting search. The
 * makers set the bars first, because longest_bar and draw_lengths read them while lengths are
 * drawn. Most families hand their lengths to set_parts, which sorts them, drops repeats and adds
 * quantities; the sequences that fall by a ratio write the slots themselves and keep the order as
 * they go. Draws within a maker share one Random state, so adding, removing or moving a draw
 * changes what the same seed gives from there on.
 */
#include "input_families.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace kestor::reference {
namespace {

// A small deterministic generator (splitmix64), so that a seed means the same input
// on every platform and library.
class Random {
 public:
  // The product wraps modulo 2^64, and the added constant means that seed 0 does not start from
  // state 0.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
  // Adds a fixed odd constant to the state and mixes a copy of it for the result. The state itself
  // stays unmixed, so it runs through all 2^64 values before it repeats.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Takes the remainder of one draw, so lo must not exceed hi: with hi = lo - 1 the divisor would
  // be zero. range(0, 4) divides by 5 and gives 0 to 4.
  int range(int lo, int hi) {  // inclusive
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, which
  // gives values from 0 to just below 1.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Holds when a draw from 1 to 100 is at most percent: chance(30) accepts 1 to 30, chance(0)
  // nothing.
  bool chance(int percent) { return range(1, 100) <= percent; }

 private:
  uint64_t state_;
};

float pick_cut(Random& rnd) {
  static const float cuts[] = {0.0f, 3.0f, 5.0f, 0.7f, 2.5f};
  return cuts[rnd.range(0, 4)];
}

// Needs one to five bars: the array has five slots, and an empty list would make last_bar -1,
// which longest_bar would then use as an index. Equal bars are kept, and slots after the last bar
// are left as they were.
void set_bars(CalcInput& in, std::vector<float> bars) {
  std::sort(bars.begin(), bars.end());
  in.last_bar = static_cast<int16_t>(bars.size() - 1);
  for (size_t b = 0; b < bars.size(); ++b) in.bars[b] = bars[b];
}

std::vector<float> random_bars(Random& rnd, int lo, int hi) {
  const int count = rnd.range(1, 4);
  std::vector<float> bars;
  for (int b = 0; b < count; ++b) bars.push_back(static_cast<float>(rnd.range(lo, hi)));
  return bars;
}

// Stores the lengths (sorted descending, repeats dropped) with quantities from 1 to max_qty.
void set_parts(CalcInput& in, Random& rnd, std::vector<float> lengths, int max_qty) {
  // Descending order has to come first: unique removes only neighbours that are equal, and the
  // resize below then drops the shortest lengths.
  std::sort(lengths.begin(), lengths.end(), [](float a, float b) { return a > b; });
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  if (lengths.size() > 100) lengths.resize(100);
  in.n = static_cast<int16_t>(lengths.size());
  for (int i = 0; i < in.n; ++i) {
    // Parts count from 1, so lengths[0] goes to slot 1 and slot 0 stays unused. A quantity is
    // drawn only for a length that was kept.
    in.len[i + 1] = lengths[i];
    in.qty[i + 1] = static_cast<int16_t>(rnd.range(1, max_qty));
  }
}

// Relies on the ascending order that set_bars leaves, where the last bar is the longest.
float longest_bar(const CalcInput& in) { return in.bars[in.last_bar]; }

// Lengths drawn by `draw` and kept only when no longer than the longest bar.
template <typename Draw>
std::vector<float> draw_lengths(const CalcInput& in, int count, Draw draw) {
  // Calls draw exactly count times, and a rejected length is not drawn again, so the result can be
  // shorter than count. Callers that walk a list through draw rely on this: they pass the list's
  // size as count and never read past its end.
  std::vector<float> out;
  for (int i = 0; i < count; ++i) {
    float v = draw();
    if (v > 0 && v <= longest_bar(in)) out.push_back(v);
  }
  return out;
}

}  // namespace

// The switch has no default label, so a compiler that warns about unhandled enumerators points out
// a new family without a name. The "?" is reached only by a value outside the enum.
const char* family_name(Family family) {
  switch (family) {
    case Family::IntegerLengths: return "integer lengths";
    case Family::HalfLengths: return "half lengths";
    case Family::SingleLengths: return "single-precision lengths";
    case Family::PerfectFits: return "perfect fits";
    case Family::EqualRatios: return "equal ratios";
    case Family::ManyShortParts: return "many short parts";
    case Family::ToleranceEdges: return "tolerance edges";
    case Family::WideRange: return "wide range";
    case Family::BinaryGrids: return "binary grids";
    case Family::DecimalGrids: return "decimal grids";
    case Family::NearTies: return "near ties";
    case Family::FallingRatios: return "falling ratios";
  }
  return "?";
}

std::string CalcInput::describe() const {
  std::string text;
  char buf[128];
  // Nine significant digits tell any two floats apart, so the text identifies the exact input:
  // 0.1f prints as 0.100000001.
  std::snprintf(buf, sizeof buf, "cut %.9g, bars", static_cast<double>(cut_width));
  text += buf;
  for (int b = 0; b <= last_bar; ++b) {
    std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(bars[b]));
    text += buf;
  }
  text += ", parts";
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, " %.9gx%d", static_cast<double>(len[i]), qty[i]);
    text += buf;
  }
  return text;
}

// Families are numbered 0 to 11, so seed * 16 + family gives each pair of seed and family its own
// start. The number of parts is drawn from 0 to max_n, so an input without parts is possible. The
// families that skip set_parts write up to slot n without its limit of 100, so max_n must fit the
// 102 slots.
CalcInput make_input(Family family, uint64_t seed, int max_n) {
  Random rnd(seed * 16 + static_cast<uint64_t>(family));
  CalcInput in;
  const int n = max_n <= 0 ? 0 : rnd.range(0, max_n);
  // Drawn for every family, even where a case below replaces the value, so the draws after it
  // start from the same state in each case.
  in.cut_width = pick_cut(rnd);
  switch (family) {
    case Family::IntegerLengths: {
      set_bars(in, random_bars(rnd, 1000, 12000));
      const int lo = rnd.chance(50) ? 50 : 300;
      set_parts(in, rnd,
                draw_lengths(in, n, [&] {
                  return static_cast<float>(rnd.range(lo, static_cast<int>(longest_bar(in))));
                }),
                rnd.range(1, 30));
      break;
    }
    case Family::HalfLengths: {
      set_bars(in, random_bars(rnd, 1000, 8000));
      set_parts(in, rnd,
                draw_lengths(in, n, [&] {
                  // Draws a whole number of halves: 100 gives 50, and twice the longest bar gives
                  // the bar itself. Halves of this size are exact in a float.
                  return 0.5f * static_cast<float>(
                                    rnd.range(100, 2 * static_cast<int>(longest_bar(in))));
                }),
                rnd.range(1, 30));
      break;
    }
    case Family::SingleLengths: {
      std::vector<float> bars;
      const int count = rnd.range(1, 4);
      for (int b = 0; b < count; ++b)
        bars.push_back(rnd.chance(50) ? static_cast<float>(rnd.range(1000, 12000))
                                      : static_cast<float>(rnd.real(500, 12000)));
      set_bars(in, bars);
      // About three inputs in ten swap the tabled cut width for an arbitrary one below 6.
      if (rnd.chance(30)) in.cut_width = static_cast<float>(rnd.real(0, 6));
      set_parts(in, rnd,
                draw_lengths(in, n,
                             [&] {
                               return static_cast<float>(
                                   rnd.real(20, static_cast<double>(longest_bar(in))));
                             }),
                rnd.range(1, 30));
      break;
    }
    case Family::PerfectFits: {
      set_bars(in, random_bars(rnd, 2000, 12000));
      // m pieces of (bar + cut) / m - cut fill the bar exactly, cuts included.
      std::vector<float> lengths;
      for (int i = 0; i < n; ++i) {
        const float bar = in.bars[rnd.range(0, in.last_bar)];
        const int m = rnd.range(1, 12);
        // With m pieces there are m - 1 cuts between them. For a bar of 6000, a cut of 3 and m = 4
        // this is 6003 / 4 - 3 = 1497.75, and 4 * 1497.75 + 3 * 3 = 6000. Rounding it to 1498 in
        // half of the draws makes the four pieces need 6001, so near misses occur too.
        const double exact = (static_cast<double>(bar) + in.cut_width) / m - in.cut_width;
        const float v = static_cast<float>(rnd.chance(50) ? std::round(exact) : exact);
        if (v > 0) lengths.push_back(v);
      }
      set_parts(in, rnd, draw_lengths(in, static_cast<int>(lengths.size()),
                                      [&, i = size_t{0}]() mutable { return lengths[i++]; }),
                rnd.range(1, 30));
      break;
    }
    case Family::EqualRatios: {
      const int base = rnd.range(2, 40) * 100;
      std::vector<float> bars = {static_cast<float>(base)};
      const int count = rnd.range(1, 3);
      // Whole multiples of the base keep the bars in simple ratios. The same multiple can come up
      // twice, which leaves two equal bars.
      for (int b = 0; b < count; ++b) bars.push_back(static_cast<float>(base * rnd.range(2, 4)));
      set_bars(in, bars);
      if (rnd.chance(50)) in.cut_width = 0;
      // The division is between integers, so a base of 1000 divided by 3 gives 333. There are ten
      // divisors, so at most ten different parts remain, however large n is.
      set_parts(in, rnd,
                draw_lengths(in, n, [&] { return static_cast<float>(base / rnd.range(1, 10)); }),
                rnd.range(1, 30));
      break;
    }
    case Family::ManyShortParts: {
      set_bars(in, random_bars(rnd, 4000, 12000));
      if (rnd.chance(50)) in.cut_width = 0;
      set_parts(in, rnd,
                draw_lengths(in, n, [&] { return static_cast<float>(rnd.range(10, 150)); }), 30);
      break;
    }
    case Family::ToleranceEdges: {
      // A few long parts, and short ones that exceed what those leave by a hair.
      set_bars(in, random_bars(rnd, 1000, 6000));
      // The shortest bar, since set_bars has sorted them.
      const float bar = in.bars[0];
      static const double hairs[] = {-0.002, -0.001, -0.0005, 0, 0.0004, 0.0009,
                                     0.001,  0.0011, 0.0015,  0.002};
      std::vector<float> lengths;
      for (int i = 0; i < n; ++i) {
        const double first = static_cast<double>(rnd.range(1, static_cast<int>(bar) - 1));
        // Leaves room for two cuts, one after each piece: on a bar of 1000 with a cut of 3, a
        // first piece of 400 leaves 594, and a hair of 0.001 makes the second 594.001. Close to
        // the end of the bar the rest can turn negative; draw_lengths drops those.
        const double rest = static_cast<double>(bar) - first - 2.0 * in.cut_width;
        lengths.push_back(static_cast<float>(first));
        lengths.push_back(static_cast<float>(rest + hairs[rnd.range(0, 9)]));
      }
      // Each round added two lengths, so this keeps the pairs of about the first half of the
      // rounds. With an odd n the last long part stays without its partner.
      if (lengths.size() > static_cast<size_t>(n)) lengths.resize(static_cast<size_t>(n));
      set_parts(in, rnd, draw_lengths(in, static_cast<int>(lengths.size()),
                                      [&, i = size_t{0}]() mutable { return lengths[i++]; }),
                rnd.range(1, 10));
      break;
    }
    case Family::WideRange: {
      // The helper builds a whole new input, so the cut width drawn above is discarded.
      const double ratio = rnd.real(0.5, 0.95);
      in = wide_range_input(ratio, n);
      break;
    }
    case Family::NearTies: {
      // Lengths in tenths, which floats hold only roughly, each 0.85 to 0.92 of the one
      // before, so that the short ones can fill what is left in many ways: completions
      // that leave the same tenths then differ by the rounding of their steps alone.
      const double ratio = rnd.real(0.85, 0.92);
      const int bar_tenths = rnd.range(20000, 200000);
      static const float cuts[] = {0.0f, 0.0f, 0.1f, 0.5f, 3.0f};
      in.cut_width = cuts[rnd.range(0, 4)];
      const float bar = static_cast<float>(bar_tenths / 10.0);
      if (rnd.chance(50)) {
        // In tenths, 0.07 of the bar is 0.7 of its length, while the longest part is 0.6 of it, so
        // every part fits the shorter bar as well: 100000 tenths give bars of 10000 and 7000 and a
        // first part of 6000.
        set_bars(in, {bar, static_cast<float>(bar_tenths * 0.07)});
      } else {
        set_bars(in, {bar});
      }
      in.n = static_cast<int16_t>(n);
      long long previous = 0;
      for (int i = 0; i < n; ++i) {
        long long tenths = std::llround(bar_tenths * 0.6 * std::pow(ratio, i));
        // At least n - i tenths leaves one tenth for each part still to come, so the decreasing
        // step below can never reach zero.
        tenths = std::max<long long>(tenths, n - i);
        if (i > 0) tenths = std::min(tenths, previous - 1);
        previous = tenths;
        in.len[i + 1] = static_cast<float>(static_cast<double>(tenths) / 10.0);
        in.qty[i + 1] = static_cast<int16_t>(rnd.range(1, 3));
      }
      break;
    }
    case Family::FallingRatios: {
      // n lengths in a row from anywhere in such a sequence of 100, on bars scaled by
      // the first of them (to thousandths), so that the short lengths, where the grid
      // runs out, come up too.
      const CalcInput all = falling_ratio_input(seed, 100);
      const int count = std::min<int>(n, all.n);
      // Both ends are possible: with 100 lengths and a count of 30 the run starts after 0 to 70
      // skipped ones.
      const int offset = rnd.range(0, all.n - count);
      // If the run starts at a length a tenth of the longest, a bar of 6000 shrinks to about 600.
      // Rounding the bars up keeps them from falling below their scaled size. The cut width is not
      // scaled, so it weighs more on short runs.
      const double scale = static_cast<double>(all.len[offset + 1]) / static_cast<double>(all.len[1]);
      std::vector<float> bars;
      for (int b = 0; b <= all.last_bar; ++b)
        bars.push_back(static_cast<float>(std::ceil(static_cast<double>(all.bars[b]) * scale * 1000) / 1000));
      set_bars(in, bars);
      in.cut_width = all.cut_width;
      in.n = static_cast<int16_t>(count);
      for (int i = 1; i <= count; ++i) {
        in.len[i] = all.len[offset + i];
        in.qty[i] = all.qty[offset + i];
      }
      break;
    }
    case Family::BinaryGrids: {
      // Lengths that are whole multiples of 1/2^k; with big bars the remaining lengths
      // come near the largest whole number of grid steps a float holds exactly.
      static const int grids[] = {0, 2, 9, 10, 11};
      // The step is 2^-k, from 1 down to 1/2048.
      const int k = grids[rnd.range(0, 4)];
      const double step = std::ldexp(1.0, -k);
      // The second choice puts the longest possible bar at 0.8 to 1.2 times 2^23 steps, within the
      // 2^24 up to which a float holds every whole number. The first, 16000, is about 32.8 million
      // steps at k = 11, so there the conversion to float can round.
      const double top = rnd.chance(50) ? 16000.0 : std::ldexp(1.0, 23 - k) * rnd.real(0.8, 1.2);
      std::vector<float> bars;
      const int count = rnd.range(1, 4);
      for (int b = 0; b < count; ++b)
        bars.push_back(static_cast<float>(std::round(rnd.real(top / 4, top) / step) * step));
      set_bars(in, bars);
      static const double cuts[] = {0, 3, 0.5, 0.001953125, 0.0009765625};
      in.cut_width = static_cast<float>(cuts[rnd.range(0, 4)]);
      const double lo = top / rnd.range(20, 200);
      set_parts(in, rnd,
                draw_lengths(in, n,
                             [&] {
                               const double v = rnd.real(lo, static_cast<double>(longest_bar(in)));
                               return static_cast<float>(std::round(v / step) * step);
                             }),
                rnd.range(1, 10));
      break;
    }
    case Family::DecimalGrids: {
      // Lengths and cut width that are whole multiples of a decimal step (so in single
      // precision only near them), on bars that may lie off the step.
      static const double grid_steps[] = {0.01, 0.05, 0.1, 0.2, 0.5, 5, 25};
      const double step = grid_steps[rnd.range(0, 6)];
      const double top = rnd.chance(50) ? rnd.real(1000, 12000) : rnd.real(1e5, 2e6);
      const bool on_grid = rnd.chance(50);
      std::vector<float> bars;
      const int count = rnd.range(1, 4);
      for (int b = 0; b < count; ++b) {
        const double v = rnd.real(top / 3, top);
        bars.push_back(static_cast<float>(on_grid ? std::round(v / step) * step : v));
      }
      set_bars(in, bars);
      const int cut_steps[] = {0, 0, 1, 2, 30};
      in.cut_width = static_cast<float>(cut_steps[rnd.range(0, 4)] * step);
      // Either choice stays below the upper limit of the draw: a bar is at least top / 3, and a
      // quarter of that is top / 12.
      const double lo = rnd.chance(50) ? top / 50 : step;
      set_parts(in, rnd,
                draw_lengths(in, n,
                             [&] {
                               // A new divisor from 1 to 4 for each length shifts the mix towards
                               // short parts.
                               const double v = rnd.real(lo, static_cast<double>(longest_bar(in)) / rnd.range(1, 4));
                               return static_cast<float>(std::max(1.0, std::round(v / step)) * step);
                             }),
                rnd.range(1, 10));
      break;
    }
  }
  return in;
}

// Makes no draws: the same ratio and n give the same input. It writes slots 1 to n directly, so n
// must stay below 102.
CalcInput wide_range_input(double ratio, int n) {
  CalcInput in;
  in.bars[0] = 1000000.0f;
  in.last_bar = 0;
  in.cut_width = 0;
  in.n = static_cast<int16_t>(n);
  long long previous = 0;
  for (int i = 0; i < n; ++i) {
    long long tenths = std::llround(6000000.0 * std::pow(ratio, i));
    // The length before is at least n - i + 1 tenths, so one less is still at least n - i, and the
    // last part keeps at least one tenth. With ratio 0.5 and n = 40, i = 18 gives 23 tenths; i =
    // 19 would give 11 but is raised to 21, and from there the lengths fall by one tenth each.
    tenths = std::max<long long>(tenths, n - i);
    if (i > 0) tenths = std::min(tenths, previous - 1);
    previous = tenths;
    // Floats below 2^20 lie at most 1/16 apart, so lengths that differ by a tenth stay distinct.
    in.len[i + 1] = static_cast<float>(static_cast<double>(tenths) / 10.0);
    in.qty[i + 1] = 2;
  }
  return in;
}

CalcInput falling_ratio_input(uint64_t seed, int n) {
  // No family has the number 15, so this start differs from those make_input uses for the same
  // seed.
  Random rnd(seed * 16 + 15);
  CalcInput in;
  std::vector<float> bars;
  const int count = rnd.range(1, 3);
  for (int b = 0; b < count; ++b) bars.push_back(static_cast<float>(rnd.range(2000, 12000)));
  std::sort(bars.begin(), bars.end());
  bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
  set_bars(in, bars);
  static const float cuts[] = {0.0f, 0.005f, 0.5f, 1.0f, 2.0f, 3.0f};
  in.cut_width = cuts[rnd.range(0, 5)];
  // Lengths are worked out in whole thousandths.
  static const long long grids[] = {1000, 500, 250, 100, 10};
  const long long grid = grids[rnd.range(0, 4)];
  const double ratio = rnd.real(0.84, 0.94);
  double ideal = static_cast<double>(longest_bar(in)) * 1000 * rnd.real(0.3, 0.95);
  long long previous = 0;
  in.n = 0;
  for (int i = 0; i < n; ++i) {
    // Rounds to the grid from ideal, which is carried on unrounded, so rounding errors do not add
    // up along the sequence.
    long long v = std::llround(ideal / static_cast<double>(grid)) * grid;
    if (i > 0 && v >= previous) v = previous - grid;
    // On a grid of 1000, a previous length of 1000 and an ideal of 900 give 1000 again, then 0
    // after one grid step down, and so 999 here. Once previous is 1, this gives 0 too and the loop
    // ends with fewer than n parts.
    if (v <= 0) v = previous - 1;
    if (v <= 0) break;
    previous = v;
    ideal *= ratio * rnd.real(0.99, 1.01);
    ++in.n;
    in.len[in.n] = static_cast<float>(static_cast<double>(v) / 1000.0);
    in.qty[in.n] = static_cast<int16_t>(rnd.range(1, 20));
  }
  return in;
}

CalcInput integer_input(uint64_t seed, int n) {
  Random rnd(seed);
  CalcInput in;
  set_bars(in, {3000.0f, 6000.0f, 12000.0f});
  in.cut_width = 3;
  std::set<int> seen;
  std::vector<float> lengths;
  // Repeats are drawn again rather than left for set_parts to drop, so the input has exactly n
  // parts up to its limit of 100. Only 2951 values exist; a larger n would never finish.
  while (static_cast<int>(lengths.size()) < n) {
    const int v = rnd.range(50, 3000);
    if (seen.insert(v).second) lengths.push_back(static_cast<float>(v));
  }
  set_parts(in, rnd, lengths, 20);
  return in;
}

CalcInput single_input(uint64_t seed, int n) {
  Random rnd(seed);
  CalcInput in;
  set_bars(in, {3000.0f, 6000.0f, 12000.0f});
  in.cut_width = 3;
  std::vector<float> lengths;
  while (static_cast<int>(lengths.size()) < n) {
    const float v = static_cast<float>(rnd.real(50, 3000));
    // Compares after the conversion to float, since two different doubles can become the same
    // float.
    if (std::find(lengths.begin(), lengths.end(), v) == lengths.end()) lengths.push_back(v);
  }
  set_parts(in, rnd, lengths, 20);
  return in;
}

}  // namespace kestor::reference
