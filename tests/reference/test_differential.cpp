// The library's search against the plain reference search: for every seeded input both
// must write the same result file, byte for byte (or both write none), whether the
// library's plan builds run on one thread or on several.
#include "input_families.h"
#include "input_file.h"
#include "optimiser.h"
#include "reference_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#ifndef KESTOR_DIFFERENTIAL_CASES
#define KESTOR_DIFFERENTIAL_CASES 300
#endif

namespace {

using kestor::reference::CalcInput;
using kestor::reference::Family;

constexpr int kCases = KESTOR_DIFFERENTIAL_CASES;

// The library runs each input with its plan builds on one thread, and on four (more than
// the builds of the smallest inputs, and more than the cores of a small machine): with
// the searches shared among the threads only where one is idle, with every search shared,
// and with every search shared and each of its tasks searched under the loosest limit it
// may have, which leaves every decision to the merge of the tasks.
struct RunMode {
  int threads;
  kestor::opt::SplitSearches split;
  const char* name;
};
constexpr RunMode kRunModes[] = {
    {1, kestor::opt::SplitSearches::when_idle, "1 thread"},
    {4, kestor::opt::SplitSearches::when_idle, "4 threads"},
    {4, kestor::opt::SplitSearches::every, "4 threads, every search split"},
    {4, kestor::opt::SplitSearches::every_loosest, "4 threads, every search split, loosest limits"},
};

// Runs both searches on copies of the input; returns an empty string when they agree.
std::string compare(const CalcInput& input, const std::string& tag) {
  // The process id keeps runs of the test that share the temporary directory apart.
  const std::string run = std::to_string(static_cast<long>(getpid())) + "_" + tag;
  const std::string plain_path = ::testing::TempDir() + "differential_plain_" + run + ".out";
  const std::string fast_path = ::testing::TempDir() + "differential_fast_" + run + ".out";
  std::remove(plain_path.c_str());
  std::remove(fast_path.c_str());
  CalcInput plain = input;
  kestor::reference::calc(plain_path.c_str(), plain.bars, plain.last_bar, plain.cut_width,
                          plain.n, plain.len, plain.qty);
  const std::string expected = kestor::reference::read_result_file(plain_path);
  std::remove(plain_path.c_str());
  std::string diff;
  for (const RunMode& mode : kRunModes) {
    kestor::opt::set_plan_build_threads(mode.threads);
    kestor::opt::set_split_searches(mode.split);
    CalcInput fast = input;
    std::remove(fast_path.c_str());
    const kestor::opt::WrittenPlan written = kestor::opt::search_plans(
        fast_path.c_str(), fast.bars, fast.last_bar, fast.cut_width, fast.n, fast.len, fast.qty);
    const bool file_written = std::ifstream(fast_path).good();
    const std::string actual = kestor::reference::read_result_file(fast_path);
    std::remove(fast_path.c_str());
    if (expected != actual || plain.qty[0] != fast.qty[0] || written.written != file_written) {
      diff = input.describe() + "\n--- plain search ---\n" + expected + "--- library on " +
             mode.name + " ---\n" + actual;
      break;
    }
  }
  kestor::opt::set_plan_build_threads(0);
  kestor::opt::set_split_searches(kestor::opt::SplitSearches::when_idle);
  return diff;
}

struct Shape {
  Family family;
  int max_n;  // keeps the plain search to a fraction of a second per input
  int cases;
};

class Differential : public ::testing::TestWithParam<Shape> {};

TEST_P(Differential, SameResultFile) {
  const Shape shape = GetParam();
  const std::string tag = std::to_string(static_cast<int>(shape.family));
  int failures = 0;
  for (int seed = 0; seed < shape.cases && failures < 3; ++seed) {
    const std::string diff =
        compare(kestor::reference::make_input(shape.family, static_cast<uint64_t>(seed), shape.max_n),
                tag);
    if (!diff.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ": " << diff;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Families, Differential,
    ::testing::Values(Shape{Family::IntegerLengths, 40, kCases},
                      Shape{Family::HalfLengths, 40, kCases},
                      Shape{Family::SingleLengths, 40, kCases},
                      Shape{Family::PerfectFits, 30, kCases},
                      Shape{Family::EqualRatios, 30, kCases},
                      Shape{Family::ManyShortParts, 30, kCases},
                      Shape{Family::ToleranceEdges, 30, kCases},
                      Shape{Family::BinaryGrids, 30, kCases},
                      Shape{Family::DecimalGrids, 30, kCases},
                      Shape{Family::WideRange, 34, kCases / 3 + 1},
                      Shape{Family::NearTies, 34, kCases},
                      Shape{Family::FallingRatios, 30, kCases}),
    [](const ::testing::TestParamInfo<Shape>& param_info) {
      std::string name = kestor::reference::family_name(param_info.param.family);
      for (char& c : name)
        if (c == ' ' || c == '-') c = '_';
      return name;
    });

// The library keeps what it learnt about the lengths from one call to the next: calls that
// share the lengths but not the bars, the cut width or the quantities must not mix up.
TEST(DifferentialSequence, SameLengthsOtherBarsCutsAndQuantities) {
  for (int seed = 0; seed < (kCases >= 100 ? 20 : 3); ++seed) {
    CalcInput base = kestor::reference::make_input(Family::IntegerLengths, static_cast<uint64_t>(seed) + 500, 25);
    CalcInput variants[4] = {base, base, base, base};
    variants[1].bars[variants[1].last_bar] += 1000;  // a longer longest bar
    variants[2].cut_width = base.cut_width == 3.0f ? 0.5f : 3.0f;
    for (int i = 1; i <= variants[3].n; ++i)
      variants[3].qty[i] = static_cast<int16_t>(variants[3].qty[i] % 3 + 1);
    for (const CalcInput& input : variants) EXPECT_EQ(compare(input, "sequence"), "") << "seed " << seed;
  }
}

// A few inputs of the sizes the program meets, where the searches nest deeply.
TEST(DifferentialLarge, IntegerAndSingleLengths) {
  const int cases = kCases >= 100 ? 4 : 1;
  for (int seed = 0; seed < cases; ++seed) {
    EXPECT_EQ(compare(kestor::reference::integer_input(static_cast<uint64_t>(seed) + 100, 60), "large"), "")
        << "integer seed " << seed;
    EXPECT_EQ(compare(kestor::reference::single_input(static_cast<uint64_t>(seed) + 100, 60), "large"), "")
        << "single seed " << seed;
  }
}

// The wide-range family near the largest size the plain search finishes in seconds.
TEST(DifferentialLarge, WideRange) {
  const double ratios[] = {0.5, 0.62, 0.8, 0.9, 0.95};
  for (double ratio : ratios) {
    if (kCases < 100 && ratio != 0.62) continue;
    EXPECT_EQ(compare(kestor::reference::wide_range_input(ratio, 38), "wide"), "") << "ratio " << ratio;
  }
}

}  // namespace

// A completion that the continuation leaves less than the tolerance above what the caller
// asks for still decides against an alternative: the continuation's exact value is needed
// up to the limit plus the tolerance. A search that stops the continuation short of that
// keeps the alternative here and cuts the first bar differently.
TEST(DifferentialFixtures, ContinuationJustAboveTheLimit) {
  CalcInput input;
  input.bars[0] = 124;
  input.last_bar = 0;
  input.cut_width = 0;
  const float lengths[] = {44.9994011f, 41.9994011f, 36.0007019f, 27.9995003f,
                           25.9995995f, 16.0009003f, 14.0003004f};
  const int16_t quantities[] = {1, 2, 1, 1, 1, 1, 1};
  input.n = 7;
  for (int i = 0; i < input.n; ++i) {
    input.len[i + 1] = lengths[i];
    input.qty[i + 1] = quantities[i];
  }
  EXPECT_EQ(compare(input, "fixture"), "");
}
