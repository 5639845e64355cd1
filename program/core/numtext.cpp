#include "numtext.h"

#include <algorithm>

#include <charconv>
#include <cmath>

namespace kestor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims the blanks around a numeric text and checks its syntax; returns the trimmed
// text without a leading '+', or nullopt when it is not numeric.
std::optional<std::string_view> NumericCore(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  size_t i = 0;
  bool plus = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    plus = t[i] == '+';
    ++i;
  }
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return plus ? t.substr(1) : t;
}

// Decimal order of magnitude of a syntactically numeric text (digits before the point of
// its leading digit, plus the exponent); used only to tell overflow from underflow.
long OrderOf(std::string_view t) {
  long order = 0;
  bool seen_nonzero = false, after_point = false;
  size_t i = (t[0] == '-') ? 1 : 0;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') { after_point = true; continue; }
    if (!seen_nonzero) {
      if (t[i] != '0') { seen_nonzero = true; if (!after_point) ++order; }
      else if (after_point) --order;
    } else if (!after_point) {
      ++order;
    }
  }
  if (i < t.size()) {
    long e = 0;
    auto [p, ec] = std::from_chars(t.data() + i + 1 + (t[i + 1] == '+'), t.data() + t.size(), e);
    (void)p;
    if (ec == std::errc::result_out_of_range) e = (t[i + 1] == '-') ? -100000 : 100000;
    // Only the sign of the order matters; a bounded exponent keeps the sum from
    // overflowing for exponents near the range of long.
    order += std::clamp(e, -100000L, 100000L);
  }
  return order;
}

std::optional<double> ParseDouble(std::string_view text) {
  auto core = NumericCore(text);
  if (!core) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(core->data(), core->data() + core->size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (OrderOf(*core) > 0) return std::nullopt;  // overflow
    return 0.0;                                    // underflow rounds to 0
  }
  if (ec != std::errc() || ptr != core->data() + core->size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

template <typename T>
std::string Short(T value, int digits) {
  if (value == 0) return "0";  // also turns -0 into 0
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  if (ec != std::errc()) return "0";
  std::string s(buf, ptr);
  // to_chars writes "1e+20"; the program's texts use a capital E.
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

}  // namespace

bool IsNumeric(std::string_view text) { return NumericCore(text).has_value(); }

std::optional<double> NumericValue(std::string_view text) { return ParseDouble(text); }

std::optional<float> SingleValue(std::string_view text) {
  // The text is read in double precision and then rounded to single precision, the same
  // way a length typed into a field is stored in the part table.
  auto d = ParseDouble(text);
  if (!d) return std::nullopt;
  float f = static_cast<float>(*d);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

std::string ShortForm(double value) { return Short(value, 15); }
std::string ShortForm(float value) { return Short(value, 7); }

std::string DisplayForm(double value) {
  return (value < 0 ? "-" : " ") + ShortForm(std::fabs(value));
}
std::string DisplayForm(float value) {
  return (value < 0 ? "-" : " ") + ShortForm(std::fabs(value));
}

}  // namespace kestor
