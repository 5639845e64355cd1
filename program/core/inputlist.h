// Input list files: a part table as text, one line per length with its quantity.
//
// Writing: each line is a print statement of two number items, the length (single
// precision, display form) and its quantity, the quantity starting in the next print
// zone; lines end with CR LF, and an empty table gives an empty text.
//
// Reading: the bytes are a stream of fields. Blanks (space or tab), CR and LF before a
// field are skipped; a field ends at a blank, a comma, CR, LF or the end of the text.
// After a field, blanks and one comma that follow it belong to the separator. Fields are
// taken two by two as records: a length (double precision) and a quantity (16-bit signed
// whole number). Whatever follows the last complete record, as long as it is only blanks
// and line ends, ends the reading cleanly.
#pragma once

#include "printline.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

// The lines of an input list file for the lengths and quantities given (slots 1 to
// NextSlot - 1 of the part table, in that order).
std::vector<PrintLine> InputListLines(std::span<const float> lengths,
                                      std::span<const int16_t> quantities);

// The whole file text of those lines.
std::string InputListText(std::span<const float> lengths, std::span<const int16_t> quantities);

struct InputRecord {
  double length = 0;
  int16_t quantity = 0;
};

class InputListReader {
 public:
  enum class Status {
    Record,      // record() holds the next record
    End,         // no more records: the text ended cleanly
    CutShort,    // the text ended inside a record (a length without its quantity)
    Unreadable,  // a field is empty or not a number of its kind
    OutOfRange,  // a quantity field is a whole number outside the 16-bit range
  };

  explicit InputListReader(std::string_view bytes) : bytes_(bytes) {}

  // Reads the next record. After anything but Record, every further call returns the
  // same status again.
  Status next();

  const InputRecord& record() const { return record_; }

  // Byte offset where the last failing field starts (or the end of the text for
  // CutShort); for Record and End, the offset just after what has been consumed.
  size_t offset() const { return offset_; }

 private:
  enum class FieldKind { Length, Quantity };
  std::optional<Status> readField(FieldKind kind);
  void skipToField();

  std::string_view bytes_;
  size_t pos_ = 0;
  size_t offset_ = 0;
  InputRecord record_;
  std::optional<Status> done_;
};

// A file quantity multiplied by the multiplier, when the product fits a 16-bit signed
// integer; nullopt otherwise.
std::optional<int16_t> MultiplyQuantity(int16_t quantity, int16_t multiplier);

}  // namespace kestor
