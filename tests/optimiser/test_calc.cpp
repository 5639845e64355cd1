// Whole searches through the built library's _calc, compared with result files worked
// out by hand.
#include "optimiser_test_support.h"

#include <cmath>

namespace kestor::opt::testing {
namespace {

struct CalcCase {
  const char* name;
  CalcInput input;
  std::string expected;
};

void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.name; }

class CalcFile : public ::testing::TestWithParam<CalcCase> {};

TEST_P(CalcFile, WritesTheBestPlan) {
  const CalcCase& c = GetParam();
  const auto file = ScratchDir() / "tmp.out";
  EXPECT_EQ(RunCalc(c.input, file), c.expected);
}

const std::string k25 = " 25 +";
const std::string kWrap = "            +";

INSTANTIATE_TEST_SUITE_P(
    Examples, CalcFile,
    ::testing::Values(
        // Two patterns on the short bar are merged onto the long bar; the builds for
        // s = 2 and 3 score the same and leave the file alone.
        CalcCase{"MergedOntoLongerBar",
                 {{400, 600}, 0, {{200, 2}, {150, 1}}},
                 CrLfLines({"1 x 600 =  200 + 200 + 150 ; residue 50", "BARS:", "0  400.00",
                            "1  600.00", "TOTAL:", "600.00  50.00"})},
        // One pattern used five times: one use by the generator plus a repeat count of 4.
        CalcCase{"RepeatCountOfFour",
                 {{600}, 0, {{400, 5}}},
                 CrLfLines({"5 x 600 =  400 ; residue 200", "BARS:", "5  600.00", "TOTAL:",
                            "3000.00 1000.00"})},
        // Pieces 1, 1, 2 leave quantities 7 and 2: min(7 / 2, 2 / 1) = 2 more uses, which
        // leave 3 and 0. Two of the three 400s then make a pattern of their own with no
        // repeat (1 / 2 = 0), and the last one a third.
        CalcCase{"RepeatCountOverRuns",
                 {{1000}, 0, {{400, 9}, {200, 3}}},
                 CrLfLines({"3 x 1000 =  400 + 400 + 200 ; residue 0",
                            "1 x 1000 =  400 + 400 ; residue 200",
                            "1 x 1000 =  400 ; residue 600", "BARS:", "5  1000.00", "TOTAL:",
                            "5000.00 800.00"})},
        // Pieces 1, 1 leave one piece: no repeat, and the next pattern serves part 1.
        CalcCase{"NoRepeatWhenTooFewLeft",
                 {{1000}, 0, {{500, 3}}},
                 CrLfLines({"1 x 1000 =  500 + 500 ; residue 0", "1 x 1000 =  500 ; residue 500",
                            "BARS:", "2  1000.00", "TOTAL:", "2000.00 500.00"})},
        // The build for s = 2 ends with 230 + 230 on 500 cut three times, after 340 on
        // 500. Merging the two onto 800 would score 0 but drop two of those bars, so
        // the step does not run for a repeated last pattern, and the plan of s = 1
        // (80) stays the best.
        CalcCase{"NoMergeOfRepeatedLastPattern",
                 {{500, 800}, 0, {{340, 1}, {230, 6}}},
                 CrLfLines({"1 x 800 =  340 + 230 + 230 ; residue 0",
                            "2 x 500 =  230 + 230 ; residue 40", "BARS:", "2  500.00",
                            "1  800.00", "TOTAL:", "1800.00  80.00"})},
        CalcCase{"NoParts",
                 {{300, 600}, 5, {}},
                 CrLfLines({"BARS:", "0  300.00", "0  600.00", "TOTAL:", "  0.00   0.00"})},
        // A part as long as the bar leaves -cut_width, printed and totalled as 0.
        CalcCase{"NegativeResiduePrintsZero",
                 {{600}, 5, {{600, 2}}},
                 CrLfLines({"2 x 600 =  600 ; residue 0", "BARS:", "2  600.00", "TOTAL:",
                            "1200.00   0.00"})},
        // With cut width 5 two 3000s do not share a 6000 bar; with 0 they do.
        CalcCase{"CutWidthKeepsPiecesApart",
                 {{6000}, 5, {{3000, 2}}},
                 CrLfLines({"2 x 6000 =  3000 ; residue 2995", "BARS:", "2  6000.00", "TOTAL:",
                            "12000.00 5990.00"})},
        CalcCase{"NoCutWidthPiecesShareBar",
                 {{6000}, 0, {{3000, 2}}},
                 CrLfLines({"1 x 6000 =  3000 + 3000 ; residue 0", "BARS:", "1  6000.00",
                            "TOTAL:", "6000.00   0.00"})},
        // Wraps after the 12th piece (66 characters) and the 22nd (130).
        CalcCase{"WrapsAfter12thAnd22nd",
                 {{600}, 0, {{25, 23}}},
                 CrLfLines({"1 x 600 = " + Repeat(k25, 12), kWrap + Repeat(k25, 10),
                            kWrap + " 25 ; residue 25", "BARS:", "1  600.00", "TOTAL:",
                            "600.00  25.00"})},
        // A wrap after the last piece leaves the residue on a line of its own.
        CalcCase{"WrapAfterLastPiece",
                 {{600}, 0, {{25, 12}}},
                 CrLfLines({"1 x 600 = " + Repeat(k25, 12), "            ; residue 300",
                            "BARS:", "1  600.00", "TOTAL:", "600.00 300.00"})},
        // 60 pieces of 100 fit a bar of 6000, but a pattern holds 51. The 51 pieces wrap
        // after pieces 10, 19, 27, 36 and 44, where the text reaches 67, 135, 197, 265
        // and 327 characters (65 per line so far); the other 9 go on a second bar.
        CalcCase{"FiftyOnePiecesWrapFiveTimes",
                 {{6000}, 0, {{100, 60}}},
                 CrLfLines({"1 x 6000 = " + Repeat(" 100 +", 10),
                            kWrap + Repeat(" 100 +", 9),
                            kWrap + Repeat(" 100 +", 8),
                            kWrap + Repeat(" 100 +", 9),
                            kWrap + Repeat(" 100 +", 8),
                            kWrap + Repeat(" 100 +", 6) + " 100 ; residue 900",
                            "1 x 6000 = " + Repeat(" 100 +", 8) + " 100 ; residue 5100",
                            "BARS:", "2  6000.00", "TOTAL:", "12000.00 6000.00"})},
        // Parts with no quantity get no pieces; a bar length no pattern uses keeps its
        // line with 0; fractional lengths print in the short form.
        CalcCase{"ZeroQuantityAndUnusedBar",
                 {{100, 250.5f, 1000}, 0.5f, {{1200, 0}, {120.25f, 2}}},
                 CrLfLines({"1 x 250.5 =  120.25 + 120.25 ; residue 9", "BARS:", "0  100.00",
                            "1  250.50", "0  1000.00", "TOTAL:", "250.50   9.00"})}),
    CaseName());

// A piece fits when it is less than 0.001 longer than what is left of the bar.
INSTANTIATE_TEST_SUITE_P(
    FitTolerance, CalcFile,
    ::testing::Values(
        CalcCase{"JustWithin",
                 {{1000}, 0, {{600, 1}, {400.0009f, 1}}},
                 CrLfLines({"1 x 1000 =  600 + 400.001 ; residue 0", "BARS:", "1  1000.00",
                            "TOTAL:", "1000.00   0.00"})},
        CalcCase{"JustBeyond",
                 {{1000}, 0, {{600, 1}, {400.0011f, 1}}},
                 CrLfLines({"1 x 1000 =  600 ; residue 400",
                            "1 x 1000 =  400.001 ; residue 599.999", "BARS:", "2  1000.00",
                            "TOTAL:", "2000.00 1000.00"})}),
    CaseName());

// Inputs the program never passes. A negative quantity counts as none. A part that no
// bar holds, or whose pieces take no length, stops every build that reaches it, so no
// plan is scored and no file is written.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheConditions, CalcFile,
    ::testing::Values(
        CalcCase{"NegativeQuantityGetsNoPieces",
                 {{600}, 0, {{400, -3}, {200, 2}}},
                 CrLfLines({"1 x 600 =  200 + 200 ; residue 200", "BARS:", "1  600.00",
                            "TOTAL:", "600.00 200.00"})},
        CalcCase{"PartLongerThanEveryBar", {{300, 600}, 0, {{700, 1}, {200, 2}}}, ""},
        CalcCase{"PartOfNoLength", {{600}, 0, {{0, 4}}}, ""},
        CalcCase{"PieceTakesNoLength", {{600}, -100, {{100, 4}}}, ""},
        CalcCase{"NotANumber", {{600}, 0, {{std::nanf(""), 4}}}, ""},
        CalcCase{"CutWidthNotANumber", {{600}, std::nanf(""), {{100, 4}}}, ""}),
    CaseName());

TEST(Calc, SecondCallReplacesTheFile) {
  const auto file = ScratchDir() / "tmp.out";
  RunCalc({{6000}, 0, {{100, 60}}}, file);
  EXPECT_EQ(RunCalc({{600}, 0, {{400, 5}}}, file),
            CrLfLines({"5 x 600 =  400 ; residue 200", "BARS:", "5  600.00", "TOTAL:",
                       "3000.00 1000.00"}));
}

// Calls outside the bounds of the tables touch nothing: no file, no write into the
// quantity table, whatever file was there before stays.
TEST(Calc, OutOfRangeCallsDoNothing) {
  const auto dir = ScratchDir();
  const auto file = dir / "tmp.out";
  {
    std::ofstream earlier(file, std::ios::binary);
    earlier << "earlier";
  }
  CalcFunction calc = LoadedCalc();
  ASSERT_NE(calc, nullptr);
  const float bars[5] = {600, 0, 0, 0, 0};
  struct Call { int16_t last_bar; int16_t n; };
  for (const Call call : {Call{0, -1}, Call{0, 101}, Call{-1, 1}, Call{5, 1}, Call{0, -32768}}) {
    float len[2] = {0, 400};
    int16_t qty[2] = {77, 5};
    EXPECT_EQ(calc(file.c_str(), bars, call.last_bar, 0.0f, call.n, len, qty), 0);
    EXPECT_EQ(qty[0], 77);
    EXPECT_EQ(ReadFile(file), "earlier");
  }
}

// A file that cannot be created changes nothing else: the call still returns 0.
TEST(Calc, UnwritableFileStillReturns) {
  const auto file = ScratchDir() / "missing" / "tmp.out";
  EXPECT_EQ(RunCalc({{600}, 0, {{400, 5}}}, file), "");
}

// search_plans says what it left in the result file: whether it wrote a plan and the
// bars of the last plan written, slot by slot as the file's "BARS:" lines count them. A
// search whose plans cannot be written, one that finds no plan and one out of range
// hand back nothing.
TEST(Calc, SearchHandsBackTheBarsOfThePlanItWrote) {
  const auto dir = ScratchDir();
  const struct {
    CalcInput input;
    std::filesystem::path file;
    bool written;
    std::vector<long long> bars_used;  // slots 0 to last_bar
  } cases[] = {
      {{{400, 600}, 0, {{200, 2}, {150, 1}}}, dir / "merged.out", true, {0, 1}},
      {{{1000}, 0, {{400, 9}, {200, 3}}}, dir / "runs.out", true, {5}},
      {{{300, 500, 700, 1000, 2500}, 3, {{240, 7}, {90, 11}}}, dir / "five.out", true, {}},
      {{{600}, 0, {{400, 5}}}, dir / "missing" / "tmp.out", false, {0}},
      {{{300, 600}, 0, {{700, 1}, {200, 2}}}, dir / "none.out", false, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    std::vector<float> len(TABLE_SLOTS, 0.0f);
    std::vector<int16_t> qty(TABLE_SLOTS, 0);
    for (size_t i = 0; i < c.input.parts.size(); ++i) {
      len[i + 1] = c.input.parts[i].first;
      qty[i + 1] = c.input.parts[i].second;
    }
    const std::vector<float> bars = c.input.barTable();
    const auto last = static_cast<int16_t>(c.input.bars.size() - 1);
    const WrittenPlan written =
        search_plans(c.file.c_str(), bars.data(), last, c.input.cut,
                     static_cast<int16_t>(c.input.parts.size()), len.data(), qty.data());
    EXPECT_EQ(written.written, c.written);
    EXPECT_EQ(written.written, FileExists(c.file));
    if (!written.written) continue;
    // The counts of the file's "BARS:" lines.
    std::istringstream lines(ReadFile(c.file));
    std::string line;
    while (std::getline(lines, line) && line != "BARS:\r") {
    }
    std::vector<long long> in_file;
    for (int b = 0; b <= last && std::getline(lines, line); ++b) in_file.push_back(std::stoll(line));
    EXPECT_EQ(std::vector<long long>(written.bars_used, written.bars_used + last + 1), in_file);
    if (!c.bars_used.empty()) {
      EXPECT_EQ(in_file, c.bars_used);
    }
    for (int b = last + 1; b < BAR_SLOTS; ++b) EXPECT_EQ(written.bars_used[b], 0);
  }
  float len[2] = {0, 400};
  int16_t qty[2] = {0, 5};
  const float bars[5] = {600, 0, 0, 0, 0};
  EXPECT_FALSE(search_plans((dir / "range.out").c_str(), bars, 0, 0.0f, 101, len, qty).written);
}

}  // namespace
}  // namespace kestor::opt::testing
