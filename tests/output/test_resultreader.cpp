#include "resultreader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace kestor {
namespace {

using Error = ResultFile::Error;

// The two-bar plan as the optimiser writes it, CR LF line ends.
const char* const kTwoBars =
    "3 x 6000 =  2500 + 1500 + 1500 ; residue 485\r\n"
    "1 x 3000 =  1500 + 1000 ; residue 490\r\n"
    "2 x 6000 =  1000 + 1000 + 1000 + 1000 + 1000 ; residue 975\r\n"
    "BARS:\r\n"
    "0  3000.00\r\n"
    "3  6000.00\r\n"
    "TOTAL:\r\n"
    "18000.00 123.50\r\n";

TEST(ResultReader, ReadsPatternsBarsAndTotals) {
  const ResultFile r = ParseResultFile(kTwoBars, 2);
  ASSERT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, (std::vector<std::string>{
                         "3 x 6000 =  2500 + 1500 + 1500 ; residue 485",
                         "1 x 3000 =  1500 + 1000 ; residue 490",
                         "2 x 6000 =  1000 + 1000 + 1000 + 1000 + 1000 ; residue 975"}));
  ASSERT_EQ(r.bars.size(), 2u);
  EXPECT_EQ(r.bars[0].count, 0);
  EXPECT_EQ(r.bars[0].length, "3000.00");
  EXPECT_EQ(r.bars[1].count, 3);
  EXPECT_EQ(r.bars[1].length, "6000.00");
  EXPECT_EQ(r.totalLength, 18000.0);
  EXPECT_EQ(r.totalWaste, 123.5);
}

// At the program's limits (100 lengths of 32767 pieces) one bar length can take far
// more than 32767 bars; the optimiser writes the count in full.
TEST(ResultReader, ReadsBarCountsBeyondTheQuantities) {
  const ResultFile r = ParseResultFile(
      "32767 x 6000 =  3000 + 3000 ; residue 0\r\nBARS:\r\n350000  6000.00\r\n"
      "TOTAL:\r\n2100000000.00   0.00\r\n", 1);
  ASSERT_EQ(r.error, Error::None);
  ASSERT_EQ(r.bars.size(), 1u);
  EXPECT_EQ(r.bars[0].count, 350000);
}

TEST(ResultReader, ReadsOnlyTheBarLinesOfTheRun) {
  // With one bar length the second bar line is taken for the "TOTAL:" line and the
  // totals come from the line after it: the reader follows the run's count, not the file.
  const ResultFile r = ParseResultFile(
      "BARS:\n2  300.00\n1  600.00\nTOTAL:\n900.00 10.00\n", 1);
  ASSERT_EQ(r.error, Error::BadField);
  const ResultFile four = ParseResultFile(
      "BARS:\n0  3000.00\n1  4000.00\n0  5000.00\n2  6000.00\nTOTAL:\n16000.00  25.00\n", 4);
  ASSERT_EQ(four.error, Error::None);
  ASSERT_EQ(four.bars.size(), 4u);
  EXPECT_EQ(four.bars[3].count, 2);
  EXPECT_EQ(four.bars[3].length, "6000.00");
  EXPECT_EQ(four.totalWaste, 25.0);
}

struct LinesCase {
  const char* name;
  const char* file;
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class ResultLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ResultLines, ListEntriesBeforeBars) {
  const ResultFile r = ParseResultFile(GetParam().file, 1);
  ASSERT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, GetParam().lines);
  ASSERT_EQ(r.bars.size(), 1u);
  EXPECT_EQ(r.bars[0].length, "600.00");
}

const LinesCase kLinesCases[] = {
    {"WrappedPatternKeepsItsLines",
     "1 x 600 =  25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 +\r\n"
     "            ; residue 300\r\n"
     "BARS:\r\n1  600.00\r\nTOTAL:\r\n600.00 300.00\r\n",
     {"1 x 600 =  25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 +",
      "            ; residue 300"}},
    {"EmptyLineBeforeBars", "1 x 600 =  300 + 290 ; residue 10\r\n\r\nBARS:\r\n"
                            "1  600.00\r\nTOTAL:\r\n600.00  10.00\r\n",
     {"1 x 600 =  300 + 290 ; residue 10", ""}},
    {"BeginsWithBars", "BARS:\r\n0  600.00\r\nTOTAL:\r\n  0.00   0.00\r\n", {}},
    {"LinesAfterTotalsIgnored",
     "1 x 600 =  590 ; residue 10\r\nBARS:\r\n1  600.00\r\nTOTAL:\r\n600.00  10.00\r\n"
     "BARS:\r\nrubbish, 1 2 3\r\n",
     {"1 x 600 =  590 ; residue 10"}},
    {"LineFeedsOnlyAndNoLastLineEnd",
     "1 x 600 =  590 ; residue 10\nBARS:\n1  600.00\nTOTAL:\n600.00  10.00",
     {"1 x 600 =  590 ; residue 10"}},
    // Only an exact "BARS:" ends the pattern lines.
    {"BarsMarkIsExact",
     "BARS: \r\n bars:\r\nBARS:\r\n1  600.00\r\nTOTAL:\r\n600.00  10.00\r\n",
     {"BARS: ", " bars:"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResultLines, ::testing::ValuesIn(kLinesCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ResultReader, FieldRules) {
  // Blanks before a field are skipped; a number field ends at a blank or a comma; a text
  // field runs to a comma or the line end, blanks inside included.
  const ResultFile r =
      ParseResultFile("BARS:\r\n  -2 ,  600.00 x\r\nTOTAL:\r\n1.5e3,-0.25 rest\r\n", 1);
  ASSERT_EQ(r.error, Error::None);
  EXPECT_EQ(r.bars[0].count, -2);
  EXPECT_EQ(r.bars[0].length, "600.00 x");
  EXPECT_EQ(r.totalLength, 1500.0);
  EXPECT_EQ(r.totalWaste, -0.25);
}

struct DamagedCase {
  const char* name;
  const char* file;
  int barCount;
  Error error;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedResult : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedResult, Fails) {
  EXPECT_EQ(ParseResultFile(GetParam().file, GetParam().barCount).error, GetParam().error);
}

const DamagedCase kDamagedCases[] = {
    {"Empty", "", 1, Error::NoBarsLine},
    {"NoBarsLine", "1 x 600 =  590 ; residue 10\r\nTOTAL:\r\n600.00 10.00\r\n", 1,
     Error::NoBarsLine},
    {"EndsAtBars", "1 x 600 =  590 ; residue 10\r\nBARS:\r\n", 1, Error::Truncated},
    // The line "TOTAL:" is then read where a count should stand.
    {"FewerBarLines", "BARS:\r\n1  600.00\r\nTOTAL:\r\n600.00 10.00\r\n", 3,
     Error::BadField},
    {"CountWithoutLength", "BARS:\r\n1", 1, Error::Truncated},
    {"NoTotalLine", "BARS:\r\n1  600.00\r\n", 1, Error::Truncated},
    {"NoTotals", "BARS:\r\n1  600.00\r\nTOTAL:\r\n", 1, Error::Truncated},
    {"OneTotal", "BARS:\r\n1  600.00\r\nTOTAL:\r\n600.00\r\n", 1, Error::Truncated},
    {"CountNotNumeric", "BARS:\r\nx  600.00\r\nTOTAL:\r\n600.00 10.00\r\n", 1,
     Error::BadField},
    {"CountWithFraction", "BARS:\r\n1.5  600.00\r\nTOTAL:\r\n600.00 10.00\r\n", 1,
     Error::BadField},
    {"CountBeyondExactWholeNumbers", "BARS:\r\n1e17  600.00\r\nTOTAL:\r\n600.00 10.00\r\n", 1,
     Error::BadField},
    {"TotalNotNumeric", "BARS:\r\n1  600.00\r\nTOTAL:\r\n600.00 ten\r\n", 1,
     Error::BadField},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedResult, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ResultReader, MissingFileCannotBeOpened) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto path = dir / "kestor_no_such_result.out";
  std::filesystem::remove(path);
  EXPECT_EQ(ReadResultFile(path.string(), 1).error, Error::CannotOpen);

  {
    std::ofstream out(path, std::ios::binary);
    out << kTwoBars;
  }
  const ResultFile r = ReadResultFile(path.string(), 2);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines.size(), 3u);
  std::filesystem::remove(path);
}

// A directory of that name opens as a stream and fails at its first read.
TEST(ResultReader, DirectoryCannotBeOpened) {
  const auto path = std::filesystem::temp_directory_path() / "kestor_result_directory.out";
  std::filesystem::remove_all(path);
  ASSERT_TRUE(std::filesystem::create_directory(path));
  EXPECT_EQ(ReadResultFile(path.string(), 1).error, Error::CannotOpen);
  std::filesystem::remove_all(path);
}

}  // namespace
}  // namespace kestor
