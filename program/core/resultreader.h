// Reading the optimiser's result file back: the pattern lines before the line "BARS:",
// one bar record (count and bar-length text) for each bar length of the run, then, after
// the line "TOTAL:", the total bar length and the total waste. Whatever follows the
// totals is not read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

// The result file that the optimiser writes for the program, in the working directory.
inline constexpr const char* kResultFileName = "tmp.out";

struct ResultFile {
  enum class Error {
    None,
    CannotOpen,   // the file is missing or cannot be read
    NoBarsLine,   // no line "BARS:"
    Truncated,    // the file ends before the last field that is read
    BadField,     // a count or a total that is not a number of its kind
  };

  struct Bar {
    // Wider than the quantities: a plan at the program's limits uses far more than
    // 32767 bars of one length, and the optimiser writes the count in full.
    int64_t count = 0;
    std::string length;  // the bar length as the file writes it, e.g. "6000.00"
  };

  Error error = Error::None;
  // The lines before "BARS:", in file order, without their line ends.
  std::vector<std::string> lines;
  std::vector<Bar> bars;
  double totalLength = 0;
  double totalWaste = 0;

  bool ok() const { return error == Error::None; }
};

// Parses the bytes of a result file for a run with barCount bar lengths (0 to 4).
// A line ends at CR LF, LF or a lone CR; a last line without a line end counts.
// Fields of a record: blanks (and line ends) before a field are skipped; a number field
// ends at a blank, a comma or the end of the line; a text field runs from its first
// non-blank character to the next comma or the end of the line. A count must be a whole
// number that a double holds exactly, a total any finite number.
ResultFile ParseResultFile(std::string_view bytes, int barCount);

// Reads and parses the file at path; Error::CannotOpen when it cannot be read.
ResultFile ReadResultFile(const std::string& path, int barCount);

}  // namespace kestor
