// The result file writer on hand-made plans.
#include "optimiser_test_support.h"
#include "replace_file.h"

#include <clocale>
#include <algorithm>
#include <cstdlib>

namespace kestor::opt::testing {
namespace {

struct WriterCase {
  const char* name;
  std::vector<float> bars;
  std::vector<float> lengths;  // part 1 first
  std::vector<std::tuple<int, int, std::vector<int>, float>> patterns;  // bar, times, pieces, residue
  std::string expected;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class ResultFile : public ::testing::TestWithParam<WriterCase> {};

std::string WritePlan(const WriterCase& c, const std::filesystem::path& file,
                      residue_table& residue) {
  for (float& b : bar_len) b = 0.0f;
  for (size_t b = 0; b < c.bars.size(); ++b) bar_len[b] = c.bars[b];
  last_bar = static_cast<int16_t>(c.bars.size() - 1);
  float len[TABLE_SLOTS] = {};
  for (size_t i = 0; i < c.lengths.size(); ++i) len[i + 1] = c.lengths[i];
  static cutting_plan plan;
  pattern_count(plan) = static_cast<int16_t>(c.patterns.size());
  int i = 0;
  for (const auto& [bar, times, pieces, r] : c.patterns) {
    ++i;
    plan.record[i] = MakePattern(bar, times, pieces);
    residue[i] = r;
  }
  write_result_file(file.c_str(), len, plan, residue);
  return ReadFile(file);
}

TEST_P(ResultFile, ReadsAsExpected) {
  static residue_table residue;
  EXPECT_EQ(WritePlan(GetParam(), ScratchDir() / "tmp.out", residue), GetParam().expected);
}

std::vector<int> Times(int piece, int count) { return std::vector<int>(count, piece); }

INSTANTIATE_TEST_SUITE_P(
    Plans, ResultFile,
    ::testing::Values(
        // A negative residue prints and totals as 0.
        WriterCase{"NegativeResidue", {300, 600}, {200, 150, 149, 147},
                   {{1, 3, {2, 2, 1}, 91}, {0, 1, {3, 4}, -2}},
                   CrLfLines({"3 x 600 =  150 + 150 + 200 ; residue 91",
                              "1 x 300 =  149 + 147 ; residue 0", "BARS:", "1  300.00",
                              "3  600.00", "TOTAL:", "2100.00 273.00"})},
        WriterCase{"EmptyPlan", {300, 600}, {}, {},
                   CrLfLines({"BARS:", "0  300.00", "0  600.00", "TOTAL:", "  0.00   0.00"})},
        // After 10 x 25 and two 1s the text holds 64 characters and does not wrap; the
        // third 1 takes it to 68, which wraps after the last piece.
        WriterCase{"SixtyFourCharactersDoNotWrap", {600}, {25, 1},
                   {{0, 1, [] { auto p = Times(1, 10); p.insert(p.end(), 3, 2); return p; }(), 7}},
                   CrLfLines({"1 x 600 = " + Repeat(" 25 +", 10) + " 1 + 1 + 1 +",
                              "            ; residue 7", "BARS:", "1  600.00", "TOTAL:",
                              "600.00   7.00"})},
        // After 11 x 25 and one 1 the text holds 65 characters and wraps.
        WriterCase{"SixtyFiveCharactersWrap", {600}, {25, 1},
                   {{0, 1, [] { auto p = Times(1, 11); p.push_back(2); p.push_back(2); return p; }(), 23}},
                   CrLfLines({"1 x 600 = " + Repeat(" 25 +", 11) + " 1 +", "            + 1 ; residue 23",
                              "BARS:", "1  600.00", "TOTAL:", "600.00  23.00"})},
        // Counts of one bar length beyond the 16-bit range; lengths in exponent form.
        WriterCase{"WideCountsAndExponents", {0.00005f, 2500000}, {1250000, 0.00001f},
                   {{1, 32767, {1, 1}, 0.5f}, {1, 32767, {1, 1}, 0.5f}, {0, 2, {2}, 0.00004f}},
                   CrLfLines({"32767 x 2.5e+06 =  1.25e+06 + 1.25e+06 ; residue 0.5",
                              "32767 x 2.5e+06 =  1.25e+06 + 1.25e+06 ; residue 0.5",
                              "2 x 5e-05 =  1e-05 ; residue 4e-05", "BARS:", "2    0.00",
                              "65534  2500000.00", "TOTAL:", "163835000000.00 32767.00"})}),
    CaseName());

TEST(ResultFileWriter, SetsNegativeResiduesToZero) {
  static residue_table residue;
  const WriterCase c{"", {300, 600}, {200, 150, 149, 147},
                     {{1, 3, {2, 2, 1}, 91}, {0, 1, {3, 4}, -2}}, ""};
  WritePlan(c, ScratchDir() / "tmp.out", residue);
  EXPECT_EQ(residue[1], 91.0f);
  EXPECT_EQ(residue[2], 0.0f);
}

TEST(ResultFileWriter, SecondWriteReplacesFirst) {
  static residue_table residue;
  const auto file = ScratchDir() / "tmp.out";
  WritePlan({"", {600}, {25}, {{0, 1, Times(1, 23), 25}}, ""}, file, residue);
  EXPECT_EQ(WritePlan({"", {600}, {}, {}, ""}, file, residue),
            CrLfLines({"BARS:", "0  600.00", "TOTAL:", "  0.00   0.00"}));
}

// The plan is written beside the result file and put in its place: no temporary file is
// left behind, neither after a replacement nor after one that fails (here because the
// name is taken by a directory, which a file cannot replace); a link under the name is
// replaced, never written through.
TEST(ResultFileWriter, ReplacesThroughATemporaryFileBesideIt) {
  static residue_table residue;
  const auto dir = ScratchDir();
  const auto names = [&dir] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  WritePlan({"", {600}, {25}, {{0, 1, Times(1, 23), 25}}, ""}, dir / "tmp.out", residue);
  EXPECT_EQ(WritePlan({"", {600}, {}, {}, ""}, dir / "tmp.out", residue),
            CrLfLines({"BARS:", "0  600.00", "TOTAL:", "  0.00   0.00"}));
  EXPECT_EQ(names(), std::vector<std::string>{"tmp.out"});

  std::filesystem::create_directories(dir / "taken" / "inside");
  WritePlan({"", {600}, {}, {}, ""}, dir / "taken", residue);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken" / "inside"));
  EXPECT_EQ(names(), (std::vector<std::string>{"taken", "tmp.out"}));

  std::filesystem::create_symlink("tmp.out", dir / "link.out");
  EXPECT_EQ(WritePlan({"", {300}, {}, {}, ""}, dir / "link.out", residue),
            CrLfLines({"BARS:", "0  300.00", "TOTAL:", "  0.00   0.00"}));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.out"));
  EXPECT_EQ(ReadFile(dir / "tmp.out"), CrLfLines({"BARS:", "0  600.00", "TOTAL:", "  0.00   0.00"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"link.out", "taken", "tmp.out"}));
}

// _calc reports nothing to its caller, so a plan that cannot be written is said on
// standard error, in one fixed line for each failed write, and never for one that worked.
TEST(ResultFileWriter, AFailedWriteSaysSoOnStandardError) {
  static residue_table residue;
  const auto dir = ScratchDir();
  const std::string line = std::string(WRITE_FAILED_LINE) + "\n";
  std::filesystem::create_directories(dir / "taken" / "inside");
  const struct {
    std::filesystem::path file;
    std::string said;
  } cases[] = {
      {dir / "tmp.out", ""},                         // written
      {dir / "taken", line},                         // the rename fails
      {dir / "no such directory" / "tmp.out", line},  // the temporary file cannot be made
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    WritePlan({"", {600}, {}, {}, ""}, c.file, residue);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.file;
  }
}

// The program runs under the desktop's locale; the file keeps a point as the decimal
// separator and the caller's locale is left as it was. Needs a locale with a decimal
// comma, built into a scratch directory.
TEST(ResultFileWriter, NumbersIgnoreTheProgramsLocale) {
  const auto dir = ScratchDir();
  const auto locales = dir / "locales";
  std::filesystem::create_directories(locales);
  const std::string build = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                            "' >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE";
  struct RestoreLocale {
    ~RestoreLocale() { std::setlocale(LC_ALL, "C"); }
  } restore;
  setenv("LOCPATH", locales.c_str(), 1);
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  unsetenv("LOCPATH");
  if (set == nullptr) GTEST_SKIP() << "de_DE locale not usable";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  ASSERT_STREQ(probe, "2,5");

  static residue_table residue;
  const std::string text = WritePlan(
      {"", {250.5f}, {120.25f}, {{0, 1, {1, 1}, 9.5f}}, ""}, dir / "tmp.out", residue);
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5");
  EXPECT_EQ(text, CrLfLines({"1 x 250.5 =  120.25 + 120.25 ; residue 9.5", "BARS:",
                             "1  250.50", "TOTAL:", "250.50   9.50"}));
}

}  // namespace
}  // namespace kestor::opt::testing
