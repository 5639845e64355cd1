// What the benchmarks of the library's search share: one whole _calc per iteration, on a
// copy of the input (the call writes into its tables), into a result file of this
// process's own in the temporary folder.
#pragma once

#include "input_families.h"
#include "kestor_2.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kestor::bench {

// The result file the benchmarks write; removed by the program at its end.
inline const std::string& result_path() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("kestor_bench_" + std::to_string(getpid()) + ".out"))
                                      .string();
  return path;
}

// The library's _calc on a copy of input, once per iteration.
inline void run_fast(benchmark::State& state, const kestor::reference::CalcInput& input) {
  for (auto _ : state) {
    kestor::reference::CalcInput copy = input;
    _calc(result_path().c_str(), copy.bars, copy.last_bar, copy.cut_width, copy.n, copy.len,
          copy.qty);
  }
}

}  // namespace kestor::bench
