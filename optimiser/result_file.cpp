// The result file: one line per pattern, the bars used of each bar length and the two
// totals. Lines end with CR LF on every platform.
#include "optimiser.h"
#include "replace_file.h"
#include "result_format.h"

#include <cstdarg>
#include <cstdio>

namespace kestor::opt {

namespace {

// Room for one pattern text (999 characters and the terminator).
constexpr int TEXT_SIZE = 1000;

// A text buffer that appends formatted pieces and never writes past its end.
struct Text {
  char chars[TEXT_SIZE];
  int length = 0;

  Text() { chars[0] = '\0'; }

  __attribute__((format(printf, 2, 3))) void append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int room = TEXT_SIZE - length;
    const int wanted = std::vsnprintf(chars + length, static_cast<size_t>(room), format, args);
    va_end(args);
    if (wanted < 0) {
      chars[length] = '\0';
    } else {
      length += wanted < room ? wanted : room - 1;
    }
  }

  int size() const { return length; }

  void drop_last() {
    if (length > 0) chars[--length] = '\0';
  }
};

__attribute__((format(printf, 2, 3))) void put_line(std::FILE* file, const char* format, ...) {
  char line[TEXT_SIZE + 64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  put_text(file, line);
}

}  // namespace

void write_result_file(const char* result_file, const float* work_len, cutting_plan& plan,
                       float* residue) {
  double total_length = 0.0;
  double total_residue = 0.0;
  // Bars used per bar length, wide enough for any plan.
  long long bars_used[BAR_SLOTS] = {};

  CNumericLocale c_numbers;
  // Binary mode: line ends are written as CR LF explicitly. The plan goes into a
  // temporary file that replaces the result file only once it is complete, so a run that
  // is stopped at any moment leaves the last complete plan.
  FileReplacement replacement;
  if (!begin_replacement(replacement, result_file)) return;
  std::FILE* const file = replacement.file;

  const int c = pattern_count(plan);
  for (int i = 1; i <= c; ++i) {
    const cut_pattern& pattern = plan.record[i];
    const int bar = pattern.word[BAR_WORD];
    const int times = pattern.word[TIMES_WORD];

    // The text holds "\n" as one character per line end, and the wrap rule counts it
    // that way: a wrap follows a piece once the text reaches 65 characters per line.
    float r = residue[i];
    if (r < 0.0f) {
      r = 0.0f;
      residue[i] = 0.0f;
    }
    Text text;
    append_pattern_text(
        text, bar_len[bar], piece_count(pattern),
        [&](int k) { return work_len[pattern.word[FIRST_PIECE_WORD + k]]; }, r);

    total_length += static_cast<double>(bar_len[bar]) * static_cast<double>(times);
    total_residue += static_cast<double>(times) * static_cast<double>(r);
    bars_used[bar] += times;
    put_line(file, "%d x %s\n", times, text.chars);
  }

  put_closing_lines(file, bars_used, bar_len, last_bar, total_length, total_residue);
  commit_replacement(replacement);
}

}  // namespace kestor::opt
