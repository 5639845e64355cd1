// The inputs in slow/ once took the search from many seconds to many minutes. Each
// input_name.json has its result file input_name.out, written by the library when these
// inputs were added (the plain search takes far too long on them to make it), or, where
// the library writes none (every plan outgrows its table), an empty input_name.no-result:
// the search must go on writing the same file byte for byte, or none. Only the inputs listed here run, chosen by how
// long they take, so that the test stays short; the benchmark bench_slow_inputs times
// all of them.
#include "input_file.h"
#include "kestor_2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#ifndef KESTOR_SLOW_INPUTS_DIR
#error "KESTOR_SLOW_INPUTS_DIR must name the folder of the slow inputs"
#endif

namespace {

class SlowInput : public ::testing::TestWithParam<const char*> {};

TEST_P(SlowInput, SameResultFileAsBefore) {
  const std::string base = std::string(KESTOR_SLOW_INPUTS_DIR) + "/" + GetParam();
  kestor::reference::CalcInput input;
  std::string error;
  ASSERT_TRUE(kestor::reference::read_input_file(base + ".json", input, error)) << error;
  // The golden result file, or a marker file for an input on which no plan is written.
  std::string expected;
  const bool golden = kestor::reference::read_whole_file(base + ".out", expected);
  if (!golden) {
    std::string marker;
    ASSERT_TRUE(kestor::reference::read_whole_file(base + ".no-result", marker))
        << "no golden result file for " << GetParam();
  }

  const std::string path = ::testing::TempDir() + "slow_input_" +
                           std::to_string(static_cast<long>(getpid())) + "_" + GetParam() +
                           ".out";
  std::remove(path.c_str());
  const int16_t n = input.n;
  EXPECT_EQ(_calc(path.c_str(), input.bars, input.last_bar, input.cut_width, input.n, input.len,
                  input.qty),
            0);
  EXPECT_EQ(input.qty[0], n);
  std::string actual;
  const bool written = kestor::reference::read_whole_file(path, actual);
  std::remove(path.c_str());
  EXPECT_EQ(written, golden) << GetParam() << ": a result file was written where none was before, "
                                              "or the other way round";
  EXPECT_TRUE(actual == expected) << GetParam() << ": the result file differs\n--- golden ---\n"
                                  << expected << "--- library ---\n"
                                  << actual;
}

// The inputs that take no more than a few seconds each in an optimised build.
const char* const kInputs[] = {
    "seed1494",
    "seed1760",
    "seed2826",
    "seed101370",
    "seed100512",
};

INSTANTIATE_TEST_SUITE_P(Golden, SlowInput, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return std::string(param_info.param);
                         });

}  // namespace
