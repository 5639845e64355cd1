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
  // The part length of the run where the part table tells it (as the decimal the user
  // typed, see TypedValue), else the value of text.
  double length = 0;
  std::string text;  // as the pattern line writes it, e.g. "1500", "2.5" or "1e+06"
  int kind = 0;      // index of its length in CutPlan::lengths
};

struct CutPattern {
  int count = 0;  // bars cut this way
  double bar = 0;
  std::string barText;
  std::vector<CutPiece> pieces;  // in cutting order
  double residue = 0;
  std::string residueText;
  // A plan from the stock on hand: where the bar comes from, and whether its leftover is
  // an offcut to keep (at least MIN OFFCUT). Neither for other plans.
  enum class Source { Plan, Rack, Bought };
  Source source = Source::Plan;
  bool offcut = false;
};

// A part length of the run that made the plan, with its quantity, as the part table held
// it when the run started.
struct RunPart {
  float length = 0;
  int quantity = 0;
};

// What the run that made the plan was given: its part table and its bar lengths. The
// pattern texts give six significant digits; these give the lengths themselves.
struct RunTables {
  std::vector<RunPart> parts;
  std::vector<float> bars;
};

// One part length of the plan with the pieces of it that the plan cuts.
struct CutLength {
  double length = 0;
  // How the sheet names it: the part table's length in the display form where the table
  // tells it ("1234.567", "1000000"), else the pattern text; for pieces that stand for
  // several lengths (alike below), the pattern text with "*" after it ("1234.57*").
  std::string text;
  int64_t quantity = 0;
  // The part lengths of the run whose pattern texts read alike and so cannot be told
  // apart in the plan (1234.567 and 1234.566 both read "1234.57"), longest first; empty
  // for a length the plan names unmistakably.
  std::vector<RunPart> alike;
  std::string printed;  // the pattern text they share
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
// "<count> x <bar> = <piece> + <piece> + ... ; residue <residue>", every number in any
// form the result file writes ("1500", "2.5", "1e+06", "1.5e-05"); there is no limit on
// the number of pieces. On success fills patterns and lengths (with their quantities);
// on failure sets error and leaves patterns empty.
//
// run, the tables of the run, tells each piece's length: a piece whose text is that of
// one part length gets that length; one whose text several part lengths share gets a
// length of its own in lengths with those parts in alike; one whose text no part length
// has (or with no table) keeps the value of its text. A bar length whose text is that
// of one bar length of the run gets that length, and its text the display form.
void ParsePatternLines(const std::vector<std::string>& lines, CutPlan& plan,
                       const RunTables& run = {});

// A single-precision length as the decimal the user typed: the double nearest to its
// display form (1234.567F gives 1234.567, not 1234.5670166...), so that sums of lengths
// come out as the user would work them out.
double TypedValue(float length);

// The pattern text of a length: as the optimisers write a piece, "%g" of the single
// precision length widened to double, whatever the program's locale.
std::string PatternText(float length);

// The waste's share of the total bar length in per cent with one decimal ("0.7 %");
// empty when the total bar length is not above 0.
std::string WasteShare(double totalLength, double totalWaste);

}  // namespace kestor
