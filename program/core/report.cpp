/*
 * Builds the report as a list of print lines from a snapshot of the windows, without doing any
 * output itself. ReportLines fixes the order and calls the two Append functions for the part list
 * and the result section, each adding to the end of the same vector. The label choice passes
 * through to the result section and changes nothing else.
 */
#include "report.h"

#include <algorithm>

namespace kestor {

ResultLabels LabelsFor(ReportLabels which) {
  if (which == ReportLabels::File)
    return {"   TOTAL BARS: ", "   TOTAL BAR LENGTH: ", "   TOTAL WASTE:      "};
  return {"TOTAL BARS:       ", "TOTAL BAR LENGTH: ", "TOTAL WASTE:      "};
}

void AppendPartList(std::vector<PrintLine>& out, const std::vector<ReportPart>& parts) {
  out.push_back(PrintLine("  PART LIST"));
  out.push_back(PrintLine().text("Length").zone().text("Quantity"));
  for (const ReportPart& p : parts)
    out.push_back(PrintLine().number(p.length).zone().number(static_cast<double>(p.qty)));
  out.emplace_back();
}

void AppendResultLines(std::vector<PrintLine>& out, const ReportInput& in,
                       ReportLabels labels) {
  const ResultLabels l = LabelsFor(labels);
  for (const std::string& entry : in.List) out.push_back(PrintLine(entry));
  out.emplace_back();
  out.push_back(PrintLine(l.bars));
  // BarCount comes from the last CUT and is at most the four slots of the window; a value
  // outside that range reports the slots that exist and nothing beyond them.
  const int bars = std::clamp(in.BarCount, 0, static_cast<int>(in.TotalBars.size()));
  // A BarCount of 7 prints four lines, a negative one none.
  for (int i = 0; i < bars; ++i) {
    const auto slot = static_cast<size_t>(i);
    out.push_back(PrintLine().text(in.TotalBars[slot]).text(" bars ").text(in.Label1[slot]));
  }
  out.emplace_back();
  out.push_back(PrintLine().text(l.length).text(in.TotalLength));
  out.push_back(PrintLine().text(l.waste).text(in.Wastage));
}

// The first group names the source of the plan, with the stock on hand winning over least stock;
// the second tells how the search ended, with notBest winning over stopped. The first phrase added
// brings the "  Plan: " prefix, later ones a comma: fromStock with stopped gives "  Plan: from the
// stock on hand, search stopped, the best plan found until then". With no flag set the line stays
// empty, which ReportLines takes in PlanNote as no line to print.
std::string PlanMadeLine(PlanMade made) {
  std::string line;
  auto add = [&line](const char* what) { line += (line.empty() ? "  Plan: " : ", ") + std::string(what); };
  if (made.fromStock) add("from the stock on hand");
  else if (made.leastStock) add("least stock");
  if (made.notBest) add("not the best found, a better plan could not be written");
  else if (made.stopped) add("search stopped, the best plan found until then");
  return line;
}

std::vector<PrintLine> ReportLines(const ReportInput& in, ReportLabels labels) {
  std::vector<PrintLine> out;
  out.push_back(PrintLine(in.DateText));
  out.emplace_back();
  out.push_back(PrintLine(in.CapText1));
  out.push_back(PrintLine(in.CapText2));
  out.emplace_back();
  if (in.PL) AppendPartList(out, in.parts);
  if (in.CL) {
    out.push_back(PrintLine().text("  Cut Width: ").text(in.WCut));
    if (!in.PlanNote.empty()) out.push_back(PrintLine(in.PlanNote));
    out.push_back(PrintLine("  CUTTING INSTRUCTIONS:"));
    out.emplace_back();
    AppendResultLines(out, in, labels);
    out.emplace_back();
    // The stock plan belongs to the cutting instructions, so without CL it is left out even when
    // filled.
    if (!in.StockPlan.empty()) {
      for (const std::string& line : in.StockPlan) out.push_back(PrintLine("  " + line));
      out.emplace_back();
    }
  }
  // The cut list depends on neither PL nor CL; an empty one adds nothing.
  out.insert(out.end(), in.CutList.begin(), in.CutList.end());
  out.push_back(PrintLine(in.BotText1));
  out.push_back(PrintLine(in.BotText2));
  return out;
}

}  // namespace kestor
