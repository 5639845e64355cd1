#include "result_format.h"

#include "replace_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kestor::opt {

CNumericLocale::CNumericLocale()
    : c_locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
  // When newlocale fails, the thread keeps its locale and the destructor does nothing.
  if (c_locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(c_locale_);
}

CNumericLocale::~CNumericLocale() {
  if (c_locale_ == static_cast<locale_t>(nullptr)) return;
  // The thread must leave c_locale_ before it is freed.
  uselocale(previous_);
  freelocale(c_locale_);
}

namespace {

// Writes text, turning each "\n" into CR LF.
void put_text(std::FILE* file, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') std::fputc('\r', file);
    std::fputc(*c, file);
  }
}

// Room for one pattern text of at most MAX_PIECES pieces: 999 characters and the
// terminator, more than such a text can take.
constexpr int TEXT_SIZE = 1000;

// A pattern text in a fixed buffer, which appends formatted pieces and never writes past
// its end. Every pattern of kestor_2 is built here, without the heap.
struct FixedText {
  char chars[TEXT_SIZE];
  int length = 0;

  FixedText() { chars[0] = '\0'; }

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
  const char* c_str() const { return chars; }
};

// A pattern text of any length (least-stock patterns may hold more pieces than
// MAX_PIECES).
struct GrowingText {
  std::string chars;

  __attribute__((format(printf, 2, 3))) void append(const char* format, ...) {
    char piece[128];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (wanted > 0) chars.append(piece, static_cast<size_t>(std::min<int>(wanted, sizeof piece - 1)));
  }
  int size() const { return static_cast<int>(chars.size()); }
  void drop_last() {
    if (!chars.empty()) chars.pop_back();
  }
  const char* c_str() const { return chars.c_str(); }
};

// Writes the line of pattern i: "<times> x ", the bar length, " = ", each piece as
// " <length> +", with a wrap ("\n", 12 blanks and "+") after a piece once the text has
// reached 65 characters per line so far (line ends and wraps counted, "<times> x " not),
// the last "+" dropped, and "; residue <r>". The text holds "\n" as one character per
// line end, and the wrap rule counts it that way.
template <class Text>
void put_pattern_line(std::FILE* file, const PlanLines& plan, int i, const PatternLine& line,
                      float bar_length, float printed_residue) {
  Text text;
  text.append("%g = ", static_cast<double>(bar_length));
  long wraps = 1;
  for (int k = 0; k < line.pieces; ++k) {
    text.append(" %g +", static_cast<double>(plan.piece_length(i, k)));
    if (static_cast<long>(text.size()) / wraps > 64) {
      text.append("\n            +");
      ++wraps;
    }
  }
  // Drops the "+" after the last piece, or that of a wrap that followed it.
  text.drop_last();
  text.append("; residue %g", static_cast<double>(printed_residue));

  char times[32];
  std::snprintf(times, sizeof times, "%lld x ", line.times);
  put_text(file, times);
  put_text(file, text.c_str());
  put_text(file, "\n");
}

// The lines after the pattern lines: "BARS:", one line per bar slot 0 to last_bar with
// the bars used of it and its length, "TOTAL:" and the total bar length and residue.
void put_closing_lines(std::FILE* file, const long long* bars_used, const float* bar_lengths,
                       int last_bar_index, double total_length, double total_residue) {
  char line[128];
  put_text(file, "BARS:\n");
  // The last index is inclusive, so both arrays need last_bar_index + 1 entries.
  for (int b = 0; b <= last_bar_index; ++b) {
    std::snprintf(line, sizeof line, "%lld  %6.2f\n", bars_used[b],
                  static_cast<double>(bar_lengths[b]));
    put_text(file, line);
  }
  put_text(file, "TOTAL:\n");
  std::snprintf(line, sizeof line, "%6.2lf %6.2lf\n", total_length, total_residue);
  put_text(file, line);
}

}  // namespace

bool write_plan_lines(const char* name, const float* bar_lengths, int last_bar_index,
                      const PlanLines& plan, long long* bars_used) {
  CNumericLocale c_numbers;
  // Binary mode: line ends are written as CR LF explicitly. The plan goes into a
  // temporary file that replaces the result file only once it is complete, so a run that
  // is stopped at any moment leaves the last complete plan. A call writes a plan each
  // time it finds a better one, and only its last counts: the plans are swapped in.
  FileReplacement replacement;
  if (!begin_replacement(replacement, name)) return false;
  std::FILE* const file = replacement.file;

  double total_length = 0.0;
  double total_residue = 0.0;
  // Bars used per bar length, wide enough for any plan.
  long long used[BAR_SLOTS] = {};
  const int patterns = plan.patterns();
  for (int i = 0; i < patterns; ++i) {
    const PatternLine line = plan.pattern(i);
    const float bar_length = bar_lengths[line.bar];
    const float r = line.residue < 0.0f ? 0.0f : line.residue;
    if (line.pieces <= MAX_PIECES) {
      put_pattern_line<FixedText>(file, plan, i, line, bar_length, r);
    } else {
      put_pattern_line<GrowingText>(file, plan, i, line, bar_length, r);
    }
    total_length += static_cast<double>(bar_length) * static_cast<double>(line.times);
    total_residue += static_cast<double>(line.times) * static_cast<double>(r);
    used[line.bar] += line.times;
  }
  put_closing_lines(file, used, bar_lengths, last_bar_index, total_length, total_residue);
  if (!commit_replacement(replacement, Placement::Swap)) return false;
  if (bars_used != nullptr) {
    for (int b = 0; b < BAR_SLOTS; ++b) bars_used[b] = used[b];
  }
  return true;
}

void put_pattern_lines(std::FILE* file, const float* bar_lengths, const PlanLines& plan) {
  CNumericLocale c_numbers;
  for (int i = 0; i < plan.patterns(); ++i) {
    const PatternLine line = plan.pattern(i);
    const float r = line.residue < 0.0f ? 0.0f : line.residue;
    put_pattern_line<GrowingText>(file, plan, i, line, bar_lengths[line.bar], r);
  }
}

void put_crlf_text(std::FILE* file, const char* text) { put_text(file, text); }

}  // namespace kestor::opt
