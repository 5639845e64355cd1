// The plan build's scoring and the improvement of the last pattern.
#include "optimiser_test_support.h"

namespace kestor::opt::testing {
namespace {

struct PatternRow {
  int bar;
  int times;
  std::vector<int> pieces;
  float residue;

  bool operator==(const PatternRow&) const = default;
};

void PrintTo(const PatternRow& p, std::ostream* os) {
  *os << "{bar " << p.bar << ", times " << p.times << ", pieces";
  for (int piece : p.pieces) *os << ' ' << piece;
  *os << ", residue " << p.residue << '}';
}

struct ImproveCase {
  const char* name;
  std::vector<float> bars;
  float cut;
  std::vector<PatternRow> before;
  std::vector<PatternRow> after;
};

void PrintTo(const ImproveCase& c, std::ostream* os) { *os << c.name; }

class Improvement : public ::testing::TestWithParam<ImproveCase> {};

TEST_P(Improvement, MergesLastPattern) {
  const ImproveCase& c = GetParam();
  for (float& b : bar_len) b = 0.0f;
  for (size_t b = 0; b < c.bars.size(); ++b) bar_len[b] = c.bars[b];
  last_bar = static_cast<int16_t>(c.bars.size() - 1);
  cut_width = c.cut;

  static cutting_plan plan;
  static residue_table residue;
  pattern_count(plan) = static_cast<int16_t>(c.before.size());
  for (size_t i = 0; i < c.before.size(); ++i) {
    plan.record[i + 1] = MakePattern(c.before[i].bar, c.before[i].times, c.before[i].pieces);
    residue[i + 1] = c.before[i].residue;
  }
  improve_last_pattern(plan, residue);

  std::vector<PatternRow> after;
  for (int i = 1; i <= pattern_count(plan); ++i) {
    after.push_back({plan.record[i].word[BAR_WORD], plan.record[i].word[TIMES_WORD],
                     Pieces(plan.record[i]), residue[i]});
  }
  EXPECT_EQ(after, c.after);
}

std::vector<int> Times(int piece, int count) { return std::vector<int>(count, piece); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Improvement,
    ::testing::Values(
        // The earlier pattern was cut twice: it loses one use, and the merged pattern
        // takes the last one's place.
        ImproveCase{"EarlierCutTwice", {300, 500}, 0,
                    {{0, 2, {1}, 100}, {0, 1, {2}, 50}},
                    {{0, 1, {1}, 100}, {1, 1, {1, 2}, 50}}},
        // The earlier pattern was cut once: the merged pattern replaces it and the last
        // pattern goes.
        ImproveCase{"EarlierCutOnce", {300, 500}, 0,
                    {{0, 1, {1}, 100}, {0, 1, {2}, 50}},
                    {{1, 1, {1, 2}, 50}}},
        // The two fill the longer bar exactly (no tolerance, equality fits); every piece
        // loses a cut width, so the residue is -cut_width.
        ImproveCase{"FitAtEquality", {300, 451}, 1,
                    {{0, 2, {1}, 99}, {0, 1, {2}, 49}},
                    {{0, 1, {1}, 99}, {1, 1, {1, 2}, -1}}},
        ImproveCase{"JustTooLong", {300, 450.99f}, 1,
                    {{0, 2, {1}, 99}, {0, 1, {2}, 49}},
                    {{0, 2, {1}, 99}, {0, 1, {2}, 49}}},
        // A gain of 0 is not taken.
        ImproveCase{"ZeroGain", {300, 600}, 0,
                    {{0, 2, {1}, 100}, {0, 1, {2}, 50}},
                    {{0, 2, {1}, 100}, {0, 1, {2}, 50}}},
        // Of the two bars that hold both, the shorter saves more.
        ImproveCase{"ShorterBarSavesMore", {300, 500, 550}, 0,
                    {{0, 1, {1}, 100}, {0, 1, {2}, 50}},
                    {{1, 1, {1, 2}, 50}}},
        // Equal gains: the first earlier pattern wins.
        ImproveCase{"FirstOfEqualGains", {300, 500}, 0,
                    {{0, 1, {1}, 100}, {0, 1, {3}, 100}, {0, 1, {2}, 50}},
                    {{1, 1, {1, 2}, 50}, {0, 1, {3}, 100}}},
        // An earlier pattern already on the longest bar has no longer bar to go to.
        ImproveCase{"NothingLongerThanEarlierBar", {300, 500}, 0,
                    {{1, 1, {1}, 300}, {0, 1, {2}, 50}},
                    {{1, 1, {1}, 300}, {0, 1, {2}, 50}}},
        // Merged, the first pattern and the last would hold 55 pieces: the scan passes
        // it and merges with the second.
        ImproveCase{"MergeBeyond51PiecesSkipped", {6000, 7000}, 0,
                    {{0, 1, Times(1, 45), 1500}, {0, 1, Times(2, 5), 5750},
                     {0, 1, Times(1, 10), 5000}},
                    {{0, 1, Times(1, 45), 1500},
                     {1, 1, [] { auto p = Times(2, 5); for (int i = 0; i < 10; ++i) p.push_back(1); return p; }(), 5750}}},
        ImproveCase{"SinglePatternUnchanged", {300, 500}, 0,
                    {{0, 1, {1}, 100}},
                    {{0, 1, {1}, 100}}}),
    CaseName());

// A plan replaces the best only when it is lower by more than 0.001. The plan here,
// 400 x 5 on a bar of 600, scores 1000.
TEST(BuildPlan, ReplacesBestOnlyBeyondTolerance) {
  const auto dir = ScratchDir();
  SetRunState({600}, 0);
  const int16_t qty[2] = {1, 5};
  const float len[2] = {0, 400};
  struct Case { double best; double returned; bool written; };
  int i = 0;
  for (const Case c : {Case{1000.0, 1000.0, false}, Case{1000.0005, 1000.0005, false},
                       Case{1000.00099, 1000.00099, false}, Case{1000.0011, 1000.0, true},
                       Case{NO_PLAN_TOTAL, 1000.0, true}}) {
    SCOPED_TRACE(c.best);
    const auto file = dir / ("plan" + std::to_string(i++));
    EXPECT_EQ(build_plan(qty, len, 1, file.c_str(), c.best), c.returned);
    EXPECT_EQ(FileExists(file), c.written);
  }
}

// A build that reaches a part no bar holds stops there: nothing scored, nothing written.
TEST(BuildPlan, StopsWhenNoBarHoldsThePart) {
  const auto file = ScratchDir() / "tmp.out";
  SetRunState({300, 600}, 0);
  const int16_t qty[3] = {2, 2, 1};
  const float len[3] = {0, 650, 100};
  for (int16_t s = 1; s <= 3; ++s) {
    EXPECT_EQ(build_plan(qty, len, s, file.c_str(), NO_PLAN_TOTAL), NO_PLAN_TOTAL);
  }
  EXPECT_FALSE(FileExists(file));
}

}  // namespace
}  // namespace kestor::opt::testing
