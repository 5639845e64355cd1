// Pieces of the result file's format that every writer of it shares: the C locale for
// numbers, CR LF line ends, the text of one pattern with its wraps, and the closing
// lines (bars used per bar length and the two totals).
#pragma once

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

// Writes text, turning each "\n" into CR LF.
void put_text(std::FILE* file, const char* text);

// The lines after the pattern lines: "BARS:", one line per bar slot 0 to last_bar with
// the bars used of it and its length, "TOTAL:" and the total bar length and residue.
void put_closing_lines(std::FILE* file, const long long* bars_used, const float* bar_lengths,
                       int last_bar_index, double total_length, double total_residue);

// Appends the text of one pattern to `text`: the bar length, " = ", each piece as
// " <length> +", with a wrap ("\n", 12 blanks and "+") after a piece once the text has
// reached 65 characters per line so far (line ends and wraps counted), the last "+"
// dropped and "; residue <r>". `text` needs append(format, ...), size() and drop_last();
// piece_length(k) gives the length of piece k, 0 <= k < pieces.
template <class Text, class PieceLength>
void append_pattern_text(Text& text, float bar_length, int pieces, PieceLength piece_length,
                         float printed_residue) {
  text.append("%g = ", static_cast<double>(bar_length));
  long wraps = 1;
  for (int k = 0; k < pieces; ++k) {
    text.append(" %g +", static_cast<double>(piece_length(k)));
    if (static_cast<long>(text.size()) / wraps > 64) {
      text.append("\n            +");
      ++wraps;
    }
  }
  // Drops the "+" after the last piece, or that of a wrap that followed it.
  text.drop_last();
  text.append("; residue %g", static_cast<double>(printed_residue));
}

}  // namespace kestor::opt
