// The cutting plan as a cutting sheet needs it: the patterns of the result window's list
// taken apart into count, bar length, pieces in cutting order and residue, with the cut
// width of the run, the bars used of each bar length and the two totals as the window
// shows them. The numbers keep the texts the result file wrote, so the sheet shows the
// same figures as the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

struct CutPiece {
  double length = 0;
  std::string text;  // as the pattern line writes it, e.g. "1500" or "2.5"
  int kind = 0;      // index of its length in CutPlan::lengths
};

struct CutPattern {
  int count = 0;  // bars cut this way
  double bar = 0;
  std::string barText;
  std::vector<CutPiece> pieces;  // in cutting order
  double residue = 0;
  std::string residueText;
};

// One part length of the plan with the pieces of it that the plan cuts.
struct CutLength {
  double length = 0;
  std::string text;
  int64_t quantity = 0;
};

struct CutPlan {
  std::vector<CutPattern> patterns;
  // The distinct piece lengths, longest first; CutPiece::kind indexes this list.
  std::vector<CutLength> lengths;
  float cutWidth = 0;

  // Bars used of each bar length of the run, shortest bar first: the count and the bar
  // length as the result window shows them (" 3" and "6000.00").
  struct BarUse {
    std::string count;
    std::string length;
  };
  std::vector<BarUse> bars;
  // The totals as the window shows them (display forms) and their values.
  std::string totalLengthText, totalWasteText;
  double totalLength = 0, totalWaste = 0;

  // Not empty when the pattern lines could not be taken apart: which line and why. A
  // plan with such a line is not drawn at all, since a sheet that left out a pattern
  // would have bars go uncut.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Takes the pattern lines apart: a line that begins with a count and " x " starts a
// pattern, a line that begins with a blank continues the one before (the result file
// wraps long patterns so), an empty line is passed over. A pattern reads
// "<count> x <bar> = <piece> + <piece> + ... ; residue <residue>"; there is no limit on
// the number of pieces. On success fills patterns and lengths (with their quantities);
// on failure sets error and leaves patterns empty.
void ParsePatternLines(const std::vector<std::string>& lines, CutPlan& plan);

// The waste's share of the total bar length in per cent with one decimal ("0.7 %");
// empty when the total bar length is not above 0.
std::string WasteShare(double totalLength, double totalWaste);

}  // namespace kestor
