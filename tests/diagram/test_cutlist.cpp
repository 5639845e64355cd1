// The cut list: each cut's mark from the bar's start and the offcut, against plans worked
// out by hand, and the report section that lists them.
#include "cutlist.h"
#include "cutplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestor;

namespace {

CutPlan Plan(const std::vector<std::string>& lines, float cut, const RunTables& run = {}) {
  CutPlan plan;
  ParsePatternLines(lines, plan, run);
  plan.cutWidth = cut;
  return plan;
}

std::vector<double> Marks(const PatternCuts& cuts) {
  std::vector<double> out;
  for (const CutMark& m : cuts.marks) out.push_back(m.mark);
  return out;
}

}  // namespace

// Worked out by hand. Piece k's mark is the pieces 1 to k and k - 1 cuts; the offcut is
// what is left after the last mark and its cut.
TEST(CutList, MarksFromTheBarsStart) {
  struct Case {
    const char* what;
    std::string line;
    float cut;
    std::vector<double> marks;
    double offcut;
  };
  const Case cases[] = {
      {"no cut width", "1 x 6000 =  2400 + 1500 + 1500 + 75.5 ; residue 524.5", 0,
       {2400, 3900, 5400, 5475.5}, 524.5},
      // 2400 | 3 | 1500 | 3 | 1500 | 3 | 75.5 | 3 | 512.5
      {"cut width 3", "1 x 6000 =  2400 + 1500 + 1500 + 75.5 ; residue 512.5", 3,
       {2400, 3903, 5406, 5484.5}, 512.5},
      {"one piece", "2 x 3000 =  1200 ; residue 1797", 3, {1200}, 1797},
      // The last cut takes the last 3: nothing is left.
      {"bar filled with its last cut", "1 x 3000 =  1497 + 1497 ; residue 0", 3, {1497, 2997}, 0},
      // Less than a cut width after the last piece: that cut only trims the end.
      {"last cut beyond the bar's end", "1 x 3000 =  1498 + 1498 ; residue 0", 3, {1498, 2999}, 0},
      {"last piece to the bar's end", "1 x 3000 =  1500 + 1497 ; residue 0", 3, {1500, 3000}, 0},
      {"no piece", "1 x 3000 = ; residue 3000", 3, {}, 3000},
  };
  for (const Case& c : cases) {
    const CutPlan plan = Plan({c.line}, c.cut);
    ASSERT_TRUE(plan.ok()) << c.what << ": " << plan.error;
    const PatternCuts cuts = CutsOf(plan, plan.patterns[0]);
    EXPECT_EQ(Marks(cuts), c.marks) << c.what;
    EXPECT_EQ(cuts.offcut, c.offcut) << c.what;
    for (size_t k = 0; k < cuts.marks.size(); ++k) EXPECT_EQ(cuts.marks[k].piece, int(k));
  }
}

// The lengths as typed, not their single-precision neighbours (1234.567F is
// 1234.5670166...), summed exactly: the marks read as worked out by hand.
TEST(CutList, MarksAreTheTypedDecimals) {
  RunTables run;
  run.parts = {{1234.567F, 2}, {0.1F, 3}, {1e6F, 2}};
  run.bars = {3000.25F, 2500000};
  const CutPlan plan = Plan({"1 x 3000.25 =  1234.57 + 1234.57 + 0.1 + 0.1 + 0.1 ; residue 523.316",
                             "1 x 2.5e+06 =  1e+06 + 1e+06 ; residue 499994"},
                            2.5F, run);
  ASSERT_TRUE(plan.ok()) << plan.error;
  const PatternCuts first = CutsOf(plan, plan.patterns[0]);
  const std::vector<std::string> expected = {"1234.567", "2471.634", "2474.234", "2476.834",
                                             "2479.434"};
  ASSERT_EQ(first.marks.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(MarkText(first.marks[k].mark), expected[k]);
  EXPECT_EQ(MarkText(first.offcut), "518.316");  // 3000.25 - 2479.434 - 2.5
  const PatternCuts second = CutsOf(plan, plan.patterns[1]);
  EXPECT_EQ(Marks(second), (std::vector<double>{1e6, 2000002.5}));
  EXPECT_EQ(MarkText(second.offcut), "499995");
}

// Lengths beyond 15 digits cannot be summed exactly; they are summed in double precision.
TEST(CutList, HugeLengthsAreSummedAsWell) {
  const CutPlan plan = Plan({"1 x 3e+20 =  1e+20 + 1.5e+20 ; residue 5e+19"}, 3);
  ASSERT_TRUE(plan.ok()) << plan.error;
  const PatternCuts cuts = CutsOf(plan, plan.patterns[0]);
  ASSERT_EQ(cuts.marks.size(), 2u);
  EXPECT_DOUBLE_EQ(cuts.marks[1].mark, 2.5e20);
  EXPECT_DOUBLE_EQ(cuts.offcut, 5e19);
}

TEST(CutList, ReportSection) {
  RunTables run;
  run.parts = {{2400, 2}, {1234.567F, 1}, {1234.566F, 1}, {75.5F, 2}};
  const CutPlan plan = Plan({"2 x 6000 =  2400 + 1234.57 + 75.5 ; residue 2281.93",
                             "1 x 3000 =  1234.57 ; residue 1762.43"},
                            3, run);
  ASSERT_TRUE(plan.ok()) << plan.error;
  EXPECT_EQ(FileText(CutListLines(plan)),
            "  CUT LIST:\r\n"
            "  Marks from the start of the bar; every cut takes 3.\r\n"
            "\r\n"
            "  Pattern 1:  2 x 6000\r\n"
            "Piece         Mark\r\n"
            " 2400          2400 \r\n"
            " 1234.57*      3637.57 \r\n"
            " 75.5          3716.07 \r\n"
            "Offcut         2280.93 \r\n"
            "\r\n"
            "  Pattern 2:  1 x 3000\r\n"
            "Piece         Mark\r\n"
            " 1234.57*      1234.57 \r\n"
            "Offcut         1762.43 \r\n"
            "\r\n"
            "  1234.57* is 1234.567 or 1234.566, which the plan prints alike; marks after it "
            "are measured with 1234.57.\r\n"
            "\r\n");

  // On paper the heading stays with the first pattern, and each pattern stands together
  // from its heading to its offcut ("k": kept with the next line).
  std::string kept;
  for (const PrintLine& line : CutListLines(plan)) kept += line.keptWithNext() ? 'k' : '.';
  EXPECT_EQ(kept, "kkk" "kkkkk." "." "kkk." "." "..");

  CutPlan bad = Plan({"1 x 600 =  300 250 ; residue 44"}, 3);
  ASSERT_FALSE(bad.ok());
  const std::string text = FileText(CutListLines(bad));
  EXPECT_EQ(text.substr(0, 13), "  CUT LIST:\r\n");
  EXPECT_NE(text.find("cannot be listed: line 1"), std::string::npos);
}
