// Taking the result window's pattern lines apart for the cutting diagram.
#include "cutplan.h"
#include "pattern_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestor;

namespace {

// A pattern as the result file writes it, as the lines the result window lists.
std::vector<std::string> Written(int count, const std::string& bar,
                                 const std::vector<std::string>& pieces,
                                 const std::string& residue) {
  const std::string text =
      std::to_string(count) + " x " + kestor::testing::ExpectedPatternText(bar, pieces, residue);
  std::vector<std::string> lines;
  size_t b = 0;
  for (size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1)
    lines.push_back(text.substr(b, e - b));
  lines.push_back(text.substr(b));
  return lines;
}

std::vector<double> Lengths(const CutPattern& p) {
  std::vector<double> out;
  for (const CutPiece& piece : p.pieces) out.push_back(piece.length);
  return out;
}

}  // namespace

TEST(CutPlan, PatternsWithTheirPiecesInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int count;
    double bar;
    std::vector<double> pieces;
    double residue;
  };
  const std::vector<std::string> wrapped = Written(1, "600", std::vector<std::string>(23, "25"), "25");
  const std::vector<std::string> wrapAtEnd = Written(1, "600", std::vector<std::string>(12, "25"), "300");
  ASSERT_EQ(wrapped.size(), 3u);
  ASSERT_EQ(wrapAtEnd.size(), 2u);
  ASSERT_EQ(wrapAtEnd[1], "            ; residue 300");
  const Case cases[] = {
      {"plain", {"3 x 600 =  150 + 150 + 200 ; residue 91"}, 3, 600, {150, 150, 200}, 91},
      {"one piece", {"1 x 300 =  149 ; residue 0"}, 1, 300, {149}, 0},
      {"wrapped twice", wrapped, 1, 600, std::vector<double>(23, 25), 25},
      {"wrapped after the last piece", wrapAtEnd, 1, 600, std::vector<double>(12, 25), 300},
      {"exponent forms", {"2 x 1e+06 =  600000 + 399990 ; residue 1.5e-05"}, 2, 1e6,
       {600000, 399990}, 1.5e-5},
      // The exponent's own sign is no plus between pieces.
      {"pieces in exponent form", {"1 x 3e+06 =  1e+06 + 1.5e+06 + 2.5e-05 ; residue 499997"},
       1, 3e6, {1e6, 1.5e6, 2.5e-5}, 499997},
      {"pieces in exponent form, wrapped",
       Written(1, "2e+07", std::vector<std::string>(11, "1e+06"), "9e+06"), 1, 2e7,
       std::vector<double>(11, 1e6), 9e6},
      {"200 pieces, far beyond what a bar holds today",
       Written(7, "12000", std::vector<std::string>(200, "50"), "1400"), 7, 12000,
       std::vector<double>(200, 50), 1400},
  };
  for (const Case& c : cases) {
    CutPlan plan;
    ParsePatternLines(c.lines, plan);
    ASSERT_TRUE(plan.ok()) << c.what << ": " << plan.error;
    ASSERT_EQ(plan.patterns.size(), 1u) << c.what;
    const CutPattern& p = plan.patterns[0];
    EXPECT_EQ(p.count, c.count) << c.what;
    EXPECT_EQ(p.bar, c.bar) << c.what;
    EXPECT_EQ(Lengths(p), c.pieces) << c.what;
    EXPECT_EQ(p.residue, c.residue) << c.what;
  }
}

TEST(CutPlan, TextsStayAsWrittenAndLengthsAreCountedOverThePlan) {
  CutPlan plan;
  ParsePatternLines({"3 x 6000 =  1500 + 980 + 1500 + 2.5 ; residue 12",
                     "",  // an empty entry of the list is passed over
                     "1 x 3000 =  2.5 + 2400 ; residue 588.5"},
                    plan);
  ASSERT_TRUE(plan.ok()) << plan.error;
  ASSERT_EQ(plan.patterns.size(), 2u);
  EXPECT_EQ(plan.patterns[0].barText, "6000");
  EXPECT_EQ(plan.patterns[1].residueText, "588.5");
  EXPECT_EQ(plan.patterns[0].pieces[3].text, "2.5");

  // Longest first, with the pieces the plan cuts: counts times occurrences.
  ASSERT_EQ(plan.lengths.size(), 4u);
  const std::pair<std::string, int64_t> expected[] = {
      {"2400", 1}, {"1500", 6}, {"980", 3}, {"2.5", 4}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(plan.lengths[i].text, expected[i].first);
    EXPECT_EQ(plan.lengths[i].quantity, expected[i].second);
  }
  // The same length has the same kind in every pattern.
  EXPECT_EQ(plan.patterns[0].pieces[0].kind, 1);
  EXPECT_EQ(plan.patterns[0].pieces[2].kind, 1);
  EXPECT_EQ(plan.patterns[0].pieces[3].kind, 3);
  EXPECT_EQ(plan.patterns[1].pieces[0].kind, 3);
  EXPECT_EQ(plan.patterns[1].pieces[1].kind, 0);
}

// A sheet that left a pattern out would leave bars uncut: a line that cannot be read
// refuses the whole plan.
TEST(CutPlan, AnUnreadableLineRefusesThePlan) {
  const std::vector<std::vector<std::string>> cases = {
      {"            + 25 ; residue 3"},                        // continues nothing
      {"1 x 600 =  300 + 250 ; residue 44", "TOTAL:"},         // no pattern line
      {"1 x 600 =  300 + 250"},                                // no residue
      {"1 x 600 =  300 + abc ; residue 44"},                   // a piece that is no number
      {"0 x 600 =  300 ; residue 297"},                        // no bar to cut
      {"1 x 600 =  300 + -5 ; residue 297"},                   // a piece of no length
      {"1 x =  300 ; residue 297"},                            // no bar length
      {"1 x 600 =  300 250 ; residue 44"},                     // two pieces, no plus
      {"1 x 600 =  1e+ + 250 ; residue 44"},                   // an exponent cut short
  };
  for (const auto& lines : cases) {
    CutPlan plan;
    ParsePatternLines(lines, plan);
    EXPECT_FALSE(plan.ok()) << lines.front();
    EXPECT_TRUE(plan.patterns.empty()) << lines.front();
  }
  CutPlan none;
  ParsePatternLines({}, none);
  EXPECT_TRUE(none.ok());
  EXPECT_TRUE(none.patterns.empty());
}

// The pattern texts hold six significant digits; the part table of the run tells the
// lengths themselves, and where two lengths print alike the plan says so instead of
// merging them.
TEST(CutPlan, PartTableTellsLengthsThatPrintAlike) {
  const std::vector<std::string> lines = {
      "1 x 1.23457e+06 =  1e+06 + 1234.57 + 1234.5 + 1234.57 ; residue 227804",
      "3 x 6000 =  1234.57 + 1234.5 + 2.5 ; residue 3525.43"};
  RunTables run;
  run.parts = {{1e6F, 1}, {1234.567F, 2}, {1234.566F, 3}, {1234.5F, 4}, {2.5F, 3}};
  run.bars = {6000, 1234567};
  ASSERT_EQ(PatternText(1234.567F), "1234.57");
  ASSERT_EQ(PatternText(1234.566F), "1234.57");
  ASSERT_EQ(PatternText(1e6F), "1e+06");

  CutPlan plan;
  ParsePatternLines(lines, plan, run);
  ASSERT_TRUE(plan.ok()) << plan.error;
  ASSERT_EQ(plan.lengths.size(), 4u);
  // Longest first: a length the table tells has its own value and display form.
  EXPECT_EQ(plan.lengths[0].text, "1000000");
  EXPECT_EQ(plan.lengths[0].length, 1e6);
  EXPECT_TRUE(plan.lengths[0].alike.empty());
  // The two that print alike: one entry that names both and is flagged.
  const CutLength& alike = plan.lengths[1];
  EXPECT_EQ(alike.text, "1234.57*");
  EXPECT_EQ(alike.printed, "1234.57");
  EXPECT_EQ(alike.quantity, 5);
  ASSERT_EQ(alike.alike.size(), 2u);
  EXPECT_EQ(alike.alike[0].length, 1234.567F);
  EXPECT_EQ(alike.alike[0].quantity, 2);
  EXPECT_EQ(alike.alike[1].length, 1234.566F);
  EXPECT_EQ(plan.lengths[2].text, "1234.5");
  EXPECT_EQ(plan.lengths[2].quantity, 4);
  EXPECT_EQ(plan.lengths[3].text, "2.5");
  EXPECT_EQ(plan.patterns[0].pieces[1].kind, 1);
  EXPECT_EQ(plan.patterns[0].pieces[2].kind, 2);
  EXPECT_EQ(plan.patterns[1].pieces[0].kind, 1);
  // Pieces and bars take the table's lengths; "1.23457e+06" is the bar 1234567.
  EXPECT_EQ(plan.patterns[0].pieces[0].length, 1e6);
  EXPECT_EQ(plan.patterns[0].bar, 1234567.0);
  EXPECT_EQ(plan.patterns[0].barText, "1234567");
  EXPECT_EQ(plan.patterns[1].pieces[2].length, 2.5);
  EXPECT_EQ(plan.patterns[1].pieces[1].length, 1234.5);

  // Without the table the texts are all there is: the alike lengths are one length.
  CutPlan bare;
  ParsePatternLines(lines, bare);
  ASSERT_TRUE(bare.ok()) << bare.error;
  EXPECT_EQ(bare.lengths[1].text, "1234.57");
  EXPECT_TRUE(bare.lengths[1].alike.empty());
  EXPECT_EQ(bare.patterns[0].barText, "1.23457e+06");
  EXPECT_EQ(bare.patterns[0].pieces[0].length, 1e6);
}

TEST(CutPlan, WasteShare) {
  EXPECT_EQ(WasteShare(18000, 123.5), "0.7 %");
  EXPECT_EQ(WasteShare(6000, 0), "0.0 %");
  EXPECT_EQ(WasteShare(0, 0), "");
}
