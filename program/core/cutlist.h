// The cut list of a plan, for the saw: for each pattern the pieces in the order they are
// cut from the start of the bar, the mark of each cut measured from that start, and the
// offcut left at the end.
//
// A piece begins where the cut before it ends, so the mark of piece k (from 1) is the sum
// of the pieces 1 to k and of k - 1 cut widths: the cut itself lies after the mark, on
// the side of what is still to be cut. As the optimiser counts it, every piece takes one
// cut width, the last one included: the offcut is the bar less the last mark and one more
// cut width. Where less than a cut width is left after the last piece, that cut only
// trims the end and the offcut is 0 (the result file prints such a residue as 0 too).
//
// The sums are worked out on the decimals the user typed (1234.567, not the nearest
// single-precision value), exactly wherever they fit 15 significant digits, so a mark
// reads as it would be worked out by hand.
#pragma once

#include "cutplan.h"
#include "printline.h"

#include <string>
#include <vector>

namespace kestor {

struct CutMark {
  int piece = 0;      // index in the pattern's pieces: the order from the bar's start
  double length = 0;  // the piece's length
  double mark = 0;    // where the cut after it begins, from the bar's start
};

struct PatternCuts {
  std::vector<CutMark> marks;
  double offcut = 0;  // left after the last piece and its cut, never below 0
};

// The cut list of one pattern of plan (its cut width and lengths). A piece that stands
// for part lengths the plan's lines print alike has the length of the printed text, and
// so has every mark from it on.
PatternCuts CutsOf(const CutPlan& plan, const CutPattern& pattern);

// A number of the cut list in the program's display form without its sign blank.
std::string MarkText(double value);

// The "Cut list" section of the calculation report: its heading, then for each pattern
// its count and bar length, one line per piece with its length and its mark, and the
// offcut, each number in its own print zone; an empty line after each pattern. A plan
// that could not be read gives the heading and a line that says so.
std::vector<PrintLine> CutListLines(const CutPlan& plan);

}  // namespace kestor
