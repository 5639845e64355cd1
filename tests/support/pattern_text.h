// The text of one pattern as the result file's format gives it, worked out apart from the
// program and the optimisers so that tests can check what they write: "<bar> = ", then
// " <piece> +" for each piece, with a line end, 12 blanks and a plus sign after any piece
// that takes the text beyond 64 characters per line so far; the last "+" is taken off
// before "; residue <r>".
#pragma once

#include <string>
#include <vector>

namespace kestor::testing {

inline std::string ExpectedPatternText(const std::string& bar,
                                       const std::vector<std::string>& pieces,
                                       const std::string& residue) {
  std::string text = bar + " = ";
  size_t lines = 1;
  for (const std::string& p : pieces) {
    text += " " + p + " +";
    if (text.size() / lines > 64) {
      text += "\n            +";
      ++lines;
    }
  }
  text.pop_back();
  return text + "; residue " + residue;
}

}  // namespace kestor::testing
