/*
 * Runs CheckCutInput on four bar texts, a longest part and a cut width text, and compares the
 * CutCheck it returns with expected values. A table supplies most of the inputs, and each of its
 * rows becomes a test of its own, named by the row's first member. The converted cut width is not
 * in the table, so a separate test at the end checks it.
 */
#include "bars.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace kestor {
namespace {

using Focus = CutCheck::Focus;

struct BarCase {
  const char* name;
  std::array<const char*, 4> bars;
  float longestPart;
  const char* cutWidth;
  // In ascending order, except where a negative length disturbs the search. Slots from barCount on
  // are expected to be zero.
  std::array<float, 5> barLen;
  int barCount;
  const char* message;  // "" when the run reaches the optimiser
  Focus focus;
  // Counted from 0 among the fields as entered, not in the sorted table: "abc" in the third field
  // gives 2. Compared only when focus is Focus::Bar.
  int barField;
};

// A refused input still leaves what was taken before the refusal: with "abc" third, 6000 and 5000
// are already sorted in and the count is 2.
const BarCase kBarCases[] = {
    {"SkipsEmptyAndZeroTexts", {"6000", "", "0", "3000"}, 2500, "0",
     {3000, 6000, 0, 0, 0}, 2, "", Focus::None, 0},
    {"SortsFourLengths", {"6000", "5000", "4000", "3000"}, 2500, "5",
     {3000, 4000, 5000, 6000, 0}, 4, "", Focus::None, 0},
    {"SortsMixedOrder", {"4000", "6000", "3000", "5000"}, 2500, "5",
     {3000, 4000, 5000, 6000, 0}, 4, "", Focus::None, 0},
    {"KeepsEqualLengths", {"6000", "6000", "", ""}, 2500, "0",
     {6000, 6000, 0, 0, 0}, 2, "", Focus::None, 0},
    {"NoLengthTaken", {"", "0", "", "0"}, 2500, "0",
     {0, 0, 0, 0, 0}, 0, kNoBarLengths, Focus::Bar, 0},
    {"NotNumericStopsAtItsField", {"6000", "5000", "abc", ""}, 2500, "0",
     {5000, 6000, 0, 0, 0}, 2, kBarNotNumeric, Focus::Bar, 2},
    {"NotNumericFirstField", {"x", "6000", "", ""}, 2500, "0",
     {0, 0, 0, 0, 0}, 0, kBarNotNumeric, Focus::Bar, 0},
    {"PartAsLongAsBarPasses", {"6000", "", "", ""}, 6000, "0",
     {6000, 0, 0, 0, 0}, 1, "", Focus::None, 0},
    {"PartLongerThanBar", {"6000", "", "", ""}, 6000.5f, "0",
     {6000, 0, 0, 0, 0}, 1, kPartLongerThanBar, Focus::None, 0},
    // 6000.0001 rounds to 6000 in single precision, as the part does.
    {"ComparedInSinglePrecision", {"6000.0001", "", "", ""}, 6000, "0",
     {6000, 0, 0, 0, 0}, 1, "", Focus::None, 0},
    {"CutWidthEmpty", {"6000", "", "", ""}, 2500, "",
     {6000, 0, 0, 0, 0}, 1, kCutNotNumeric, Focus::CutWidth, 0},
    {"CutWidthNotNumeric", {"6000", "", "", ""}, 2500, "3 mm",
     {6000, 0, 0, 0, 0}, 1, kCutNotNumeric, Focus::CutWidth, 0},
    {"BarCheckedBeforeCutWidth", {"6000", "", "", ""}, 7000, "",
     {6000, 0, 0, 0, 0}, 1, kPartLongerThanBar, Focus::None, 0},
    {"EmptyPartListPasses", {"3000", "", "", ""}, 0, "0",
     {3000, 0, 0, 0, 0}, 1, "", Focus::None, 0},
    // Skipping compares texts: a zero written otherwise is taken.
    {"ZeroWrittenOtherwiseIsTaken", {"0.0", "00", "", ""}, 0, "0",
     {0, 0, 0, 0, 0}, 2, "", Focus::None, 0},
    // A non-positive length ends the search at its slot: 6000 goes in front of it.
    {"NegativeFirstBreaksOrder", {"-100", "6000", "", ""}, 0, "0",
     {6000, -100, 0, 0, 0}, 2, kPartLongerThanBar, Focus::None, 0},
    {"NegativeLastGoesFirst", {"3000", "-100", "", ""}, 2500, "0",
     {-100, 3000, 0, 0, 0}, 2, "", Focus::None, 0},
    // A negative cut width would give length back to the bar; 0 however written passes.
    {"NegativeCutWidthRefused", {"3000", "", "", ""}, 2500, "-2.5",
     {3000, 0, 0, 0, 0}, 1, kCutNegative, Focus::CutWidth, 0},
    {"TinyNegativeCutWidthRefused", {"3000", "", "", ""}, 2500, "-1e-40",
     {3000, 0, 0, 0, 0}, 1, kCutNegative, Focus::CutWidth, 0},
    {"MinusZeroCutWidthTaken", {"3000", "", "", ""}, 2500, "-0",
     {3000, 0, 0, 0, 0}, 1, "", Focus::None, 0},
    {"ZeroCutWidthTaken", {"3000", "", "", ""}, 2500, "0.0",
     {3000, 0, 0, 0, 0}, 1, "", Focus::None, 0},
    // Numeric texts whose value single precision cannot hold are refused.
    {"BarBeyondSinglePrecision", {"6000", "1e39", "", ""}, 2500, "0",
     {6000, 0, 0, 0, 0}, 1, kBarNotNumeric, Focus::Bar, 1},
    {"CutWidthBeyondSinglePrecision", {"6000", "", "", ""}, 2500, "-1e39",
     {6000, 0, 0, 0, 0}, 1, kCutNotNumeric, Focus::CutWidth, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BarCase.
// Without it a failure would print the raw bytes of the row.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarCollection : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarCollection, TableCountMessageAndFocus) {
  const BarCase& c = GetParam();
  const CutCheck r =
      CheckCutInput({c.bars[0], c.bars[1], c.bars[2], c.bars[3]}, c.longestPart, c.cutWidth);
  // Unused slots are compared too, so a length left behind past the count fails the test.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.BarLen[i], c.barLen[i]) << "slot " << i;
  EXPECT_EQ(r.BarCount, c.barCount);
  EXPECT_EQ(r.message, c.message);
  // The table has no column for ok: it must be true exactly when the expected message is empty.
  EXPECT_EQ(r.ok, std::string(c.message).empty());
  EXPECT_EQ(r.focus, c.focus);
  if (c.focus == Focus::Bar) {
    EXPECT_EQ(r.barField, c.barField);
  }
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique.
// The prefix keeps the rows in the suite Cases/BarCollection, apart from the plain TEST below.
INSTANTIATE_TEST_SUITE_P(Cases, BarCollection, ::testing::ValuesIn(kBarCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BarCollection, CutWidthInSinglePrecision) {
  const CutCheck r = CheckCutInput({"6000", "", "", ""}, 0, "0.1");
  ASSERT_TRUE(r.ok);
  // The suffix matters: 0.1 has no exact binary form, so a value kept in double precision would
  // differ from 0.1f.
  EXPECT_EQ(r.cutWidth, 0.1f);
}

}  // namespace
}  // namespace kestor
