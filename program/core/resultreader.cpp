#include "resultreader.h"

#include "numtext.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

namespace kestor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A cursor over the bytes of the file with the reads that the result file needs.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : s_(bytes) {}

  bool atEnd() const { return i_ >= s_.size(); }

  // The next whole line without its line end; nullopt when nothing is left.
  std::optional<std::string_view> line() {
    if (atEnd()) return std::nullopt;
    const size_t b = i_;
    while (i_ < s_.size() && !IsLineEnd(s_[i_])) ++i_;
    const std::string_view text = s_.substr(b, i_ - b);
    skipLineEnd();
    return text;
  }

  // A number field: nullopt when the file ends before it.
  std::optional<std::string_view> numberField() {
    skipToField();
    if (atEnd()) return std::nullopt;
    const size_t b = i_;
    while (i_ < s_.size() && !IsBlank(s_[i_]) && s_[i_] != ',' && !IsLineEnd(s_[i_])) ++i_;
    const std::string_view text = s_.substr(b, i_ - b);
    // The field's delimiter goes with it: blanks, then at most one comma or line end.
    while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
    if (i_ < s_.size() && s_[i_] == ',') ++i_;
    else skipLineEnd();
    return text;
  }

  // A text field: nullopt when the file ends before it.
  std::optional<std::string_view> textField() {
    skipToField();
    if (atEnd()) return std::nullopt;
    const size_t b = i_;
    while (i_ < s_.size() && s_[i_] != ',' && !IsLineEnd(s_[i_])) ++i_;
    const std::string_view text = s_.substr(b, i_ - b);
    if (i_ < s_.size() && s_[i_] == ',') ++i_;
    else skipLineEnd();
    return text;
  }

 private:
  // A CR LF pair, a lone LF or a lone CR.
  void skipLineEnd() {
    if (i_ < s_.size() && s_[i_] == '\r') {
      ++i_;
      if (i_ < s_.size() && s_[i_] == '\n') ++i_;
    } else if (i_ < s_.size() && s_[i_] == '\n') {
      ++i_;
    }
  }

  void skipToField() {
    while (i_ < s_.size() && (IsBlank(s_[i_]) || IsLineEnd(s_[i_]))) ++i_;
  }

  std::string_view s_;
  size_t i_ = 0;
};

// A whole number that a double holds exactly (up to 2^53 either way).
std::optional<int64_t> WholeCount(std::string_view text) {
  constexpr double kExact = 9007199254740992.0;
  const std::optional<double> v = NumericValue(text);
  if (!v || *v != std::floor(*v) || *v < -kExact || *v > kExact) return std::nullopt;
  return static_cast<int64_t>(*v);
}

}  // namespace

ResultFile ParseResultFile(std::string_view bytes, int barCount) {
  ResultFile r;
  Cursor in(bytes);
  for (;;) {
    const auto line = in.line();
    if (!line) {
      r.error = ResultFile::Error::NoBarsLine;
      return r;
    }
    if (*line == "BARS:") break;
    r.lines.emplace_back(*line);
  }
  for (int i = 0; i < barCount; ++i) {
    const auto count = in.numberField();
    if (!count) {
      r.error = ResultFile::Error::Truncated;
      return r;
    }
    const auto value = WholeCount(*count);
    if (!value) {
      r.error = ResultFile::Error::BadField;
      return r;
    }
    const auto length = in.textField();
    if (!length) {
      r.error = ResultFile::Error::Truncated;
      return r;
    }
    r.bars.push_back({*value, std::string(*length)});
  }
  // The line "TOTAL:" is read and not looked at.
  if (!in.line()) {
    r.error = ResultFile::Error::Truncated;
    return r;
  }
  double* totals[2] = {&r.totalLength, &r.totalWaste};
  for (double* total : totals) {
    const auto field = in.numberField();
    if (!field) {
      r.error = ResultFile::Error::Truncated;
      return r;
    }
    const auto value = NumericValue(*field);
    if (!value) {
      r.error = ResultFile::Error::BadField;
      return r;
    }
    *total = *value;
  }
  return r;
}

ResultFile ReadResultFile(const std::string& path, int barCount) {
  ResultFile cannotOpen;
  cannotOpen.error = ResultFile::Error::CannotOpen;
  std::ifstream file(path, std::ios::binary);
  if (!file) return cannotOpen;
  std::string bytes;
  // A read error (a directory of that name opens, and its first read fails) is thrown by
  // the stream buffer whatever the stream's exception mask says.
  try {
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return cannotOpen;
  }
  if (file.bad()) return cannotOpen;
  return ParseResultFile(bytes, barCount);
}

}  // namespace kestor
