// A stand-in optimiser library for the tests of the helper program and of CUT's run. It
// exports _calc as kestor_2 does, writes its result file the way the optimiser libraries
// do (a temporary file renamed over it), and behaves as the environment variable
// KESTOR_STANDIN says, which the helper program inherits from the test:
//   quick    one plan, after KESTOR_STANDIN_MS milliseconds (the default: at once)
//   slow     plan k = 1 to 20, one every 100 ms, so that the run takes 2 s
//   nothing  no plan, after KESTOR_STANDIN_MS milliseconds
//   crash    one plan after KESTOR_STANDIN_MS milliseconds, then abort()
//   exit     nothing written; the process exits with code 7 after KESTOR_STANDIN_MS
//   rapid    plans through the library's own writer, one after the other, until killed
//   growing  plan k = 1 to 8 at once, each plan's pattern lines written k * k times, so
//            that each plan is longer than the last; then KESTOR_STANDIN_MS milliseconds.
//            When KESTOR_STANDIN_WROTE names a file, it is made once every plan has
//            been written or has failed, so that a test knows when to STOP
// Plan k has one pattern per bar length and a total waste of 1000 - 25 k. When the
// environment variable KESTOR_STANDIN_PIDS names a file, every mode first adds the
// process id to it as a line, so the file has a line for each run; without it nothing
// but the result file is written, wherever the stand-in runs.
#include "kestor_2.h"
#include "optimiser.h"
#include "replace_file.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using namespace kestor::opt;

void Sleep(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long Milliseconds() {
  const char* text = std::getenv("KESTOR_STANDIN_MS");
  return text ? std::atol(text) : 0;
}

void WritePlan(const char* file, const float* bars, int16_t lastBar, int k, int repeat = 1) {
  FileReplacement replacement;
  if (!begin_replacement(replacement, file)) return;
  std::FILE* out = replacement.file;
  double total = 0;
  for (int b = 0; b <= lastBar; ++b) total += (b + 1) * double(bars[b]);
  for (int r = 0; r < repeat; ++r) {
    for (int b = 0; b <= lastBar; ++b) {
      std::fprintf(out, "%d x %g =  %g ; residue 0 ; plan %d\r\n", b + 1, double(bars[b]),
                   double(bars[b]), k);
    }
  }
  std::fputs("BARS:\r\n", out);
  for (int b = 0; b <= lastBar; ++b) std::fprintf(out, "%d  %6.2f\r\n", b + 1, double(bars[b]));
  std::fprintf(out, "TOTAL:\r\n%6.2f %6.2f\r\n", total, 1000.0 - 25.0 * k);
  commit_replacement(replacement);
}

// Plans of 1 to 200 patterns on one bar of 6000, pattern i with 1 + i % 40 pieces of
// 100, through the library's writer. What a reader may check: the count of the bar line
// and the number of patterns are equal, and the total length is 6000 times that.
cutting_plan plan;
residue_table residue;
float work_len[TABLE_SLOTS];

[[noreturn]] void WriteRapidly(const char* file) {
  bar_len[0] = 6000;
  for (int b = 1; b < BAR_SLOTS; ++b) bar_len[b] = 0;
  last_bar = 0;
  for (int p = 1; p < TABLE_SLOTS; ++p) work_len[p] = 100;
  for (int k = 0;; ++k) {
    const int patterns = 1 + k % 200;
    pattern_count(plan) = static_cast<int16_t>(patterns);
    for (int i = 1; i <= patterns; ++i) {
      cut_pattern& pattern = plan.record[i];
      pattern.word[BAR_WORD] = 0;
      pattern.word[TIMES_WORD] = 1;
      const int pieces = 1 + i % 40;
      for (int w = 0; w < pieces; ++w)
        pattern.word[FIRST_PIECE_WORD + w] = static_cast<int16_t>(1 + w);
      pattern.word[FIRST_PIECE_WORD + pieces] = PATTERN_END;
      residue[i] = static_cast<float>(6000 - 100 * pieces);
    }
    write_result_file(file, work_len, plan, residue);
  }
}

}  // namespace

extern "C" KESTOR_2_EXPORT int16_t _calc(const char* result_file, const float* bar_table,
                                         int16_t last_bar_index, float, int16_t n,
                                         const float*, int16_t* part_qty) {
  part_qty[0] = n;
  const char* pids = std::getenv("KESTOR_STANDIN_PIDS");
  if (pids != nullptr && *pids != '\0') {
    if (std::FILE* pid = std::fopen(pids, "a")) {
      std::fprintf(pid, "%ld\n", static_cast<long>(getpid()));
      std::fclose(pid);
    }
  }
  const char* mode = std::getenv("KESTOR_STANDIN");
  if (mode == nullptr || std::strcmp(mode, "quick") == 0) {
    Sleep(Milliseconds());
    WritePlan(result_file, bar_table, last_bar_index, 1);
  } else if (std::strcmp(mode, "slow") == 0) {
    for (int k = 1; k <= 20; ++k) {
      Sleep(100);
      WritePlan(result_file, bar_table, last_bar_index, k);
    }
  } else if (std::strcmp(mode, "nothing") == 0) {
    Sleep(Milliseconds());
  } else if (std::strcmp(mode, "crash") == 0) {
    Sleep(Milliseconds());
    WritePlan(result_file, bar_table, last_bar_index, 1);
    std::abort();
  } else if (std::strcmp(mode, "exit") == 0) {
    Sleep(Milliseconds());
    _exit(7);
  } else if (std::strcmp(mode, "rapid") == 0) {
    WriteRapidly(result_file);
  } else if (std::strcmp(mode, "growing") == 0) {
    for (int k = 1; k <= 8; ++k) WritePlan(result_file, bar_table, last_bar_index, k, k * k);
    const char* wrote = std::getenv("KESTOR_STANDIN_WROTE");
    if (wrote != nullptr && *wrote != '\0') {
      if (std::FILE* done = std::fopen(wrote, "w")) std::fclose(done);
    }
    Sleep(Milliseconds());
  }
  return 0;
}
