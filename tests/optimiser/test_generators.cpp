// The pattern generators and the completion search, on hand-made tables.
#include "optimiser_test_support.h"

#include <cmath>

namespace kestor::opt::testing {
namespace {

enum class Generator { FirstFit, BestBar };

struct GeneratorCase {
  const char* name;
  std::vector<float> bars;
  float cut;
  std::vector<std::pair<float, int16_t>> parts;
  Generator generator;
  int16_t k;            // first-fit only
  int16_t start_index;  // first-fit only
  // Expected pattern, residue and quantities after the call.
  int bar;
  std::vector<int> pieces;
  float residue;
  std::vector<int16_t> quantities;
};

void PrintTo(const GeneratorCase& c, std::ostream* os) { *os << c.name; }

class Generators : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(Generators, MakeThePattern) {
  const GeneratorCase& c = GetParam();
  for (float& b : bar_len) b = 0.0f;
  for (size_t b = 0; b < c.bars.size(); ++b) bar_len[b] = c.bars[b];
  last_bar = static_cast<int16_t>(c.bars.size() - 1);
  cut_width = c.cut;
  WorkTables tables(c.parts);
  const WorkTables before = tables;

  static cutting_plan plan;
  static residue_table residue;
  // One earlier pattern, which the generator must leave alone.
  pattern_count(plan) = 1;
  plan.record[1] = MakePattern(0, 4, {1});
  residue[1] = 12.5f;

  const bool made = c.generator == Generator::FirstFit
                        ? first_fit_pattern(tables.qty, tables.len, plan, residue, c.k,
                                            c.start_index)
                        : best_bar_pattern(tables.qty, tables.len, plan, residue);
  ASSERT_TRUE(made);
  ASSERT_EQ(pattern_count(plan), 2);
  const cut_pattern& made_pattern = plan.record[2];
  EXPECT_EQ(made_pattern.word[BAR_WORD], c.bar);
  EXPECT_EQ(made_pattern.word[TIMES_WORD], 1);
  EXPECT_EQ(Pieces(made_pattern), c.pieces);
  EXPECT_FLOAT_EQ(residue[2], c.residue);
  EXPECT_EQ(tables.quantities(), c.quantities);
  EXPECT_EQ(std::vector<float>(tables.len, tables.len + TABLE_SLOTS),
            std::vector<float>(before.len, before.len + TABLE_SLOTS));
  EXPECT_EQ(Pieces(plan.record[1]), std::vector<int>{1});
  EXPECT_EQ(plan.record[1].word[TIMES_WORD], 4);
  EXPECT_EQ(residue[1], 12.5f);
}

std::vector<int> Times(int piece, int count) { return std::vector<int>(count, piece); }

INSTANTIATE_TEST_SUITE_P(
    Examples, Generators,
    ::testing::Values(
        // The second 2500 is taken out again: 2500, 1500, 1500 leaves 485 against 990.
        GeneratorCase{"BestBarTakesOutSecondPiece", {6000}, 5,
                      {{2500, 2}, {1500, 3}, {1000, 4}}, Generator::BestBar, 0, 0,
                      0, {1, 2, 2}, 485, {1, 1, 4}},
        // The bar is chosen by the run over part 1 alone, then completed from part 2.
        GeneratorCase{"FirstFitChoosesBarBeforeCompletion", {4000, 6000}, 5,
                      {{2500, 1}, {1500, 3}, {1000, 4}}, Generator::FirstFit, 1, 2,
                      0, {1, 3}, 490, {0, 3, 3}},
        // With start_index = n + 1 the run passes parts that do not fit and nothing is
        // completed.
        GeneratorCase{"FirstFitOverAllParts", {4000, 6000}, 5,
                      {{2500, 2}, {1500, 3}, {1000, 4}}, Generator::FirstFit, 1, 4,
                      0, {1, 3}, 490, {1, 3, 3}},
        // Equal ratios: float rounds 0.1 and 1/3 up, so the later bar wins; 0.25 is
        // exact, so the earlier bar stays.
        GeneratorCase{"TieRoundedUpTakesLaterBar", {5000, 6000}, 0, {{4500, 1}, {900, 1}},
                      Generator::FirstFit, 1, 3, 1, {1, 2}, 600, {0, 0}},
        GeneratorCase{"TieOfThirdTakesLaterBar", {900, 1800}, 0, {{600, 2}},
                      Generator::FirstFit, 1, 2, 1, {1, 1}, 600, {0}},
        GeneratorCase{"ExactTieKeepsEarlierBar", {1000, 2000}, 0, {{750, 2}},
                      Generator::FirstFit, 1, 2, 0, {1}, 250, {1}},
        GeneratorCase{"BestBarExactTieKeepsEarlierBar", {1000, 2000}, 0, {{750, 2}},
                      Generator::BestBar, 0, 0, 0, {1}, 250, {1}},
        // The pattern need not hold a piece of the part it serves.
        GeneratorCase{"BestBarWithoutItsPart", {6000}, 0, {{3100, 2}, {3000, 2}},
                      Generator::BestBar, 0, 0, 0, {2, 2}, 0, {2, 0}},
        // The first piece goes in without a fit test; a part as long as the bar leaves
        // -cut_width.
        GeneratorCase{"BestBarPartAsLongAsBar", {600}, 5, {{600, 3}}, Generator::BestBar, 0, 0,
                      0, {1}, -5, {2}},
        // A part exactly as long as what is left fits and leaves -cut_width.
        GeneratorCase{"FitExactly", {1000}, 5, {{600, 1}, {395, 1}}, Generator::BestBar, 0, 0,
                      0, {1, 2}, -5, {0, 0}},
        // A part less than 0.001 longer than what is left still fits.
        GeneratorCase{"FitWithinTolerance", {1000}, 0, {{600, 1}, {400.0009f, 1}},
                      Generator::BestBar, 0, 0, 0, {1, 2}, 400.0f - 400.0009f, {0, 0}},
        GeneratorCase{"NoFitBeyondTolerance", {1000}, 0, {{600, 1}, {400.0011f, 1}},
                      Generator::BestBar, 0, 0, 0, {1}, 400, {0, 1}},
        // A bar that would take 60 pieces holds 51.
        GeneratorCase{"FirstFitStopsAt51Pieces", {6000}, 0, {{100, 60}}, Generator::FirstFit,
                      1, 2, 0, Times(1, 51), 900, {9}},
        GeneratorCase{"BestBarStopsAt51Pieces", {6000}, 0, {{100, 60}}, Generator::BestBar, 0,
                      0, 0, Times(1, 51), 900, {9}},
        GeneratorCase{"CompletionStopsAt51Pieces", {6000}, 0, {{200, 1}, {100, 60}},
                      Generator::FirstFit, 1, 2, 0, [] {
                        std::vector<int> p{1};
                        for (int i = 0; i < 50; ++i) p.push_back(2);
                        return p;
                      }(),
                      800, {0, 10}}),
    CaseName());

// A bar no part fits, or a piece that takes no length: no attempt is kept, and the
// generator says so instead of leaving a pattern.
TEST(Generators, NothingKeptOutsideTheConditions) {
  static cutting_plan plan;
  static residue_table residue;
  struct Case { float bar; float cut; float len; };
  for (const Case c : {Case{500, 0, 600}, Case{500, 0, std::nanf("")}, Case{500, -10, 10},
                       Case{500, 0, 0}}) {
    SCOPED_TRACE(c.len);
    SetRunState({c.bar}, c.cut);
    for (int generator = 0; generator < 2; ++generator) {
      WorkTables tables({{c.len, 3}});
      pattern_count(plan) = 0;
      const bool made = generator == 0
                            ? first_fit_pattern(tables.qty, tables.len, plan, residue, 1, 2)
                            : best_bar_pattern(tables.qty, tables.len, plan, residue);
      EXPECT_FALSE(made);
    }
  }
}

// What best_bar_pattern leaves for one quantity table: the pattern count, record c, its
// residue and the quantities.
struct BestBarRun {
  bool made;
  int count;
  int bar;
  int times;
  std::vector<int> pieces;
  float residue;
  std::vector<int16_t> quantities;
};

// Runs best_bar_pattern on fresh tables into a plan that already holds `earlier`
// patterns, its next record filled with a marker the generator must overwrite or leave.
BestBarRun RunBestBar(const std::vector<std::pair<float, int16_t>>& parts, int earlier) {
  static cutting_plan plan;
  static residue_table residue;
  WorkTables tables(parts);
  pattern_count(plan) = static_cast<int16_t>(earlier);
  plan.record[earlier + 1] = MakePattern(3, 7, {9, 9});
  residue[earlier + 1] = -1.0f;
  const bool made = best_bar_pattern(tables.qty, tables.len, plan, residue);
  const cut_pattern& record = plan.record[earlier + 1];
  return {made, pattern_count(plan), record.word[BAR_WORD], record.word[TIMES_WORD],
          Pieces(record), residue[earlier + 1], tables.quantities()};
}

void ExpectSameRun(const BestBarRun& actual, const BestBarRun& expected) {
  EXPECT_EQ(actual.made, expected.made);
  EXPECT_EQ(actual.count, expected.count);
  EXPECT_EQ(actual.bar, expected.bar);
  EXPECT_EQ(actual.times, expected.times);
  EXPECT_EQ(actual.pieces, expected.pieces);
  EXPECT_EQ(actual.residue, expected.residue);
  EXPECT_EQ(actual.quantities, expected.quantities);
}

// Inside one _calc call an equal quantity table gets the first search's outcome back,
// written to the plan's own next record; a new call, or none at all, searches afresh.
// The bars are changed between the runs to tell a replay from a search.
TEST(Generators, BestBarRepeatsAnOutcomeOnlyWithinOneCall) {
  const std::vector<std::pair<float, int16_t>> parts{{2500, 2}, {1500, 3}, {1000, 4}};
  const BestBarRun on_6000{true, 2, 0, 1, {1, 2, 2}, 485, {1, 1, 4}};
  const BestBarRun on_4000{true, 2, 0, 1, {2, 3, 3}, 485, {2, 2, 2}};

  SetRunState({6000}, 5);
  open_pattern_cache();
  ExpectSameRun(RunBestBar(parts, 1), on_6000);
  SetRunState({4000}, 5);
  BestBarRun replayed = RunBestBar(parts, 4);
  EXPECT_EQ(replayed.count, 5);
  replayed.count = 2;
  ExpectSameRun(replayed, on_6000);

  open_pattern_cache();
  ExpectSameRun(RunBestBar(parts, 1), on_4000);
  close_pattern_cache();
  SetRunState({6000}, 5);
  ExpectSameRun(RunBestBar(parts, 1), on_6000);

  // No bar holds the part: a repeat also keeps nothing and leaves the record alone.
  SetRunState({500}, 0);
  open_pattern_cache();
  const BestBarRun none{false, 2, 3, 7, {9, 9}, -1.0f, {3}};
  ExpectSameRun(RunBestBar({{600, 3}}, 1), none);
  SetRunState({1000}, 0);
  ExpectSameRun(RunBestBar({{600, 3}}, 1), none);
  close_pattern_cache();
}

// The search keeps big completions and replays them when the same subtree comes again.
// Two completions from the same remaining length and the same quantities, one in a
// pattern that is nearly empty and one in a pattern that is nearly full, are different
// subtrees: the nearly full one stops at 51 pieces. Each must come out as it does on its
// own, in either order. (Lengths in tenths that fall slowly: many completions are near
// ties, so both searches are big.)
TEST(Generators, KeptCompletionsDependOnThePiecesAlreadyThere) {
  SetRunState({100000}, 0);
  std::vector<std::pair<float, int16_t>> parts{{50000, 50}};
  for (int i = 0; i < 40; ++i)
    parts.push_back({static_cast<float>(std::round(6000 * std::pow(0.9, i)) / 10), 2});
  const auto complete = [&](int given) {
    WorkTables tables(parts);
    tables.qty[1] = static_cast<int16_t>(50 - given);
    cut_pattern pattern = MakePattern(0, 1, std::vector<int>(static_cast<size_t>(given), 1));
    float remaining = 2500.3f;
    fill_pattern(tables.qty, tables.len, &pattern, &remaining, 2);
    return std::make_pair(Pieces(pattern), remaining);
  };
  // Other lengths in between: nothing kept from one call serves the next.
  const auto forget = [] {
    WorkTables other({{7.0f, 1}});
    cut_pattern pattern = MakePattern(0, 1, {1});
    float remaining = 3;
    fill_pattern(other.qty, other.len, &pattern, &remaining, 1);
  };
  forget();
  const auto nearly_empty = complete(1);
  forget();
  const auto nearly_full = complete(45);
  ASSERT_EQ(nearly_full.first.size(), static_cast<size_t>(MAX_PIECES));
  ASSERT_NE(nearly_full.first.size() - 44, nearly_empty.first.size());

  forget();
  EXPECT_EQ(complete(1), nearly_empty);
  EXPECT_EQ(complete(45), nearly_full);
  forget();
  EXPECT_EQ(complete(45), nearly_full);
  EXPECT_EQ(complete(1), nearly_empty);
}

struct FillCase {
  const char* name;
  float cut;
  std::vector<std::pair<float, int16_t>> parts;  // quantities left after the given pieces
  std::vector<int> given;                         // pieces already in the pattern
  float remaining;
  int16_t start;
  std::vector<int> pieces;
  float expected_remaining;
  std::vector<int16_t> quantities;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Completion : public ::testing::TestWithParam<FillCase> {};

TEST_P(Completion, LeavesTheBestCompletion) {
  const FillCase& c = GetParam();
  SetRunState({1000}, c.cut);
  WorkTables tables(c.parts);
  cut_pattern pattern = MakePattern(0, 1, c.given);
  float remaining = c.remaining;
  fill_pattern(tables.qty, tables.len, &pattern, &remaining, c.start);
  EXPECT_EQ(Pieces(pattern), c.pieces);
  EXPECT_FLOAT_EQ(remaining, c.expected_remaining);
  EXPECT_EQ(tables.quantities(), c.quantities);
  EXPECT_EQ(pattern.word[BAR_WORD], 0);
  EXPECT_EQ(pattern.word[TIMES_WORD], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    ::testing::Values(
        // Giving back the 600 and refilling leaves 399.9995 against 400: a gain of 0.001
        // or less keeps the continuation; a larger one replaces it.
        FillCase{"SmallGainKeepsContinuation", 0, {{600, 1}, {600.0005f, 1}}, {1}, 400, 1,
                 {1}, 400, {1, 1}},
        FillCase{"LargerGainTakesAlternative", 0, {{600, 1}, {600.002f, 1}}, {1}, 400, 1,
                 {2}, 1000.0f - 600.002f, {2, 0}},
        // Parts from the start on are all used up: nothing changes.
        FillCase{"NothingLeftFromStart", 0, {{300, 3}, {200, 0}, {100, 0}}, {1}, 700, 2,
                 {1}, 700, {3, 0, 0}},
        // A piece the caller placed from a part below the start stays, even where taking
        // it out would leave less (three 330s on the whole bar).
        FillCase{"CallersPieceStays", 0, {{600, 1}, {500, 1}, {330, 3}}, {1}, 400, 2, {1, 3},
                 70, {1, 1, 2}},
        // The run stops after the first part left over (one 300 of two); the refill
        // without that piece fills the bar exactly and wins.
        FillCase{"RefillAfterLeftOverPart", 5, {{500, 0}, {300, 2}, {120, 5}}, {1}, 495, 1,
                 {1, 3, 3, 3, 3}, -5, {0, 2, 1}}),
    CaseName());

}  // namespace
}  // namespace kestor::opt::testing
