// The rack entry of the built libkestor_ls.so, loaded by name as the helper loads it, with
// the independent checker over the benchmark's families, known plans and the same bytes
// twice.
#include "optimiser_test_support.h"
#include "rack_checker.h"
#include "rack_jobs.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace kestor::ls::testing {
namespace {

using RackFunction = int16_t (*)(const char*, int16_t, const float*, const int16_t*, float, float,
                                 int16_t, const float*, int16_t*);

RackFunction rack_entry() {
  static RackFunction calc = [] {
    void* library = dlopen(KESTOR_LS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<RackFunction>(dlsym(library, "_calc_rack")) : nullptr;
  }();
  return calc;
}

// Runs the call into a file of the test's scratch directory; the file's bytes, or
// "(none)" when none was written.
std::string run(const RackCall& call) {
  const auto file = kestor::opt::testing::ScratchDir() / "rack.out";
  std::filesystem::remove(file);
  std::vector<float> len = call.len;
  std::vector<int16_t> qty = call.qty;
  EXPECT_EQ(rack_entry()(file.c_str(), static_cast<int16_t>(call.stock.size()), call.stock.data(),
                         call.on_hand.data(), call.min_offcut, call.cut, call.n(), len.data(),
                         qty.data()),
            0);
  EXPECT_EQ(qty[0], call.n());
  if (!std::filesystem::exists(file)) return "(none)";
  return kestor::opt::testing::ReadFile(file);
}

RackCall simple(std::vector<float> stock, std::vector<int16_t> on_hand, float min_offcut,
                float cut, std::vector<std::pair<float, int16_t>> parts) {
  RackCall call;
  call.stock = std::move(stock);
  call.on_hand = std::move(on_hand);
  call.min_offcut = min_offcut;
  call.cut = cut;
  for (const auto& [l, q] : parts) {
    call.len.push_back(l);
    call.qty.push_back(q);
  }
  return call;
}

// kestor_ls exports _calc and _calc_rack and nothing else (a sanitizer's runtime aside).
TEST(RackEntry, ExportedBesideCalcOnly) {
  ASSERT_NE(rack_entry(), nullptr);
  std::set<std::string> exported;
  FILE* nm = popen((std::string("nm -D --defined-only '") + KESTOR_LS_LIBRARY + "'").c_str(), "r");
  ASSERT_NE(nm, nullptr);
  char line[512];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::string name = text.substr(text.rfind(' ') + 1);
    if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
        name.rfind("__sanitizer", 0) == 0 || name.rfind("__lsan", 0) == 0 || name.empty())
      continue;
    exported.insert(name);
  }
  pclose(nm);
  EXPECT_EQ(exported, (std::set<std::string>{"_calc", "_calc_rack"}));
}

TEST(RackEntry, TenPartsFromTenBarsTakeTwo) {
  for (float min_offcut : {0.0f, 500.0f}) {
    const RackCall call = simple({6000}, {10}, min_offcut, 0, {{1000, 10}});
    const std::string file = run(call);
    const RackCheck check = check_rack_file(call, file);
    ASSERT_TRUE(check.ok) << check.message << "\n" << file;
    EXPECT_EQ(check.rack_pieces, 2) << file;
    EXPECT_EQ(check.not_cut, 0);
  }
}

TEST(RackEntry, PiecesBeyondTheQuantityLeaveTheFewestOffcuts) {
  // Two bars of 6 x 1000 cut two parts too many: giving one back from each leaves two
  // offcuts of 1000; both from one bar leave one of 2000 and a longer piece for later.
  // The bars of 2500 would take two rack pieces more.
  const RackCall call = simple({6000, 2500}, {10, 2}, 500, 0, {{1000, 10}});
  const std::string file = run(call);
  const RackCheck check = check_rack_file(call, file);
  ASSERT_TRUE(check.ok) << check.message << "\n" << file;
  EXPECT_EQ(check.rack_pieces, 2) << file;
  EXPECT_NE(file.find("\r\nOFFCUTS:\r\n2000 1\r\nNOT CUT:"), std::string::npos) << file;
}

TEST(RackEntry, RackFirstThenBuysTheRest) {
  // Two rack bars take twelve parts; the other eight need a bought bar of 12 m, not two
  // of 6 m... and not the 12 m for what the rack can take.
  const RackCall call = simple({6000, 6000, 12000}, {2, -1, -1}, 500, 0, {{1000, 20}});
  const std::string file = run(call);
  const RackCheck check = check_rack_file(call, file);
  ASSERT_TRUE(check.ok) << check.message << "\n" << file;
  EXPECT_EQ(check.rack_pieces, 2) << file;
  EXPECT_EQ(check.bought, 12000.0) << file;
  EXPECT_EQ(file,
            "RACK PLAN\r\nFROM STOCK:\r\n2 x 6000 =  1000 + 1000 + 1000 + 1000 + 1000 + 1000 ; "
            "residue 0\r\nBUY:\r\n1 x 12000 =  1000 + 1000 + 1000 + 1000 + 1000 + 1000 + 1000 +"
            " 1000 ; residue 4000\r\nSTOCK:\r\nRACK 6000 2 2\r\nBUY 6000 0\r\nBUY 12000 1\r\n"
            "OFFCUTS:\r\n4000 1\r\nNOT CUT:\r\nTOTAL:\r\n12000 0 4000\r\n");
}

TEST(RackEntry, OffcutsAreNotWaste) {
  // A leftover of 400 is waste below MIN OFFCUT 500, an offcut at 300.
  for (float min_offcut : {500.0f, 300.0f}) {
    const RackCall call = simple({2000}, {1}, min_offcut, 0, {{1600, 1}});
    const RackCheck check = check_rack_file(call, run(call));
    ASSERT_TRUE(check.ok) << check.message;
    EXPECT_EQ(check.waste, min_offcut > 400 ? 400.0 : 0.0);
  }
}

TEST(RackEntry, TooSmallListsThePiecesNotCut) {
  // 3 x 2500 hold three parts of 2400 (cut width 3) and one of 900 beside none of them.
  const RackCall call = simple({2500}, {3}, 0, 3, {{2400, 4}, {900, 2}});
  const std::string file = run(call);
  const RackCheck check = check_rack_file(call, file);
  ASSERT_TRUE(check.ok) << check.message << "\n" << file;
  EXPECT_NE(file.find("NOT CUT:\r\n2400 1\r\n900 2\r\nTOTAL:"), std::string::npos) << file;
  // A part longer than every stock length is never cut.
  const RackCall longer = simple({2500}, {3}, 0, 3, {{3000, 1}, {1000, 2}});
  const std::string file2 = run(longer);
  const RackCheck check2 = check_rack_file(longer, file2);
  ASSERT_TRUE(check2.ok) << check2.message << "\n" << file2;
  EXPECT_NE(file2.find("NOT CUT:\r\n3000 1\r\nTOTAL:"), std::string::npos) << file2;
}

TEST(RackEntry, FitsInRealNumbers) {
  // 3 x 0.1 + 2 cuts of 0.05 = 0.4 in real numbers: fits a bar of 0.4, not one a float
  // step shorter, whatever float rounding along the way would say.
  const RackCall call = simple({0.4f}, {5}, 0, 0.05f, {{0.1f, 3}});
  const RackCheck check = check_rack_file(call, run(call));
  ASSERT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.rack_pieces, 1);
}

TEST(RackEntry, RefusedCallsWriteNothing) {
  const RackCall good = simple({6000}, {1}, 0, 0, {{1000, 1}});
  RackCall bad = good;
  bad.on_hand = {0};
  EXPECT_EQ(run(bad), "(none)");
  bad = good;
  bad.min_offcut = -1;
  EXPECT_EQ(run(bad), "(none)");
  bad = simple({6000}, {1}, 0, 0, {{1000, 1}, {2000, 1}});  // not descending
  EXPECT_EQ(run(bad), "(none)");
}

#ifdef KESTOR_SANITIZE_BUILD
constexpr unsigned kSeeds = 1;
#else
constexpr unsigned kSeeds = 3;
#endif

TEST(RackEntry, FamiliesPassTheChecker) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    // Off the grid too: tenths and metres, where the pricing and the bound take other ways.
    const RackCall calls[] = {jobs::offcut_rack(seed, 5, 1, 15), jobs::offcut_rack(seed, 30, 2, 40),
                              jobs::cut_rack(seed, 10, 20),
                              jobs::parts_plus(jobs::offcut_rack(seed, 10, 2, 25), 0.3f),
                              jobs::in_metres(jobs::offcut_rack(seed, 10, 2, 25)),
                              jobs::small_rack(seed, 10, 20, 0.6)};
    for (size_t k = 0; k < std::size(calls); ++k) {
      const std::string file = run(calls[k]);
      const RackCheck check = check_rack_file(calls[k], file);
      ASSERT_TRUE(check.ok) << "seed " << seed << " family " << k << ": " << check.message << "\n"
                            << file;
      // Where a plan cutting everything is known (it can buy, or the rack was cut into
      // the parts), that is what comes out; a rack too small leaves pieces uncut.
      if (k + 1 < std::size(calls)) EXPECT_EQ(check.not_cut, 0) << "seed " << seed << " family " << k;
      else EXPECT_GT(check.not_cut, 0) << "seed " << seed;
    }
  }
}

// The bound on the length bought holds for the plan found and decides what it buys:
// where the generation converged it is the LP's own (20 parts of 1000 from two rack bars
// of 6000 buy at least 8000 mm); where a long one ended early (a rack of 30 lengths with
// 100 part lengths), it rounds up to the lengths to buy as the LP's bought length does.
// Either way the plan buys the bound rounded up. (The start once filled the room for
// columns before any was priced, and the bound lay far below.)
TEST(RackSolve, BoughtBoundHoldsAndIsTight) {
  const RackSolution hand = solve_rack(jobs::job_of(simple({6000, 6000, 12000}, {2, -1, -1}, 500, 0,
                                                           {{1000, 20}})));
  EXPECT_TRUE(hand.converged);
  EXPECT_LE(hand.bought_bound, 8000.0);
  EXPECT_GT(hand.bought_bound, 7999.0);
  const RackCall calls[] = {jobs::offcut_rack(1, 5, 1, 15), jobs::offcut_rack(2, 15, 2, 40),
                            jobs::offcut_rack(300, 30, 2, 100)};
  for (const RackCall& call : calls) {
    const RackJob job = jobs::job_of(call);
    std::vector<float> buy;
    for (size_t s = 0; s < job.stock.size(); ++s) {
      if (job.on_hand[s] == RackJob::kBought) buy.push_back(job.stock[s]);
    }
    const RackSolution solution = solve_rack(job);
    EXPECT_LE(solution.bought_bound, solution.bought);
    const double rounded = round_up_to_stock(buy, solution.bought_bound);
    if (solution.converged) {
      EXPECT_NEAR(solution.bought_bound, solution.lp_bought, 1e-3 * solution.lp_bought);
    } else {
      EXPECT_EQ(round_up_to_stock(buy, solution.lp_bought), rounded);
    }
    EXPECT_EQ(solution.bought, rounded);
  }
}

// The packing of what is left: a plan where first fit by decreasing length finds none,
// the budget of length to buy, and the fit at its limit in exact numbers. Each plan found
// cuts every piece exactly, uses no rack length more often than on hand, buys within the
// budget, and every pattern fits.
TEST(RackPack, PacksTheRestWithinRackAndBudget) {
  struct Case {
    const char* what;
    std::vector<float> stock;
    std::vector<long> on_hand;
    float cut;
    std::vector<float> len;
    std::vector<long> left;
    double budget;
    bool found;
  };
  const Case cases[] = {
      // First fit: 500 + 400 | 300 + 300 + 300, and no room for the 200.
      {"first fit fails", {1000}, {2}, 0, {500, 400, 300, 200}, {1, 1, 3, 1}, 0, true},
      {"one piece too many", {1000}, {2}, 0, {500, 400, 300, 200, 100}, {1, 1, 3, 1, 1}, 0, false},
      {"the rest bought", {1000, 6000}, {2, RackJob::kBought}, 0, {500, 400, 300, 200, 100},
       {1, 1, 3, 1, 1}, 6000, true},
      {"budget below a bar", {1000, 6000}, {2, RackJob::kBought}, 0, {500, 400, 300, 200, 100},
       {1, 1, 3, 1, 1}, 5999, false},
      // 498.5 + 3 + 498.5 is the bar exactly; 499 + 3 + 498.5 is over by more than the
      // tolerance.
      {"exactly the bar", {1000}, {1}, 3, {498.5f}, {2}, 0, true},
      {"over the bar", {1000}, {1}, 3, {499, 498.5f}, {1, 1}, 0, false},
      {"nothing left", {1000}, {0}, 3, {400}, {0}, 0, true},
  };
  for (const Case& c : cases) {
    RackJob job;
    job.stock = c.stock;
    job.on_hand = c.on_hand;
    job.cut = c.cut;
    job.len = c.len;
    job.qty = c.left;
    const RackArithmetic exact(job);
    std::vector<RackPattern> plan;
    const bool found = pack_rest(job, exact, c.left, c.on_hand, c.budget, 100000, plan);
    ASSERT_EQ(found, c.found) << c.what;
    if (!found) continue;
    std::vector<long> cut(c.len.size(), 0), used(c.stock.size(), 0);
    double bought = 0;
    for (const RackPattern& p : plan) {
      double leftover = 0;
      EXPECT_TRUE(exact.fits(job, p.stock, p.count, leftover)) << c.what;
      used[static_cast<size_t>(p.stock)] += p.times;
      if (c.on_hand[static_cast<size_t>(p.stock)] == RackJob::kBought)
        bought += static_cast<double>(p.times) * static_cast<double>(c.stock[static_cast<size_t>(p.stock)]);
      for (size_t i = 0; i < c.len.size(); ++i) cut[i] += p.times * p.count[i];
    }
    EXPECT_EQ(cut, c.left) << c.what;
    EXPECT_LE(bought, c.budget) << c.what;
    for (size_t s = 0; s < c.stock.size(); ++s) {
      if (c.on_hand[s] != RackJob::kBought) {
        EXPECT_LE(used[s], c.on_hand[s]) << c.what;
      }
    }
  }
}

// Jobs whose plans once bought a 6 m bar more than the bound rounded up (the LP's
// fractions left a rest that the branch and bound did not pack within its nodes).
TEST(RackSolve, BuysTheBoundRoundedUp) {
  for (unsigned seed : {6u, 20u}) {
    const RackJob job = jobs::job_of(jobs::offcut_rack(seed, 5, 1, 30));
    const RackSolution solution = solve_rack(job);
    EXPECT_EQ(solution.bought, round_up_to_stock({6000.0f}, solution.bought_bound)) << seed;
  }
}

// What a pattern of each stock length is worth at most, against every pattern counted
// out. Where the numbers lie on a grid (whole millimetres, halves, at the tolerance's
// edge) the table is exact; off every grid (tenths, metres to three decimals) there is no
// exact table, and the looser one bounds the best from above and its table from below
// from below, also where few cells force a coarse grid (the bound on the length bought
// holds only while the first never falls below the best).
TEST(RackWorth, BoundsTheBestPatternOfEachLength) {
  struct Case {
    const char* what;
    std::vector<float> stock, len;
    float cut;
    std::vector<long> qty;
    std::vector<double> value;
    bool exact;
    long cells;
  };
  const Case cases[] = {
      {"whole", {1000, 997, 6000}, {500, 333, 250}, 3, {3, 4, 9}, {5.0, 3.4, 2.4}, true, 1000000},
      {"halves", {1000, 1003.5f}, {498.5f, 250.5f}, 3, {2, 4}, {1.0, 0.6}, true, 1000000},
      {"tenths", {1000.3f, 2000.7f}, {333.3f, 199.9f}, 0.1f, {6, 10}, {2.0, 1.1}, false, 1000000},
      // Three pieces of 333.3 + 0.1 are 1000.2: within 1000.1 + 0.1 + 0.001 only by the
      // tolerance's 0.001, which a width rounded up past it would lose.
      {"tenths at the edge", {1000.1f, 666.7f}, {333.3f, 333.2f}, 0.1f, {3, 2}, {1.0, 0.99},
       false, 1000000},
      {"metres", {6.0f, 2.345f, 12.0f}, {1.275f, 0.803f, 2.017f, 0.4f}, 0.003f, {4, 5, 3, 9},
       {1.3, 0.8, 2.1, 0.39}, false, 1000000},
      {"coarse grid", {1000.3f, 2000.7f}, {333.3f, 199.9f, 150.3f}, 0.1f, {6, 10, 3},
       {2.0, 1.1, 0.3}, false, 600},
  };
  for (const Case& c : cases) {
    RackJob job;
    job.stock = c.stock;
    job.on_hand.assign(c.stock.size(), 1);
    job.cut = c.cut;
    job.len = c.len;
    job.qty = c.qty;
    const RackArithmetic exact(job);
    std::vector<double> most, over, under;
    ASSERT_EQ(most_worth(job, c.value, c.cells, most), c.exact) << c.what;
    if (!c.exact) {
      ASSERT_TRUE(most_worth_bound(job, c.value, c.cells, over)) << c.what;
      ASSERT_TRUE(most_worth_bound(job, c.value, c.cells, under, true)) << c.what;
    }
    for (size_t s = 0; s < c.stock.size(); ++s) {
      double best = 0.0;
      std::vector<int> count(c.len.size(), 0);
      // Every count vector within the quantities, as an odometer.
      for (;;) {
        double leftover = 0.0, worth = 0.0;
        for (size_t i = 0; i < count.size(); ++i) worth += c.value[i] * count[i];
        if (exact.fits(job, static_cast<int>(s), count, leftover)) best = std::max(best, worth);
        size_t i = 0;
        while (i < count.size() && count[i] == c.qty[i]) count[i++] = 0;
        if (i == count.size()) break;
        ++count[i];
      }
      if (c.exact) {
        EXPECT_NEAR(most[s], best, 1e-9) << c.what << " stock " << s;
      } else {
        EXPECT_GE(over[s], best - 1e-9) << c.what << " stock " << s;
        EXPECT_LE(under[s], best + 1e-9) << c.what << " stock " << s;
        // A fine grid loses nothing here: the looser table finds the best itself.
        if (c.cells >= 1000000) {
          EXPECT_NEAR(over[s], best, 1e-9) << c.what << " stock " << s;
        }
      }
    }
  }
}

TEST(RackEntry, SameBytesTwice) {
  const RackCall call = jobs::offcut_rack(7, 20, 2, 30);
  const std::string first = run(call);
  EXPECT_EQ(run(call), first);
}

}  // namespace
}  // namespace kestor::ls::testing
