#include "report.h"
#include "sample_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestor {
namespace {

ReportInput AfterRun() { return testing::SampleReport(); }

TEST(ReportFile, WithoutPartListOrCuttingInstructionsIsSevenLines) {
  ReportInput in = AfterRun();
  EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)),
            "22-Dec-2026\r\n\r\nJob 17\r\nFrame\r\n\r\nChecked:\r\nSigned:\r\n");

  // Empty texts keep their lines.
  in.DateText = in.CapText1 = in.CapText2 = in.BotText1 = in.BotText2 = "";
  EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)),
            "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(ReportFile, PartListColumns) {
  struct Case {
    std::vector<ReportPart> parts;
    std::string lines;  // what follows the heading line
  };
  const Case cases[] = {
      // Heading, then an empty line: nothing in between for an empty table.
      {{}, ""},
      // A blank, the number and a blank; blanks up to column 14; from column 15 a blank,
      // the quantity and a blank: the digits stand one column right of their headings.
      {{{2500.0F, 4}}, " 2500          4 \r\n"},
      {{{1234.567F, 32767}, {0.5F, 1}}, " 1234.567      32767 \r\n 0.5           1 \r\n"},
      // A length that fills its zone exactly: the quantity follows its trailing blank.
      {{{1.234567E+20F, 2}}, " 1.234567E+20  2 \r\n"},
  };
  for (const Case& c : cases) {
    ReportInput in;
    in.PL = true;
    in.parts = c.parts;
    EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)),
              "\r\n\r\n\r\n\r\n\r\n"
              "  PART LIST\r\n"
              "Length        Quantity\r\n" +
                  c.lines + "\r\n\r\n\r\n");
  }
}

TEST(ReportFile, FullReportReportsOnlyTheBarsOfTheLastRun) {
  ReportInput in = AfterRun();
  in.PL = in.CL = true;
  EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)),
            "22-Dec-2026\r\n"
            "\r\n"
            "Job 17\r\n"
            "Frame\r\n"
            "\r\n"
            "  PART LIST\r\n"
            "Length        Quantity\r\n"
            " 2500          4 \r\n"
            " 2.5           3 \r\n"
            "\r\n"
            "  Cut Width: 3\r\n"
            "  CUTTING INSTRUCTIONS:\r\n"
            "\r\n"
            "3 x 6000 =  2500 + 2500 ; residue 994\r\n"
            "1 x 3000 =  2.5 + 2.5 + 2.5 ; residue 2983.5\r\n"
            "\r\n"
            "   TOTAL BARS: \r\n"
            " 1 bars of 3000.00\r\n"
            " 3 bars of 6000.00\r\n"
            "\r\n"
            "   TOTAL BAR LENGTH:  21000\r\n"
            "   TOTAL WASTE:       5965.5\r\n"
            "\r\n"
            "Checked:\r\n"
            "Signed:\r\n");
}

TEST(ReportFile, CuttingInstructionsWithoutPartListTakeTextsAsTheyStand) {
  // The cut width is the field's text, whatever it holds; an empty result window gives
  // the section's fixed lines only.
  ReportInput in;
  in.CL = true;
  in.WCut = " 3.50 mm";
  in.BarCount = 0;
  EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)),
            "\r\n\r\n\r\n\r\n\r\n"
            "  Cut Width:  3.50 mm\r\n"
            "  CUTTING INSTRUCTIONS:\r\n"
            "\r\n"
            "\r\n"
            "   TOTAL BARS: \r\n"
            "\r\n"
            "   TOTAL BAR LENGTH: \r\n"
            "   TOTAL WASTE:      \r\n"
            "\r\n"
            "\r\n\r\n");
}

TEST(ReportPrinter, DiffersFromTheFileOnlyInTheThreeLabels) {
  ReportInput in = AfterRun();
  in.PL = in.CL = true;
  std::vector<PrintLine> file = ReportLines(in, ReportLabels::File);
  std::vector<PrintLine> printer = ReportLines(in, ReportLabels::Printer);
  ASSERT_EQ(file.size(), printer.size());
  std::vector<std::string> differing;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i].fileText() != printer[i].fileText()) differing.push_back(printer[i].fileText());
  }
  EXPECT_EQ(differing, (std::vector<std::string>{"TOTAL BARS:       ",
                                                  "TOTAL BAR LENGTH:  21000",
                                                  "TOTAL WASTE:       5965.5"}));
}

// How the plan was made: a line of its own below the cut width, none for the least-waste
// search run to its end.
TEST(ReportFile, SaysHowThePlanWasMade) {
  struct Case {
    PlanMade made;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{true, false, false}, "  Plan: least stock"},
      {{false, true, false}, "  Plan: search stopped, the best plan found until then"},
      {{true, true, false}, "  Plan: least stock, search stopped, the best plan found until then"},
      {{false, false, true}, "  Plan: from the stock on hand"},
      {{false, true, true}, "  Plan: from the stock on hand, search stopped, the best plan found until then"},
      // A better plan could not be written: the plan is not passed off as the best found,
      // whether the search was stopped or not.
      {{false, false, false, true}, "  Plan: not the best found, a better plan could not be written"},
      {{true, true, false, true},
       "  Plan: least stock, not the best found, a better plan could not be written"},
  };
  ReportInput in = AfterRun();
  in.CL = true;
  const std::string plain = FileText(ReportLines(in, ReportLabels::File));
  for (const Case& c : cases) {
    EXPECT_EQ(PlanMadeLine(c.made), c.line);
    in.PlanNote = PlanMadeLine(c.made);
    std::string expected = plain;
    if (!c.line.empty())
      expected.replace(expected.find("  CUTTING INSTRUCTIONS:"), 0, c.line + "\r\n");
    EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)), expected);
  }
}

}  // namespace
// A plan from the stock: the result window's panel (taken from the rack, buy list,
// offcuts, waste, pieces not cut) after the totals of the cutting instructions.
TEST(ReportFile, StockPlanAfterTheTotals) {
  ReportInput in = AfterRun();
  in.CL = true;
  const std::string plain = FileText(ReportLines(in, ReportLabels::File));
  in.StockPlan = {"TO BUY:", "  1 x 12000", "NOT CUT (THE STOCK IS TOO SMALL):", "  2 x 900"};
  std::string expected = plain;
  const size_t after = expected.find("TOTAL WASTE:");
  const size_t at = expected.find("\r\n", after) + 4;  // the empty line after the totals
  expected.insert(at, "  TO BUY:\r\n    1 x 12000\r\n  NOT CUT (THE STOCK IS TOO SMALL):\r\n"
                      "    2 x 900\r\n\r\n");
  EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)), expected);
  // Without the cutting instructions, none of it.
  in.CL = false;
  EXPECT_EQ(FileText(ReportLines(in, ReportLabels::File)).find("TO BUY"), std::string::npos);
}

}  // namespace kestor
