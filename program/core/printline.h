// One print statement: a line of items, each followed by nothing or by a move to the
// next print zone. Zones are 14 columns wide and begin at columns 1, 15, 29, ...
// A text item is put out as it stands; a number item in its display form followed by
// one blank. Files get the zone gaps filled with blanks and CR LF at the end of every
// line; the printer places zones at 14 average character widths of its font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestor {

inline constexpr int kPrintZoneWidth = 14;

class PrintLine {
 public:
  struct Item {
    bool zone = false;  // a move to the next print zone
    std::string text;   // the item's characters (empty for a zone move)
  };

  PrintLine() = default;
  // A line of one text item.
  explicit PrintLine(std::string_view s) { text(s); }

  PrintLine& text(std::string_view s);
  PrintLine& number(double value);  // display form with 15 digits, then a blank
  PrintLine& number(float value);   // display form with 7 digits, then a blank
  PrintLine& zone();
  // Keeps the line on the same page as the line after it, as a heading with what it
  // heads; a chain of such lines stands together unless it is longer than a page. A file
  // has no pages: its text is the same either way.
  PrintLine& keepWithNext();

  const std::vector<Item>& items() const { return items_; }
  bool keptWithNext() const { return keepWithNext_; }

  // The line as a file holds it, without its line end. A move to the next zone fills
  // with blanks up to the next zone start; when the position already stands at the
  // start of a zone, it adds nothing.
  std::string fileText() const;

 private:
  std::vector<Item> items_;
  bool keepWithNext_ = false;
};

// The text of a file made of these lines: each line followed by CR LF.
std::string FileText(const std::vector<PrintLine>& lines);

}  // namespace kestor
