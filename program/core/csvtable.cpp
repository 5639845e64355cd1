#include "csvtable.h"

#include "messages.h"
#include "numtext.h"

#include <algorithm>
#include <iterator>

namespace kestor {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Blanks that may stand around a quoted field: spaces only, since a tab can separate.
bool IsBlank(char c) { return c == ' '; }

// A text that begins with the byte order mark of UTF-16, as some spreadsheets save
// "Unicode text", as UTF-8; nullopt for any other text. A code unit that is no character
// (a lone surrogate, an odd last byte) becomes U+FFFD.
std::optional<std::string> FromUtf16(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  bool little;
  if (byte(0) == 0xFF && byte(1) == 0xFE) little = true;
  else if (byte(0) == 0xFE && byte(1) == 0xFF) little = false;
  else return std::nullopt;
  std::string out;
  auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  const size_t units = (text.size() - 2) / 2;
  auto unit = [&](size_t k) -> char32_t {
    const size_t i = 2 + 2 * k;
    return little ? char32_t(byte(i) | (byte(i + 1) << 8)) : char32_t((byte(i) << 8) | byte(i + 1));
  };
  for (size_t k = 0; k < units; ++k) {
    const char32_t c = unit(k);
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) < 0xE000) {
      put(0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
      ++k;
    } else if (c >= 0xD800 && c < 0xE000) {
      put(0xFFFD);
    } else {
      put(c);
    }
  }
  if (text.size() % 2 != 0) put(0xFFFD);
  return out;
}

std::string_view WithoutBom(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Where a semicolon separates the fields, a comma in a number is its decimal separator:
// one comma and no point make a point. Anything else stays as it is, so that "1.234,5"
// (a thousands separator) is no number rather than a wrong one.
std::string DecimalPoint(std::string text, char separator) {
  if (separator != ';') return text;
  if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos)
    std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

bool RowIsEmpty(const CsvRow& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& f) { return Trimmed(f).empty(); });
}

bool RowIs(const CsvRow& row, std::span<const std::string_view> header) {
  if (row.fields.size() < header.size()) return false;
  for (size_t i = 0; i < row.fields.size(); ++i) {
    const std::string field = Trimmed(row.fields[i]);
    if (i < header.size() ? field != header[i] : !field.empty()) return false;
  }
  return true;
}

bool NoFieldIsNumber(const CsvRow& row, char separator) {
  return std::none_of(row.fields.begin(), row.fields.end(), [separator](const std::string& f) {
    return IsNumeric(DecimalPoint(Trimmed(f), separator));
  });
}

// A field as text for the writer: a number in its short form (no leading blank).
std::string Number(double value) { return ShortForm(value); }

std::string Pieces(const CutPattern& p) {
  std::string out;
  for (const CutPiece& piece : p.pieces) {
    if (!out.empty()) out += " + ";
    out += piece.text;
  }
  return out;
}

std::vector<std::string> Header(std::span<const std::string_view> names) {
  return {names.begin(), names.end()};
}

}  // namespace

char CsvSeparator(std::string_view text) {
  text = WithoutBom(text);
  bool quoted = false;
  bool tab = false, semicolon = false, comma = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;  // a doubled quote turns it off and on again
      continue;
    }
    if (quoted) continue;
    if (c == '\t') tab = true;
    else if (c == ';') semicolon = true;
    else if (c == ',') comma = true;
    else if (c == '\n' || c == '\r') {
      if (tab || semicolon || comma) break;
    }
  }
  if (tab) return '\t';
  if (semicolon) return ';';
  return ',';
}

CsvTable ParseCsv(std::string_view text, std::optional<char> separator) {
  const std::optional<std::string> utf8 = FromUtf16(text);
  if (utf8) text = *utf8;
  text = WithoutBom(text);
  CsvTable table;
  table.separator = separator ? *separator : CsvSeparator(text);
  const char sep = table.separator;

  int line = 1;
  size_t i = 0;
  const size_t n = text.size();
  // A line end: CR LF, LF or a lone CR. Returns its length at i, 0 when there is none.
  auto lineEnd = [&](size_t at) -> size_t {
    if (at >= n) return 0;
    if (text[at] == '\r') return at + 1 < n && text[at + 1] == '\n' ? 2 : 1;
    return text[at] == '\n' ? 1 : 0;
  };
  while (i < n) {
    CsvRow row;
    row.line = line;
    bool rowDone = false;
    while (!rowDone) {
      std::string field;
      size_t b = i;
      while (b < n && IsBlank(text[b])) ++b;
      if (b < n && text[b] == '"') {
        // A quoted field: everything to the closing quote, a doubled quote standing for one.
        i = b + 1;
        const int opened = line;
        bool closed = false;
        while (i < n) {
          const char c = text[i];
          if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (const size_t end = lineEnd(i)) {
            field += '\n';
            i += end;
            ++line;
            continue;
          }
          field += c;
          ++i;
        }
        if (!closed) {
          table.errorLine = opened;
          table.error = kCsvBadQuotes;
          return table;
        }
        while (i < n && IsBlank(text[i])) ++i;
        if (i < n && text[i] != sep && !lineEnd(i)) {
          table.errorLine = line;
          table.error = kCsvBadQuotes;
          return table;
        }
      } else {
        while (i < n && text[i] != sep && !lineEnd(i)) {
          if (text[i] == '"') {
            // A quote inside a field that does not begin with one.
            table.errorLine = line;
            table.error = kCsvBadQuotes;
            return table;
          }
          field += text[i];
          ++i;
        }
      }
      row.fields.push_back(std::move(field));
      if (i < n && text[i] == sep) {
        ++i;
        continue;
      }
      rowDone = true;
      if (const size_t end = lineEnd(i)) {
        i += end;
        ++line;
      }
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

bool LooksLikeCsv(std::string_view head) {
  if (head.substr(0, kBom.size()) == kBom || FromUtf16(head.substr(0, 2))) return true;
  if (head.find_first_of(";\"\t") != std::string_view::npos) return true;
  // The first line with any text: a header has no number in it. Its fields, as an input
  // list reads them, end at blanks and commas.
  size_t b = head.find_first_not_of(" \r\n");
  if (b == std::string_view::npos) return false;
  const size_t e = std::min(head.find_first_of("\r\n", b), head.size());
  const std::string_view first = head.substr(b, e - b);
  size_t i = 0;
  while (i < first.size()) {
    const size_t start = first.find_first_not_of(" ,", i);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(first.find_first_of(" ,", start), first.size());
    if (IsNumeric(first.substr(start, end - start))) return false;
    i = end;
  }
  return true;
}

CsvPartList CsvParts(const CsvTable& table) {
  CsvPartList out;
  const char sep = table.separator;
  auto row = table.rows.begin();
  const auto end = table.rows.end();
  auto skipEmpty = [&] {
    while (row != end && RowIsEmpty(*row)) ++row;
  };
  skipEmpty();
  // A plan file of this program: its part table follows the first empty row.
  if (row != end && RowIs(*row, kCsvPatternHeader)) {
    while (row != end && !RowIsEmpty(*row)) ++row;
    skipEmpty();
  }
  if (row != end && NoFieldIsNumber(*row, sep)) ++row;  // the header

  for (; row != end; ++row) {
    if (RowIsEmpty(*row)) continue;
    const auto further = row->fields.begin() + std::min<std::ptrdiff_t>(2, std::ssize(row->fields));
    if (std::any_of(further, row->fields.end(),
                    [](const std::string& f) { return !Trimmed(f).empty(); })) {
      out.errorLine = row->line;
      out.error = kRowNotPart;
      return out;
    }
    CsvPartRow part;
    part.line = row->line;
    part.length = DecimalPoint(Trimmed(row->fields[0]), sep);
    if (row->fields.size() > 1) part.quantity = DecimalPoint(Trimmed(row->fields[1]), sep);
    out.rows.push_back(std::move(part));
  }
  // The rows before a fault in the text itself still count (a paste takes them).
  if (!table.ok()) {
    out.errorLine = table.errorLine;
    out.error = table.error;
  }
  return out;
}

std::string CsvLine(const std::vector<std::string>& fields, char sep) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += sep;
    const std::string& f = fields[i];
    const bool quote = f.find_first_of(std::string{sep, '"', '\r', '\n'}) != std::string::npos ||
                       (!f.empty() && (IsBlank(f.front()) || IsBlank(f.back())));
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::vector<std::string>> PlanTable(const CutPlan& plan) {
  std::vector<std::vector<std::string>> rows{Header(kCsvPatternHeader)};
  for (const CutPattern& p : plan.patterns)
    rows.push_back({Number(p.count), p.barText, Pieces(p), p.residueText});
  return rows;
}

std::string CsvPlanText(const CutPlan& plan, std::span<const float> lengths,
                        std::span<const int16_t> quantities) {
  std::string out;
  auto put = [&out](const std::vector<std::string>& fields) {
    out += CsvLine(fields, ',');
    out += "\r\n";
  };
  for (const std::vector<std::string>& row : PlanTable(plan)) put(row);
  out += "\r\n";
  put(Header(kCsvPartHeader));
  const size_t parts = std::min(lengths.size(), quantities.size());
  for (size_t i = 0; i < parts; ++i)
    put({ShortForm(lengths[i]), Number(static_cast<double>(quantities[i]))});
  return out;
}

std::string PlanClipboardText(const CutPlan& plan) {
  std::string out;
  for (const std::vector<std::string>& row : PlanTable(plan)) {
    out += CsvLine(row, '\t');
    out += '\n';
  }
  return out;
}

}  // namespace kestor
