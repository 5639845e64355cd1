// The result file of a least-stock plan, in the format kestor_2 writes: one pattern line
// per pattern (wrapped as kestor_2 wraps, of any length), the bars used per bar slot and
// the two totals, CR LF line ends, written into a temporary file renamed over the target.
#include "least_stock.h"
#include "replace_file.h"
#include "result_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace kestor::ls {

namespace {

// A growing text with the operations append_pattern_text needs.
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
  size_t size() const { return chars.size(); }
  void drop_last() {
    if (!chars.empty()) chars.pop_back();
  }
};

}  // namespace

bool write_plan_file(const char* name, const Job& job, const Plan& plan) {
  opt::CNumericLocale c_numbers;
  opt::FileReplacement replacement;
  if (!opt::begin_replacement(replacement, name)) return false;
  std::FILE* const file = replacement.file;

  double total_length = 0.0;
  double total_residue = 0.0;
  long long bars_used[opt::BAR_SLOTS] = {};
  std::vector<float> piece;
  for (const Pattern& p : plan) {
    piece.clear();
    for (size_t i = 0; i < p.count.size(); ++i) {
      piece.insert(piece.end(), static_cast<size_t>(p.count[i]), job.len[i]);
    }
    const float r = p.residue < 0.0f ? 0.0f : p.residue;
    GrowingText text;
    opt::append_pattern_text(
        text, job.bar[p.bar], static_cast<int>(piece.size()),
        [&](int k) { return piece[static_cast<size_t>(k)]; }, r);
    total_length += static_cast<double>(job.bar[p.bar]) * static_cast<double>(p.times);
    total_residue += static_cast<double>(p.times) * static_cast<double>(r);
    bars_used[p.bar] += p.times;
    char times[32];
    std::snprintf(times, sizeof times, "%ld x ", p.times);
    opt::put_text(file, times);
    opt::put_text(file, text.chars.c_str());
    opt::put_text(file, "\n");
  }
  opt::put_closing_lines(file, bars_used, job.bar.data(), static_cast<int>(job.bar.size()) - 1,
                         total_length, total_residue);
  return opt::commit_replacement(replacement);
}

bool read_bars_used(const char* name, int slots, std::vector<long long>& bars_used) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  bars_used.assign(static_cast<size_t>(slots), 0);
  char line[4096];
  bool in_bars = false;
  int slot = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (!in_bars) {
      in_bars = std::strncmp(line, "BARS:", 5) == 0 &&
                (line[5] == '\r' || line[5] == '\n' || line[5] == '\0');
      continue;
    }
    if (slot == slots) break;
    long long count = 0;
    if (std::sscanf(line, "%lld", &count) != 1) break;
    bars_used[static_cast<size_t>(slot++)] = count;
  }
  std::fclose(file);
  return in_bars && slot == slots;
}

}  // namespace kestor::ls
