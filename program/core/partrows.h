// Rows of parts taken into the part table together (pasted from a spreadsheet or read
// from a CSV file): each row is checked as ADD checks a typed entry, against the table as
// the rows before it have left it, without changing the table itself. So a caller can
// find the first row that would be refused before it takes any row, and take the others
// through ADD, knowing that ADD will take each of them.
#pragma once

#include "csvtable.h"
#include "parttable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestor {

struct EntryRefusal {
  enum class Field { Length, Qty };
  const char* message;  // the message ADD shows for it
  Field field;          // the field ADD puts the focus in
};

class PartRowCheck {
 public:
  // The part table as it stands: the lengths and quantities of slots 1 to NextSlot - 1.
  PartRowCheck(std::span<const float> lengths, std::span<const int16_t> quantities);

  // Checks an entry of a length text and a quantity text as ADD does: the length must be
  // a decimal value that a stored length holds, the quantity a whole number above 0, and
  // the table must take them (a length above 0, at most 100 lengths, no quantity or
  // merged quantity above 32767). The quantity is multiplied by multiplier first, as when
  // a file is read. When the entry would be taken, the check's own copy of the table
  // takes it, so that the next entry is checked after it.
  std::optional<EntryRefusal> take(std::string_view lengthText, std::string_view qtyText,
                                   int16_t multiplier = 1);

  // The quantity text times the multiplier, after a take() that accepted it.
  int16_t lastQuantity() const { return lastQuantity_; }

 private:
  // A copy of the part table, which takes every row that passes.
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
CsvPartsToTake CheckCsvParts(std::string_view text, std::span<const float> lengths,
                             std::span<const int16_t> quantities, int16_t multiplier);

}  // namespace kestor
