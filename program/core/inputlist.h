// Input list files: a part table as text, one line per length with its quantity.
//
// Writing: each line is a print statement of two number items, the length (single
// precision, display form) and its quantity, the quantity starting in the next print
// zone; lines end with CR LF, and an empty table gives an empty text.
//
// Reading: the bytes are a stream of fields, read in chunks from a source, so that a
// file of any size is read in bounded memory and no further than its first damaged
// field. Blanks (space or tab), CR and LF before a field are skipped; a field ends at a
// blank, a comma, CR, LF or the end of the text. After a field, blanks and one comma that
// follow it belong to the separator. Fields are taken two by two as records: a length
// (double precision) and a quantity (16-bit signed whole number). Whatever follows the
// last complete record, as long as it is only blanks and line ends, ends the reading
// cleanly. A field longer than kMaxField bytes, or a run of blanks and line ends longer
// than kMaxGap, is no part of an input list: the reading stops there, so a file of
// another kind (binary data, one endless line) is given up after a bounded amount.
#pragma once

#include "printline.h"

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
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
    TooLong,     // a field or a run of blanks and line ends beyond the limits below
    ReadError,   // the source failed
  };

  // Reads up to size bytes into buffer: the number read, 0 at the end of the input, or
  // a negative number when reading failed.
  using Source = std::function<std::ptrdiff_t(char* buffer, size_t size)>;

  // The longest field: no number written for a part list comes near it.
  static constexpr size_t kMaxField = 1024;
  // The longest run of blanks and line ends between two fields or after the last one.
  static constexpr size_t kMaxGap = size_t{1} << 20;

  explicit InputListReader(Source source) : source_(std::move(source)) {}
  // Reads a text that is already in memory.
  explicit InputListReader(std::string_view bytes);

  // Reads the next record. After anything but Record, every further call returns the
  // same status again.
  Status next();

  const InputRecord& record() const { return record_; }

  // Byte offset where the last failing field starts (for CutShort the end of the text,
  // for TooLong where the reading stopped, for ReadError what had been read); for Record
  // and End, the offset just after what has been consumed.
  size_t offset() const { return offset_; }

 private:
  enum class FieldKind { Length, Quantity };
  std::optional<Status> readField(FieldKind kind);
  // Skips blanks (and line ends when lineEnds is set); false when the run since the last
  // field grows beyond kMaxGap, where it stops.
  bool skip(bool lineEnds);
  // The next byte without taking it; nullopt at the end of the input or after a read
  // error (readFailed_).
  std::optional<char> peek();
  void take() { ++pos_; }
  size_t consumed() const { return base_ + pos_; }

  Source source_;
  std::array<char, 65536> buffer_{};
  size_t base_ = 0;  // stream offset of buffer_[0]
  size_t pos_ = 0;   // next byte in buffer_
  size_t size_ = 0;  // bytes in buffer_
  bool atEnd_ = false;
  bool readFailed_ = false;
  std::string field_;
  size_t gap_ = 0;  // blanks and line ends since the last field
  size_t offset_ = 0;
  InputRecord record_;
  std::optional<Status> done_;
};

// A file quantity multiplied by the multiplier, when the product fits a 16-bit signed
// integer; nullopt otherwise.
std::optional<int16_t> MultiplyQuantity(int16_t quantity, int16_t multiplier);

}  // namespace kestor
