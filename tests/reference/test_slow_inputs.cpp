// The inputs in slow/ once took the search from many seconds to many minutes. Each
// input_name.json has its result file input_name.out, written by the library when these
// inputs were added (the plain search takes far too long on them to make it), or, where
// the library writes none (every plan outgrows its table), an empty input_name.no-result:
// the search must go on writing the same file byte for byte, or none. Only the inputs listed here run, chosen by how
// long they take, so that the test stays short; the benchmark bench_slow_inputs times
// all of them.
#include "input_file.h"
#include "optimiser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include <unistd.h>

#ifndef KESTOR_SLOW_INPUTS_DIR
#error "KESTOR_SLOW_INPUTS_DIR must name the folder of the slow inputs"
#endif

namespace {

// How many threads the plan builds run on, and whether every search of the call is
// shared among them (not only those that begin while a thread is idle).
struct Threads {
  int count;
  bool split_every;
};
// An input's name and its threads.
using SlowCase = std::tuple<const char*, Threads>;

class SlowInput : public ::testing::TestWithParam<SlowCase> {
 protected:
  void TearDown() override {
    kestor::opt::set_plan_build_threads(0);
    kestor::opt::set_split_searches(kestor::opt::SplitSearches::when_idle);
  }
};

TEST_P(SlowInput, SameResultFileAsBefore) {
  const char* const name = std::get<0>(GetParam());
  const int threads = std::get<1>(GetParam()).count;
  const bool split_every = std::get<1>(GetParam()).split_every;
  const std::string base = std::string(KESTOR_SLOW_INPUTS_DIR) + "/" + name;
  kestor::reference::CalcInput input;
  std::string error;
  ASSERT_TRUE(kestor::reference::read_input_file(base + ".json", input, error)) << error;
  // The golden result file, or a marker file for an input on which no plan is written.
  std::string expected;
  const bool golden = kestor::reference::read_whole_file(base + ".out", expected);
  if (!golden) {
    std::string marker;
    ASSERT_TRUE(kestor::reference::read_whole_file(base + ".no-result", marker))
        << "no golden result file for " << name;
  }

  const std::string path = ::testing::TempDir() + "slow_input_" +
                           std::to_string(static_cast<long>(getpid())) + "_" + name + "_" +
                           std::to_string(threads) + (split_every ? "_split" : "") + ".out";
  std::remove(path.c_str());
  const int16_t n = input.n;
  kestor::opt::set_plan_build_threads(threads);
  kestor::opt::set_split_searches(split_every ? kestor::opt::SplitSearches::every
                                              : kestor::opt::SplitSearches::when_idle);
  kestor::opt::search_plans(path.c_str(), input.bars, input.last_bar, input.cut_width, input.n,
                            input.len, input.qty);
  EXPECT_EQ(input.qty[0], n);
  std::string actual;
  const bool written = kestor::reference::read_whole_file(path, actual);
  std::remove(path.c_str());
  EXPECT_EQ(written, golden) << name << ": a result file was written where none was before, "
                                         "or the other way round";
  EXPECT_TRUE(actual == expected) << name << " on " << threads << " threads"
                                  << (split_every ? ", every search split" : "")
                                  << ": the result file differs\n--- golden ---\n"
                                  << expected << "--- library ---\n"
                                  << actual;
}

// The inputs that take no more than a few seconds each in an optimised build, on one
// thread and on more than most machines have cores. Under ThreadSanitizer, which makes
// every search many times slower, only the two quickest, on several threads.
#ifdef KESTOR_TSAN_BUILD
const char* const kInputs[] = {"seed1494", "seed101370"};
constexpr Threads kThreads[] = {{6, false}, {6, true}};
#else
const char* const kInputs[] = {
    "seed1494",
    "seed1760",
    "seed2826",
    "seed101370",
    "seed100512",
};
constexpr Threads kThreads[] = {{1, false}, {6, false}, {6, true}};
#endif

INSTANTIATE_TEST_SUITE_P(Golden, SlowInput,
                         ::testing::Combine(::testing::ValuesIn(kInputs),
                                            ::testing::ValuesIn(kThreads)),
                         [](const ::testing::TestParamInfo<SlowCase>& param_info) {
                           const Threads threads = std::get<1>(param_info.param);
                           return std::string(std::get<0>(param_info.param)) + "_" +
                                  std::to_string(threads.count) + "_threads" +
                                  (threads.split_every ? "_split" : "");
                         });

// A search within a count of levels stops at the same place whatever the process did
// before: its second call, after a first that grew far enough to ask the kept states,
// leaves the same file as its first. (One thread: nothing for ThreadSanitizer to see.)
#ifndef KESTOR_TSAN_BUILD
TEST(SlowInputWithinLevels, SameFileOnASecondCall) {
  kestor::reference::CalcInput input;
  std::string error;
  ASSERT_TRUE(kestor::reference::read_input_file(
      std::string(KESTOR_SLOW_INPUTS_DIR) + "/seed100512.json", input, error))
      << error;
  const std::string path = ::testing::TempDir() + "slow_within_levels_" +
                           std::to_string(static_cast<long>(getpid())) + ".out";
  std::string files[2];
  for (std::string& file : files) {
    std::remove(path.c_str());
    kestor::opt::search_plans(path.c_str(), input.bars, input.last_bar, input.cut_width,
                              input.n, input.len, input.qty, 7'000'000);
    kestor::reference::read_whole_file(path, file);
  }
  std::remove(path.c_str());
  EXPECT_FALSE(files[0].empty());
  EXPECT_TRUE(files[0] == files[1]) << "--- first call ---\n" << files[0]
                                    << "--- second call ---\n" << files[1];
}
#endif

}  // namespace
