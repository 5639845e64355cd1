// The least-stock mode through the built libkestor_ls.so, loaded by name as the program
// loads it, with kestor_2 beside it for comparison, and its file writer against
// kestor_2's.
#include "knapsack.h"
#include "least_stock.h"
#include "optimiser.h"
#include "optimiser_test_support.h"
#include "plan_checker.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <fstream>
#include <set>

namespace kestor::ls::testing {
namespace {

using jobs::CalcJob;
using kestor::opt::testing::CalcFunction;
using kestor::opt::testing::LoadCalc;
using kestor::opt::testing::ReadFile;
using kestor::opt::testing::ScratchDir;

CalcFunction least_stock() {
  static CalcFunction calc = LoadCalc(KESTOR_LS_LIBRARY);
  return calc;
}

CalcFunction default_mode() {
  static CalcFunction calc = LoadCalc(KESTOR_2_LIBRARY);
  return calc;
}

// Runs one mode on a copy of the job's tables into `file`; returns the file's bytes, or
// "(none)" when the call wrote no file.
std::string run(CalcFunction calc, const CalcJob& job, const std::filesystem::path& file) {
  std::filesystem::remove(file);
  std::vector<int16_t> qty = job.qty;
  std::vector<float> len = job.len;
  EXPECT_EQ(calc(file.c_str(), job.bar, job.last_bar, job.cut, job.n(), len.data(), qty.data()),
            0);
  EXPECT_EQ(qty[0], job.n());
  if (!std::filesystem::exists(file)) return "(none)";
  return ReadFile(file);
}

// Every printed length of a job names one part and one bar, so the checker can tell them.
bool printed_apart(const CalcJob& job) {
  std::set<std::string> parts, bars;
  for (int i = 1; i <= job.n(); ++i) parts.insert(format_g(job.len[i]));
  for (int b = 0; b <= job.last_bar; ++b) bars.insert(format_g(job.bar[b]));
  return static_cast<int>(parts.size()) == job.n() &&
         static_cast<int>(bars.size()) == job.last_bar + 1;
}

#ifdef KESTOR_SANITIZE_BUILD
constexpr int SEEDS = 2;
#else
constexpr int SEEDS = 6;
#endif

struct Family {
  const char* name;
  CalcJob (*make)(unsigned seed);
};

const Family FAMILIES[] = {
    {"uniform 120", [](unsigned s) { return jobs::uniform(120, s); }},
    {"triples 60", [](unsigned s) { return jobs::triples(60, s); }},
    {"real 6 m n=20", [](unsigned s) { return jobs::realistic({6000}, 20, s); }},
    {"real 12 m n=10", [](unsigned s) { return jobs::realistic({12000}, 10, s); }},
    {"real 6+12 m n=15", [](unsigned s) { return jobs::realistic({6000, 12000}, 15, s); }},
    {"real four n=12",
     [](unsigned s) { return jobs::realistic({3000, 6000, 9000, 12000}, 12, s); }},
    {"timber n=15", [](unsigned s) { return jobs::realistic({3600, 4200, 4800, 6000}, 15, s, 4); }},
    {"short parts", [](unsigned s) { return jobs::short_parts(s); }},
};

// On seeded jobs of every family: the plan passes the checker, uses no more stock than
// kestor_2's plan, and is kestor_2's file byte for byte when it saves nothing.
TEST(LeastStock, SeededJobsGiveCheckedPlansWithNoMoreStockThanTheDefault) {
  ASSERT_NE(least_stock(), nullptr) << dlerror();
  ASSERT_NE(default_mode(), nullptr) << dlerror();
  const auto dir = ScratchDir();
  int saved = 0;
  for (const Family& family : FAMILIES) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
      const CalcJob job = family.make(seed);
      ASSERT_TRUE(printed_apart(job)) << family.name << " seed " << seed;
      SCOPED_TRACE(std::string(family.name) + " seed " + std::to_string(seed));
      const std::string mine = run(least_stock(), job, dir / "tmp.out");
      const std::string theirs = run(default_mode(), job, dir / "default.out");
      // A plan of kestor_2 that the mode keeps is its file byte for byte, residues as
      // kestor_2 works them out.
      const CheckedPlan checked =
          check_plan(mine, job, mine == theirs ? Residues::as_kestor_2_works_them_out
                                               : Residues::exact);
      ASSERT_EQ(checked.error, "") << mine;
      // The checker holds kestor_2's plans to the same rules.
      const CheckedPlan reference = check_plan(theirs, job, Residues::as_kestor_2_works_them_out);
      ASSERT_EQ(reference.error, "") << theirs;
      EXPECT_LE(checked.stock, reference.stock);
      if (checked.stock == reference.stock) {
        EXPECT_EQ(mine, theirs);
      } else {
        ++saved;
      }
    }
  }
  // The mode is worth having on these families at all.
  EXPECT_GT(saved, 0);
}

struct KnownOptimum {
  const char* name;
  CalcJob job;
  double stock;
  int more_than_pieces;  // some pattern holds more pieces than this
};

CalcJob make(std::vector<float> bars, float cut, std::vector<std::pair<float, long>> parts) {
  std::map<float, long, std::greater<float>> pieces(parts.begin(), parts.end());
  return jobs::from_lengths(bars, cut, pieces);
}

TEST(LeastStock, ReachesKnownOptima) {
  ASSERT_NE(least_stock(), nullptr) << dlerror();
  std::vector<KnownOptimum> cases = {
      // 100 mm spacers from 12 m bars: 120 a bar without cut width, 116 at cut width 3.
      {"spacers", make({12000}, 0, {{100, 1000}}), 9 * 12000.0, 51},
      {"spacers cut 3", make({12000}, 3, {{100, 2000}, {350, 40}}), 19 * 12000.0, 51},
      // Two stock lengths, each filled exactly.
      {"two stock lengths", make({5000, 6000}, 0, {{3000, 2}, {2500, 4}}), 16000.0, 0},
      // 12500 of pieces; no mix of bars of 13000 holds them, 7000 + 4000 + 3000 does.
      {"three stock lengths",
       make({3000, 4000, 7000}, 0, {{3500, 1}, {2000, 3}, {1500, 2}}), 14000.0, 0},
      // A tight bin packing: 50 pieces of 118 to 167 take 6941 of 7 bars of 1000. The LP
      // rounded and the searches over its patterns end at 8 bars; a dive on the LP that
      // backtracks finds 7.
      {"tight bin packing",
       make({1000}, 0,
            {{167, 2}, {164, 1}, {160, 1}, {158, 4}, {157, 1}, {152, 2}, {150, 2}, {149, 2},
             {148, 1}, {146, 1}, {144, 3}, {142, 2}, {141, 1}, {137, 2}, {136, 1}, {135, 1},
             {134, 1}, {133, 4}, {131, 1}, {129, 2}, {127, 1}, {125, 2}, {124, 3}, {123, 3},
             {122, 2}, {121, 2}, {119, 1}, {118, 1}}),
       7 * 1000.0, 0},
  };
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const CalcJob t = jobs::triples(60, seed);
    cases.push_back({"triples", t, 20 * 1000.0, 0});
  }
  const auto dir = ScratchDir();
  for (const KnownOptimum& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = run(least_stock(), c.job, dir / "tmp.out");
    const CheckedPlan checked = check_plan(file, c.job);
    ASSERT_EQ(checked.error, "") << file;
    EXPECT_EQ(checked.stock, c.stock) << file;
    EXPECT_GT(checked.longest_pattern, c.more_than_pieces) << file;
  }
}

// Thousands of short pieces on a long bar: kept piece by piece in single precision, what
// is left drifts by whole units, so the patterns must be summed exactly to fit when cut.
TEST(LeastStock, PlansOfManyShortPiecesFitInRealNumbers) {
  ASSERT_NE(least_stock(), nullptr) << dlerror();
  std::vector<std::pair<float, long>> short_lengths;
  for (int len = 52; len >= 10; --len) short_lengths.emplace_back(static_cast<float>(len), 700);
  const std::pair<const char*, CalcJob> cases[] = {
      {"7.3 on 100000", make({100000}, 0, {{7.3f, 30000}})},
      {"10 to 52 at cut 3 on 100000", make({100000}, 3, short_lengths)},
      {"0.37 and 0.11 on 9999.9 and 25000.1",
       make({9999.9f, 25000.1f}, 0.01f, {{0.37f, 32767}, {0.11f, 32767}})},
  };
  const auto dir = ScratchDir();
  for (const auto& [name, job] : cases) {
    SCOPED_TRACE(name);
    const std::string file = run(least_stock(), job, dir / "tmp.out");
    ASSERT_NE(file, "(none)");
    const CheckedPlan checked = check_plan(file, job);
    EXPECT_EQ(checked.error, "") << file.substr(0, 2000);
    EXPECT_GT(checked.longest_pattern, 1000);
  }
}

// kestor_2 keeps what is left of a bar in single precision: ten pieces of 100000 with nine
// cuts of 0.001 pass its test on a bar of 1000000 (the cuts round away), but take
// 1000000.009. The mode does not keep that plan; it cuts nine to a bar.
TEST(LeastStock, DropsADefaultPlanThatDoesNotFitInRealNumbers) {
  ASSERT_NE(least_stock(), nullptr) << dlerror();
  ASSERT_NE(default_mode(), nullptr) << dlerror();
  const CalcJob job = make({1000000}, 0.001f, {{100000, 10}});
  const auto dir = ScratchDir();
  const std::string theirs = run(default_mode(), job, dir / "default.out");
  EXPECT_NE(check_plan(theirs, job, Residues::as_kestor_2_works_them_out).error.find(
                "does not fit in real numbers"),
            std::string::npos)
      << theirs;
  const std::string mine = run(least_stock(), job, dir / "tmp.out");
  const CheckedPlan checked = check_plan(mine, job);
  ASSERT_EQ(checked.error, "") << mine;
  EXPECT_EQ(checked.stock, 2000000.0) << mine;
}

// Where kestor_2's search writes no plan within the mode's levels (here none at all), the
// mode plans on its own; kestor_2's search stopped that way leaves its tables as a fresh
// call finds them.
TEST(LeastStock, PlansWhereTheDefaultSearchWritesNone) {
  ASSERT_NE(default_mode(), nullptr) << dlerror();
  const auto dir = ScratchDir();
  const CalcJob job = jobs::realistic({6000, 12000}, 30, 5);
  Limits no_default;
  no_default.default_search_levels = 1;
  std::vector<int16_t> qty = job.qty;
  const auto file = dir / "tmp.out";
  const CallReport report = least_stock_calc(file.c_str(), job.bar, job.last_bar, job.cut,
                                             job.n(), job.len.data(), qty.data(), no_default);
  EXPECT_FALSE(report.default_complete);
  EXPECT_TRUE(report.wrote);
  EXPECT_TRUE(report.least_stock_plan);
  EXPECT_EQ(check_plan(ReadFile(file), job).error, "") << ReadFile(file);
  // A whole search after the stopped one gives kestor_2's bytes.
  const auto again = dir / "again.out";
  std::vector<int16_t> qty2 = job.qty;
  EXPECT_TRUE(opt::search_plans(again.c_str(), job.bar, job.last_bar, job.cut, job.n(),
                                job.len.data(), qty2.data())
                  .complete);
  EXPECT_EQ(ReadFile(again), run(default_mode(), job, dir / "default.out"));
}

// The plan of a solve against the job, independently of the library: every part cut
// exactly its quantity, every pattern within its bar plus 0.001 summed as exact rationals.
std::string check_solution(const Job& job, const Solution& solution) {
  std::vector<long> cut(job.len.size(), 0);
  for (const Pattern& p : solution.plan) {
    mpq_class taken(0);
    long pieces = 0;
    for (size_t i = 0; i < job.len.size(); ++i) {
      taken += mpq_class(static_cast<double>(job.len[i])) * p.count[i];
      pieces += p.count[i];
      cut[i] += p.times * p.count[i];
    }
    taken += mpq_class(static_cast<double>(job.cut)) * (pieces - 1);
    if (!(taken < mpq_class(static_cast<double>(job.bar[p.bar])) + mpq_class(0.001))) {
      return "a pattern does not fit in real numbers";
    }
  }
  return cut == job.qty ? "" : "a part is not cut its quantity";
}

// Lengths at the edges of what a float holds: a piece far below the bar (a count of
// pieces beyond the range of long), bars of 1.1e23 and more, and fifty lengths each one float
// step below the last, where the LP bound lies below the pieces' total length, so that
// no pattern is ever within the waste a plan could have and only a count of the nodes
// visited ends the listing. Each gives a plan that fits, quickly.
TEST(LeastStock, LengthsAtTheEdgesOfSinglePrecisionGivePlansThatFit) {
  Job float_steps{{2.4005f, 2.7f}, 0, {}, {}};
  float len = 0.3f;
  for (int i = 0; i < 50; ++i) {
    float_steps.len.push_back(len);
    float_steps.qty.push_back(1 + i % 3);
    len = std::nextafter(len, 0.0f);
  }
  const std::pair<const char*, Job> cases[] = {
      {"a piece of 1e-12", Job{{1000}, 0, {5, 1e-12f}, {2, 3}}},
      {"a bar of 1.1e23", Job{{1.1e23f}, 0, {3e22f, 1e21f}, {5, 7}}},
      // Costs of 1e35 are more than the LP takes; a piece as long as a bar of 5e20,
      // where the tolerance is lost in rounding, still fits it.
      {"a bar of 1.6e35", Job{{1000.328125f, 0x1.2ap+117f}, 0, {0x1.000056p-63f}, {13}}},
      {"a piece as long as a bar of 5e20",
       Job{{0x1.c3c3c2p+68f}, 0x1.c3c3c2p+68f, {0x1.c3c3c2p+68f}, {1}}},
      {"lengths a float step apart", float_steps},
  };
  for (const auto& [name, job] : cases) {
    SCOPED_TRACE(name);
    const Solution solution = solve_least_stock(job);
    ASSERT_FALSE(solution.plan.empty());
    EXPECT_EQ(check_solution(job, solution), "");
  }
}

// Seeded jobs over every scale a float holds (bars from a thousandth to 1e23, lengths from
// a millionth of the bar to the bar, cut widths from none to more than a piece): each
// solve gives a plan that fits. Run under the sanitizers too, where a count converted
// from a double out of range would stop it.
TEST(LeastStock, SeededJobsOfEveryScaleGivePlansThatFit) {
  std::mt19937 rng(2027);
  const float scales[] = {1e-3f, 1.0f, 6000.0f, 1e6f, 1e12f, 1.1e23f};
  for (int round = 0; round < SEEDS * 4; ++round) {
    SCOPED_TRACE(round);
    Job job;
    const float scale = scales[static_cast<size_t>(round) % 6];
    job.bar = {scale * std::uniform_real_distribution<float>(0.5f, 1.0f)(rng)};
    if (round % 2 == 1) job.bar.push_back(scale);
    const float cuts[] = {0.0f, 1e-6f * scale, 0.001f, 0.01f * scale};
    job.cut = cuts[std::uniform_int_distribution<int>(0, 3)(rng)];
    std::set<float, std::greater<float>> lengths;
    const int n = std::uniform_int_distribution<int>(1, 12)(rng);
    while (static_cast<int>(lengths.size()) < n) {
      const double share = std::pow(10.0, std::uniform_real_distribution<double>(-6.0, 0.0)(rng));
      const float len = static_cast<float>(share * static_cast<double>(job.bar.front()));
      if (len > 0.0f) lengths.insert(len);
    }
    job.len.assign(lengths.begin(), lengths.end());
    for (size_t i = 0; i < job.len.size(); ++i) {
      job.qty.push_back(std::uniform_int_distribution<long>(1, 2000)(rng));
    }
    const Solution solution = solve_least_stock(job);
    ASSERT_FALSE(solution.plan.empty());
    EXPECT_EQ(check_solution(job, solution), "");
  }
}

// Past its count of patterns the repair cuts the rest part by part: still a plan that
// covers every part and fits, with the limits of the later stages off as well.
// A seeded job of 30 realistic part lengths on bars of 6 and 12 m.
Job realistic_job(unsigned seed) {
  const CalcJob calc = jobs::realistic({6000, 12000}, 30, seed);
  Job job{{6000, 12000}, calc.cut, {}, {}};
  for (int i = 1; i <= calc.n(); ++i) {
    job.len.push_back(calc.len[static_cast<size_t>(i)]);
    job.qty.push_back(calc.qty[static_cast<size_t>(i)]);
  }
  return job;
}

TEST(LeastStock, RepairPastItsCountStillCoversEveryPart) {
  Limits bare;
  bare.repair_patterns = 0;
  bare.dive_iterations = 0;
  bare.cbc_nodes = 0;
  bare.residual_cbc_nodes = 0;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const Job job = realistic_job(seed);
    const Solution solution = solve_least_stock(job, bare);
    ASSERT_FALSE(solution.plan.empty());
    EXPECT_EQ(check_solution(job, solution), "");
  }
}

// Over many patterns the dive holds its candidates to the stock still within reach and
// stops at a count of iterations times patterns: here on every job, however few its
// patterns (the ratio of the two limits is the count of patterns above which it does),
// and once stopped at its first step. The plan covers every part, fits, and is the same
// on a second run.
TEST(LeastStock, DiveOverManyPatternsGivesOnePlanThatFits) {
  struct Case {
    long iterations;
    long work;
  };
  const Case cases[] = {{10000000, 100000000}, {1, 2}};
  for (const Case& c : cases) {
    Limits dear;
    dear.dive_iterations = c.iterations;
    dear.dive_work = c.work;
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const Job job = realistic_job(seed);
      const Solution solution = solve_least_stock(job, dear);
      ASSERT_FALSE(solution.plan.empty()) << "work " << c.work << " seed " << seed;
      EXPECT_EQ(check_solution(job, solution), "") << "work " << c.work << " seed " << seed;
      EXPECT_EQ(solve_least_stock(job, dear).stock, solution.stock);
    }
  }
}

// The searches run beside other stages on threads of their own: the branch and bound on
// what rounding leaves beside the dive (here on every job, however few its patterns), and
// the one for a plan at the bound beside both, cancelled where they reach it. The plan
// covers every part, fits, and is the same on every run, whatever the threads' timing.
TEST(LeastStock, SearchBesideTheDiveGivesOnePlanThatFits) {
  Limits beside;
  beside.beside_columns = 0;
  // Jobs whose greedy plan of the rest lies above its target, so that the search runs.
  for (unsigned seed : {30002u, 30013u, 30017u}) {
    SCOPED_TRACE(seed);
    const Job job = realistic_job(seed);
    const Solution first = solve_least_stock(job, beside);
    ASSERT_FALSE(first.plan.empty());
    EXPECT_EQ(check_solution(job, first), "");
    for (int again = 0; again < 3; ++again) {
      const Solution next = solve_least_stock(job, beside);
      ASSERT_EQ(next.plan.size(), first.plan.size());
      for (size_t k = 0; k < first.plan.size(); ++k) {
        EXPECT_EQ(next.plan[k].bar, first.plan[k].bar);
        EXPECT_EQ(next.plan[k].times, first.plan[k].times);
        EXPECT_EQ(next.plan[k].count, first.plan[k].count);
      }
    }
  }
}

// The exact pricing against every pattern tried in turn: its best is the most valuable
// valid pattern, and nothing valid is worth more than its upper bound. Lengths on a grid
// of halves (where the search bounds the room the pieces can fill by the sums the parts
// can make) and off it, values close to proportional to the widths (as the duals near
// the LP optimum, where that bound decides) and spread at random, part bounds from one
// piece to more than fit.
TEST(LeastStockPricing, ExactPricingFindsTheMostValuableValidPattern) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const bool on_grid = round % 3 != 2;
    Job job;
    job.bar = {round % 2 == 0 ? 3000.0f : 2400.5f};
    job.cut = on_grid ? 3.0f : 3.2f;
    std::uniform_int_distribution<int> half_mm(700, 3000);
    std::set<float, std::greater<float>> lengths;
    while (lengths.size() < 5) {
      const float len = static_cast<float>(half_mm(rng)) * 0.5f + (on_grid ? 0.0f : 0.13f);
      lengths.insert(len);
    }
    job.len.assign(lengths.begin(), lengths.end());
    std::uniform_int_distribution<long> bound_of(1, 8);
    std::uniform_real_distribution<double> noise(0.97, 1.03), spread(0.2, 2.0);
    std::vector<double> value;
    std::vector<long> bound;
    for (float len : job.len) {
      const double width = static_cast<double>(len) + static_cast<double>(job.cut);
      value.push_back(width * (round < 30 ? noise(rng) : spread(rng)));
      bound.push_back(bound_of(rng));
    }
    job.qty = bound;
    // Every count vector within the bounds, the valid ones by the fit test.
    double brute = 0.0;
    std::vector<int> count(job.len.size(), 0);
    auto visit = [&](auto& self, size_t i) -> void {
      if (i == job.len.size()) {
        float residue = 0.0f;
        if (!place_pattern(job, 0, count, residue)) return;
        double worth = 0.0;
        for (size_t k = 0; k < count.size(); ++k) worth += value[k] * count[k];
        brute = std::max(brute, worth);
        return;
      }
      for (int c = 0; c <= bound[i]; ++c) {
        count[i] = c;
        self(self, i + 1);
      }
      count[i] = 0;
    };
    visit(visit, 0);
    const BestPattern best = best_pattern(job, 0, value, bound, 0.0, PricingLimits{1000000});
    ASSERT_TRUE(best.exact);
    float residue = 0.0f;
    ASSERT_TRUE(place_pattern(job, 0, best.count, residue));
    EXPECT_NEAR(best.value, brute, 1e-9 * brute);
    EXPECT_GE(best.upper, brute * (1.0 - 1e-12));
  }
}

// A plan above the rounded LP bound is proven least only by a branch and bound that ran
// to its end; one at the bound needs no proof, and without branch and bound there is none.
TEST(LeastStock, ProvesLeastStockAboveTheBoundOnlyBySearchingToTheEnd) {
  // 12500 of pieces: the LP bound rounds up to 13000, which no plan reaches; 14000 is
  // the least.
  const Job gap{{3000, 4000, 7000}, 0, {3500, 2000, 1500}, {1, 3, 2}};
  const Solution proven = solve_least_stock(gap);
  EXPECT_EQ(proven.stock, 14000.0);
  EXPECT_EQ(proven.rounded_bound, 13000.0);
  EXPECT_TRUE(proven.proven_least);
  Limits no_search;
  no_search.cbc_nodes = 0;
  no_search.residual_cbc_nodes = 0;
  EXPECT_FALSE(solve_least_stock(gap, no_search).proven_least);
  const Job at_bound{{5000, 6000}, 0, {3000, 2500}, {2, 4}};
  const Solution reached = solve_least_stock(at_bound);
  EXPECT_EQ(reached.stock, reached.rounded_bound);
  EXPECT_FALSE(reached.proven_least);
}

// The bound rounded up to whole bars: the least sum of bar lengths at or above it, with
// each shorter length tried only as often as its count in the limits allows (the
// longest closes the sum).
TEST(LeastStock, RoundsABoundUpToTheLeastStockWithinItsCounts) {
  Limits one_each;
  one_each.stock_counts_one_shorter = 1;
  one_each.stock_counts_two_shorter = 1;
  Limits none;
  none.stock_counts_one_shorter = 0;
  none.stock_counts_two_shorter = 0;
  struct Case {
    std::vector<float> bar;
    double target;
    const Limits& limits;
    double stock;
  };
  const Limits standard;
  const Case cases[] = {
      {{3, 5}, 7, standard, 8},            // 3 + 5
      {{3, 5}, 7, none, 10},               // longest bars alone
      {{4.5f, 10}, 9, standard, 9},        // two of the shorter, off the whole numbers
      {{4.5f, 10}, 9, one_each, 10},       // one of it no longer helps
      {{2, 3, 7}, 4.5, standard, 5},       // 2 + 3
      {{2, 3, 7}, 4.5, none, 7},
      {{3, 5}, 0, standard, 0},
      {{3, 5}, 8.000000001, standard, 8},  // within the LP's relative 1e-9
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_up_to_stock(c.bar, c.target, c.limits), c.stock)
        << c.bar.size() << " bars, target " << c.target;
  }
}

TEST(LeastStock, SameInputGivesTheSameBytes) {
  ASSERT_NE(least_stock(), nullptr) << dlerror();
  const auto dir = ScratchDir();
  for (const CalcJob& job : {jobs::realistic({6000, 12000}, 20, 7), jobs::uniform(120, 3)}) {
    const std::string first = run(least_stock(), job, dir / "a.out");
    const std::string second = run(least_stock(), job, dir / "b.out");
    EXPECT_EQ(first, second);
    EXPECT_EQ(check_plan(first, job).error, "");
  }
}

// Inputs the program never passes: the mode does what kestor_2 does with them.
TEST(LeastStock, InputsTheProgramNeverPassesAreHandledAsTheDefaultHandlesThem) {
  ASSERT_NE(least_stock(), nullptr) << dlerror();
  ASSERT_NE(default_mode(), nullptr) << dlerror();
  const auto dir = ScratchDir();
  struct Case {
    const char* name;
    CalcJob job;
    int16_t n;
  };
  CalcJob ascending = make({6000}, 3, {{1000, 3}, {2000, 2}});
  std::swap(ascending.len[1], ascending.len[2]);
  CalcJob too_long = make({6000}, 3, {{7000, 1}, {1000, 2}});
  CalcJob negative = make({6000}, 3, {{2500, 3}, {1000, 2}});
  negative.qty[1] = -4;
  CalcJob zero_width = make({6000}, -100, {{100, 3}});
  const Case cases[] = {
      {"lengths ascending", ascending, ascending.n()},
      {"part longer than any bar", too_long, too_long.n()},
      {"negative quantity", negative, negative.n()},
      {"pieces of no length", zero_width, zero_width.n()},
      {"no parts", make({6000}, 3, {}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(least_stock(), c.job, dir / "tmp.out"), run(default_mode(), c.job, dir / "d.out"));
  }
  // No plan at all leaves what was there before, as kestor_2 does.
  {
    const auto stale = dir / "stale.out";
    std::ofstream(stale, std::ios::binary) << "earlier\r\n";
    std::vector<int16_t> qty = too_long.qty;
    least_stock()(stale.c_str(), too_long.bar, too_long.last_bar, too_long.cut, too_long.n(),
                  too_long.len.data(), qty.data());
    EXPECT_EQ(ReadFile(stale), "earlier\r\n");
    std::filesystem::remove(stale);
  }
  // n or last_bar out of range: nothing at all, not even a file.
  CalcJob job = make({6000}, 3, {{1000, 3}});
  std::vector<int16_t> qty = job.qty;
  const auto file = dir / "none.out";
  EXPECT_EQ(least_stock()(file.c_str(), job.bar, 0, 3, -1, job.len.data(), qty.data()), 0);
  EXPECT_EQ(least_stock()(file.c_str(), job.bar, 0, 3, 101, job.len.data(), qty.data()), 0);
  EXPECT_EQ(least_stock()(file.c_str(), job.bar, 5, 3, 1, job.len.data(), qty.data()), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(qty[0], 0);
  // Nothing is left beside the result file.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "tmp.out" || name == "d.out") << name;
  }
}

// The mode's writer and kestor_2's give the same bytes for a plan both can hold: wraps,
// a wrap after the last piece, a negative residue, unused bar lengths.
TEST(LeastStockFile, WritesWhatKestor2WritesForTheSamePlan) {
  const auto dir = ScratchDir();
  Job job;
  job.bar = {600.0f, 1000.0f, 5000.0f};
  job.cut = 0.0f;
  job.len = {149.0f, 25.0f, 1.5f};
  job.qty = {0, 0, 0};
  Plan plan;
  plan.push_back(Pattern{1, 3, {2, 23, 0}, 25.0f});
  plan.push_back(Pattern{0, 1, {0, 12, 0}, 300.0f});
  plan.push_back(Pattern{0, 2, {4, 0, 1}, -2.0f});
  plan.push_back(Pattern{1, 1, {0, 0, 51}, 923.5f});
  ASSERT_TRUE(write_plan_file((dir / "mine.out").c_str(), job, plan));

  for (int b = 0; b < 3; ++b) opt::bar_len[b] = job.bar[b];
  opt::last_bar = 2;
  float len[opt::TABLE_SLOTS] = {0.0f, 149.0f, 25.0f, 1.5f};
  static opt::cutting_plan records;
  static opt::residue_table residue;
  opt::pattern_count(records) = static_cast<int16_t>(plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    opt::cut_pattern& record = records.record[i + 1];
    opt::start_pattern(record, plan[i].bar);
    record.word[opt::TIMES_WORD] = static_cast<int16_t>(plan[i].times);
    int w = opt::FIRST_PIECE_WORD;
    for (int p = 0; p < 3; ++p) {
      for (int k = 0; k < plan[i].count[p]; ++k) record.word[w++] = static_cast<int16_t>(p + 1);
    }
    record.word[w] = opt::PATTERN_END;
    residue[i + 1] = plan[i].residue;
  }
  opt::write_result_file((dir / "theirs.out").c_str(), len, records, residue);
  EXPECT_EQ(ReadFile(dir / "mine.out"), ReadFile(dir / "theirs.out"));
}

// A pattern of any length: 400 pieces wrap line after line, and the checker reads it.
TEST(LeastStockFile, PatternsOfAnyLengthWrapAsTheFormatSays) {
  const auto dir = ScratchDir();
  CalcJob calc_job = make({12000}, 0, {{30, 400}});
  Job job;
  job.bar = {12000.0f};
  job.len = {30.0f};
  job.qty = {400};
  Plan plan{Pattern{0, 1, {400}, 0.0f}};
  place_pattern(job, 0, plan[0].count, plan[0].residue);
  ASSERT_TRUE(write_plan_file((dir / "tmp.out").c_str(), job, plan));
  const std::string text = ReadFile(dir / "tmp.out");
  EXPECT_EQ(check_plan(text, calc_job).error, "") << text;
  EXPECT_GT(text.size(), 2000u);
}

}  // namespace
}  // namespace kestor::ls::testing
