/*
 * Collects text items and zone moves, and works out the blanks for a move only when the file text
 * is built.
 */
#include "printline.h"

#include "numtext.h"

namespace kestor {

PrintLine& PrintLine::text(std::string_view s) {
  items_.push_back({false, std::string(s)});
  return *this;
}

// Stored as an ordinary text item: 2.5 becomes " 2.5 ".
PrintLine& PrintLine::number(double value) { return text(DisplayForm(value) + ' '); }

PrintLine& PrintLine::number(float value) { return text(DisplayForm(value) + ' '); }

PrintLine& PrintLine::zone() {
  items_.push_back({true, {}});
  return *this;
}

PrintLine& PrintLine::keepWithNext() {
  keepWithNext_ = true;
  return *this;
}

std::string PrintLine::fileText() const {
  std::string out;
  for (const Item& item : items_) {
    if (!item.zone) {
      out += item.text;
      continue;
    }
    // Counted in bytes from this line's start: after 17, rem is 3 and 11 blanks lead to column 29.
    size_t rem = out.size() % kPrintZoneWidth;
    if (rem != 0) out.append(kPrintZoneWidth - rem, ' ');
  }
  return out;
}

std::string FileText(const std::vector<PrintLine>& lines) {
  std::string out;
  for (const PrintLine& line : lines) {
    out += line.fileText();
    out += "\r\n";
  }
  return out;
}

}  // namespace kestor
