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

// Takes the field at pos (after the blanks and line ends before it) and the separator
// after it: blanks and at most one comma. Returns the field's text; empty when the field is empty (a comma
// where a field should start).
std::string_view TakeField(std::string_view bytes, size_t& pos) {
  const size_t start = pos;
  while (pos < bytes.size() && !EndsField(bytes[pos])) ++pos;
  std::string_view field = bytes.substr(start, pos - start);
  while (pos < bytes.size() && IsBlank(bytes[pos])) ++pos;
  if (pos < bytes.size() && bytes[pos] == ',') ++pos;
  return field;
}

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

void InputListReader::skipToField() {
  while (pos_ < bytes_.size() && (IsBlank(bytes_[pos_]) || IsLineEnd(bytes_[pos_]))) ++pos_;
}

std::optional<InputListReader::Status> InputListReader::readField(FieldKind kind) {
  offset_ = pos_;
  std::string_view field = TakeField(bytes_, pos_);
  std::optional<double> value = NumericValue(field);
  if (field.empty() || !value) return Status::Unreadable;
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
  skipToField();
  if (pos_ == bytes_.size()) {
    offset_ = pos_;
    return *(done_ = Status::End);
  }
  if (auto failed = readField(FieldKind::Length)) return *(done_ = failed);
  skipToField();
  if (pos_ == bytes_.size()) {
    offset_ = pos_;
    return *(done_ = Status::CutShort);
  }
  if (auto failed = readField(FieldKind::Quantity)) return *(done_ = failed);
  offset_ = pos_;
  return Status::Record;
}

std::optional<int16_t> MultiplyQuantity(int16_t quantity, int16_t multiplier) {
  const int32_t product = int32_t{quantity} * int32_t{multiplier};
  if (product < std::numeric_limits<int16_t>::min() || product > std::numeric_limits<int16_t>::max())
    return std::nullopt;
  return static_cast<int16_t>(product);
}

}  // namespace kestor
