// Runs one _calc of the library on an input file and writes its result file:
//
//   calc_file INPUT.json RESULT.out
//
// Used to make the golden result files of tests/reference/slow/ and to time single inputs.
#include "input_file.h"
#include "kestor_2.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT.json RESULT.out\n", argv[0]);
    return 2;
  }
  kestor::reference::CalcInput input;
  std::string error;
  if (!kestor::reference::read_input_file(argv[1], input, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  _calc(argv[2], input.bars, input.last_bar, input.cut_width, input.n, input.len, input.qty);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %.3f s\n", argv[1], seconds);
  return 0;
}
