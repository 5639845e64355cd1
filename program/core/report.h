// The calculation report as print lines, put together from what the windows hold at the
// moment of output. The same lines go to a report file and to the printer; only the
// three labels of the result section differ between the two.
#pragma once

#include "printline.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestor {

struct ReportPart {
  float length = 0;
  int16_t qty = 0;
};

// A snapshot of the windows' contents. Texts are 8-bit text as they go into the file.
struct ReportInput {
  // Report window.
  std::string DateText, CapText1, CapText2, BotText1, BotText2;
  bool PL = false;  // the report carries the part list
  bool CL = false;  // the report carries the cutting instructions
  // Main window: the part table, slots 1 to NextSlot - 1 in table order.
  std::vector<ReportPart> parts;
  // The cut-width text of the run whose plan the result window shows.
  std::string WCut;
  int BarCount = 0;  // bar lengths of the last CUT; only these slots are reported
  // Result window.
  std::vector<std::string> List;
  std::array<std::string, 4> TotalBars, Label1;
  std::string TotalLength, Wastage;
  // How the plan was made when not by the least-waste search run to its end
  // (PlanMadeLine): a line of its own in the cutting instructions; empty otherwise.
  std::string PlanNote;
  // A plan from the stock on hand: what is taken from the rack, the buy list, the offcuts
  // to keep, the waste and the pieces not cut, as the result window's panel lists them;
  // printed after the totals of the cutting instructions. Empty for other plans.
  std::vector<std::string> StockPlan;
  // The "Cut list" section, after the cutting instructions; empty when not asked for.
  std::vector<PrintLine> CutList;
};

// How the plan of the last completed run was made: by the least-stock search, or from the
// stock on hand (FROM STOCK), and whether its search was stopped before its end (the plan
// is then the best found so far).
struct PlanMade {
  bool leastStock = false;
  bool stopped = false;
  bool fromStock = false;
  // A better plan the search found could not be written (a full disk): the plan is an
  // earlier one.
  bool notBest = false;
};

// The report's line that says so; empty for the least-waste search run to its end, whose
// report stays as it always was.
std::string PlanMadeLine(PlanMade made);

enum class ReportLabels { File, Printer };

// The labels of the result section for each destination, blanks included.
struct ResultLabels {
  const char* bars;
  const char* length;
  const char* waste;
};
ResultLabels LabelsFor(ReportLabels which);

// Every line of the report, in order: date, empty, two captions, empty, the part list
// when PL is set, the cutting instructions when CL is set, the cut list, the two bottom
// lines.
std::vector<PrintLine> ReportLines(const ReportInput& in, ReportLabels labels);

// The part list section: its heading lines, one line per part, an empty line.
void AppendPartList(std::vector<PrintLine>& out, const std::vector<ReportPart>& parts);

// The result lines of the cutting instructions: the plan's lines, the bars used of each
// bar length and the two totals.
void AppendResultLines(std::vector<PrintLine>& out, const ReportInput& in,
                       ReportLabels labels);

}  // namespace kestor
