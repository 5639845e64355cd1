// The result file, written whole from a plan: one line per pattern ("<times> x " and the
// pattern text, wrapped), then "BARS:" with the bars used of each bar length and
// "TOTAL:" with the total bar length and residue. CR LF line ends and a point for the
// decimals whatever the locale; written through a temporary file renamed over the
// target. Both optimiser libraries write their result files here, each through a view
// of its own plan records, so the two cannot drift apart.
#pragma once

#include "table_limits.h"

#include <cstdio>
#include <locale.h>

namespace kestor::opt {

// Numbers are written with a point as the decimal separator whatever LC_NUMERIC the
// program has set: while this object lives, formatting runs under the C locale of this
// thread only, and the thread's previous locale comes back when it is destroyed.
class CNumericLocale {
 public:
  CNumericLocale();
  ~CNumericLocale();
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t c_locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// One pattern as its line shows it: the bar slot, how many bars are cut this way, how
// many pieces one such bar holds and what it leaves (a negative residue is written and
// totalled as 0).
struct PatternLine {
  int bar = 0;
  long long times = 0;
  int pieces = 0;
  float residue = 0.0f;
};

// A plan as the writer reads it.
class PlanLines {
 public:
  virtual int patterns() const = 0;
  // Pattern i, 0 <= i < patterns(), in the order of the lines.
  virtual PatternLine pattern(int i) const = 0;
  // The length of piece k of pattern i, 0 <= k < pattern(i).pieces, in the order placed.
  virtual float piece_length(int i, int k) const = 0;

 protected:
  ~PlanLines() = default;
};

// Writes the result file `name` for a plan on the bars bar_lengths[0] to
// bar_lengths[last_bar_index]. Returns false, with the file as it was, when it could not
// be written; otherwise bars_used (when given, BAR_SLOTS slots) receives the bars the
// plan cuts of each slot.
bool write_plan_lines(const char* name, const float* bar_lengths, int last_bar_index,
                      const PlanLines& plan, long long* bars_used);

// The pattern lines of a plan alone, in the same form, on stock lengths
// bar_lengths[PatternLine::bar] (any number of them), into a file opened in binary mode;
// and text with each "\n" written as CR LF. The rack result file is built of these.
void put_pattern_lines(std::FILE* file, const float* bar_lengths, const PlanLines& plan);
void put_crlf_text(std::FILE* file, const char* text);

}  // namespace kestor::opt
