#include "inputlist.h"

#include "numtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool EndsField(char c) { return IsBlank(c) || IsLineEnd(c) || c == ','; }

}  // namespace

std::vector<PrintLine> InputListLines(std::span<const float> lengths,
                                      std::span<const int16_t> quantities) {
  std::vector<PrintLine> lines;
  const size_t n = std::min(lengths.size(), quantities.size());
  lines.reserve(n);
  for (size_t i = 0; i < n; ++i)
    lines.push_back(
        PrintLine().number(lengths[i]).zone().number(static_cast<double>(quantities[i])));
  return lines;
}

std::string InputListText(std::span<const float> lengths, std::span<const int16_t> quantities) {
  return FileText(InputListLines(lengths, quantities));
}

InputListReader::InputListReader(std::string_view bytes)
    : source_([bytes, at = size_t{0}](char* buffer, size_t size) mutable -> std::ptrdiff_t {
        const size_t n = std::min(size, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, buffer);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
      }) {}

std::optional<char> InputListReader::peek() {
  if (pos_ == size_) {
    if (atEnd_ || readFailed_) return std::nullopt;
    base_ += size_;
    pos_ = size_ = 0;
    const std::ptrdiff_t got = source_(buffer_.data(), buffer_.size());
    if (got < 0) readFailed_ = true;
    if (got <= 0) {
      atEnd_ = true;
      return std::nullopt;
    }
    size_ = static_cast<size_t>(got);
  }
  return buffer_[pos_];
}

bool InputListReader::skip(bool lineEnds) {
  for (std::optional<char> c; (c = peek()) && (IsBlank(*c) || (lineEnds && IsLineEnd(*c)));) {
    if (gap_ == kMaxGap) return false;
    ++gap_;
    take();
  }
  return true;
}

std::optional<InputListReader::Status> InputListReader::readField(FieldKind kind) {
  offset_ = consumed();
  field_.clear();
  for (std::optional<char> c; (c = peek()) && !EndsField(*c);) {
    if (field_.size() == kMaxField) {
      offset_ = consumed();
      return Status::TooLong;
    }
    field_.push_back(*c);
    take();
  }
  if (readFailed_) return Status::ReadError;
  // The separator after the field: blanks and at most one comma. A run of blanks too
  // long to be one ends the reading at the next field.
  const size_t separator = consumed();
  gap_ = 0;
  if (skip(false) && peek() == ',') take();
  if (readFailed_) {
    offset_ = separator;
    return Status::ReadError;
  }

  std::optional<double> value = NumericValue(field_);
  if (field_.empty() || !value) return Status::Unreadable;
  if (kind == FieldKind::Length) {
    record_.length = *value;
    return std::nullopt;
  }
  // A quantity is a whole number; a field with a fraction is not one, and guessing a
  // count from it would change the part list behind the user's back.
  if (*value != std::floor(*value)) return Status::Unreadable;
  if (*value < std::numeric_limits<int16_t>::min() || *value > std::numeric_limits<int16_t>::max())
    return Status::OutOfRange;
  record_.quantity = static_cast<int16_t>(*value);
  return std::nullopt;
}

InputListReader::Status InputListReader::next() {
  if (done_) return *done_;
  // Before a field, blanks and line ends; at the end of the input either the reading is
  // complete or a record is cut short.
  auto toField = [this](Status atEnd) -> std::optional<Status> {
    if (!skip(true)) {
      offset_ = consumed();
      return Status::TooLong;
    }
    if (!peek()) {
      offset_ = consumed();
      return readFailed_ ? Status::ReadError : atEnd;
    }
    return std::nullopt;
  };
  if (auto stop = toField(Status::End)) return *(done_ = stop);
  if (auto failed = readField(FieldKind::Length)) return *(done_ = failed);
  if (auto stop = toField(Status::CutShort)) return *(done_ = stop);
  if (auto failed = readField(FieldKind::Quantity)) return *(done_ = failed);
  offset_ = consumed();
  return Status::Record;
}

std::optional<int16_t> MultiplyQuantity(int16_t quantity, int16_t multiplier) {
  const int32_t product = int32_t{quantity} * int32_t{multiplier};
  if (product < std::numeric_limits<int16_t>::min() || product > std::numeric_limits<int16_t>::max())
    return std::nullopt;
  return static_cast<int16_t>(product);
}

}  // namespace kestor
