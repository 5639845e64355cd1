// Rows of parts taken into the part table together (pasted from a spreadsheet or read
// from a CSV file): each row is checked as ADD checks a typed entry, against the table as
// the rows before it have left it, on a copy of the table, so that the table itself does
// not change. A caller can so find the first row that would be refused before it takes
// any row, and take the others through ADD, knowing that ADD will take each of them.
#pragma once

#include "csvtable.h"
#include "parttable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

class PartRowCheck {
 public:
  // A copy of the part table as it stands.
  explicit PartRowCheck(const PartTable& table) : table_(table) {}

  // Adds an entry of a length text and a quantity text to the copy by PartTable::add, the
  // quantity multiplied by multiplier, as when a file is read; so the next entry is
  // checked after it. An empty refusal when it is taken.
  Refusal take(std::string_view lengthText, std::string_view qtyText, int16_t multiplier = 1);

  // The quantity times the multiplier, after a take() that accepted it.
  int16_t lastQuantity() const { return lastQuantity_; }

 private:
  PartTable table_;
  int16_t lastQuantity_ = 0;
};

// A CSV part list checked against the part table as a whole: either every row can be
// taken, and rows holds them with their quantities multiplied (plain digits), or message
// names the line of the first row that cannot be ("FILE DAMAGED IN LINE 3: The quantity
// must be an integer.") and rows is empty.
struct CsvPartsToTake {
  std::vector<CsvPartRow> rows;
  std::string message;
};
CsvPartsToTake CheckCsvParts(std::string_view text, const PartTable& table, int16_t multiplier);

}  // namespace kestor
