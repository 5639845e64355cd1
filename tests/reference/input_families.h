#pragma once
// Seeded inputs for the cutting plan search, shared by the differential test and the
// benchmark. Every input meets what the search relies on: lengths positive, strictly
// descending and distinct in single precision, the longest part no longer than the
// longest bar, bars ascending, quantities from 1 to 32767.

#include <cstdint>
#include <string>

namespace kestor::reference {

struct CalcInput {
  float bars[5] = {0, 0, 0, 0, 0};
  int16_t last_bar = 0;
  float cut_width = 0;
  int16_t n = 0;
  float len[102] = {};
  int16_t qty[102] = {};

  std::string describe() const;  // the whole input as text, for failure messages
};

enum class Family {
  IntegerLengths,   // whole lengths, several bars
  HalfLengths,      // lengths on a grid of 0.5
  SingleLengths,    // arbitrary single-precision lengths
  PerfectFits,      // lengths that fill a bar exactly with their cuts
  EqualRatios,      // bars that are multiples of one another, so that ratios tie
  ManyShortParts,   // short parts on long bars: bars reach the 51-piece limit
  ToleranceEdges,   // lengths a hair below, at and above what is left of a bar
  WideRange,        // lengths each a fixed ratio of the one before, quantity 2, one bar
  BinaryGrids,      // lengths on binary grids from 1 to 1/1024, bars up to about 2^23 grid steps
  DecimalGrids,     // lengths on decimal grids (0.01 to 25), bars on or off the grid, up to 2e6
  NearTies,         // wide range at ratios 0.85 to 0.92 with other quantities, cuts and bars:
                    // many completions that leave the same tenths, apart by rounding alone
  FallingRatios,    // a run of the lengths of falling_ratio_input, on bars scaled to its first
};

const char* family_name(Family family);

// A random input of the family with at most max_n part lengths, drawn from the seed.
CalcInput make_input(Family family, uint64_t seed, int max_n);

// The wide-range family: lengths 600000 * ratio^i rounded to a tenth, quantity 2, one bar
// of 1000000, cut width 0. Where rounding would make a length 0 or repeat the one before,
// it is lowered to a tenth below the one before, keeping every length positive:
// the tail becomes 10 * (n - i) tenths at worst.
CalcInput wide_range_input(double ratio, int n);

// Up to n lengths that fall by a nearly constant ratio (0.84 to 0.94, each step within 1 %
// of it) on a grid of 1, 0.5, 0.25, 0.1 or 0.01, from 0.3 to 0.95 of the longest of one
// to three whole bars from 2000 to 12000; a length that the grid would make equal to the
// one before is one step below it, and where the grid runs out the lengths go on down in
// thousandths (so that they leave the grid), and stop where those run out too.
// Quantities 1 to 20, cut width 0, 0.005, 0.5, 1, 2 or 3.
CalcInput falling_ratio_input(uint64_t seed, int n);

// Random integer lengths from 50 to 3000, quantities 1 to 20, bars 3000, 6000 and 12000,
// cut width 3 (the shape used for the timing figures).
CalcInput integer_input(uint64_t seed, int n);

// As integer_input, but lengths are arbitrary single-precision values.
CalcInput single_input(uint64_t seed, int n);

}  // namespace kestor::reference
