// Tables as spreadsheets exchange them: CSV text in and out.
//
// Reading: rows of fields separated by a comma, a semicolon or a tab, one row a line
// (CR LF, LF or a lone CR); a field in double quotes may hold separators, line ends and
// doubled quotes (""), and blanks may stand around the quotes. A UTF-8 byte order mark at
// the start is passed over; a text with the byte order mark of UTF-16 (a spreadsheet's
// "Unicode text") is read as the same text in UTF-8.
//
// Part lists: the first two fields of a row are a length and its quantity, further fields
// must be empty. Rows with no text at all are passed over; so is a first row in which no
// field is a number (a header such as "Length;Quantity"). Where the separator is a
// semicolon, a number may have a decimal comma ("2500,5"). A file this program wrote for
// a plan (its pattern table, an empty row, then its part table) gives its part table.
//
// Writing: the plan as a table of its patterns (count, bar length, pieces in cutting
// order, residue) under a header row, an empty row, then the part list under its own
// header; fields separated by commas, numbers with a decimal point, lines ending in
// CR LF.
#pragma once

#include "cutplan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

struct CsvRow {
  int line = 0;  // the line the row starts in, counting from 1
  std::vector<std::string> fields;
};

struct CsvTable {
  char separator = ',';
  std::vector<CsvRow> rows;
  // Set when the text is not a table: the line of the row at fault, and why (a message
  // text).
  int errorLine = 0;
  const char* error = nullptr;

  bool ok() const { return error == nullptr; }
};

// The separator of a text: the first line that holds a tab, a semicolon or a comma
// outside quotes decides, in that order; a comma when none does.
char CsvSeparator(std::string_view text);

// The rows of a text, with the separator given or, when none is given, the one the text
// uses. Empty lines are rows with one empty field.
CsvTable ParseCsv(std::string_view text, std::optional<char> separator = std::nullopt);

// Whether a file that begins with head (its first bytes) is to be read as a CSV part list
// rather than as an input list file. Input list files hold numbers separated by blanks,
// commas and line ends; a semicolon, a double quote, a tab, a byte order mark or a first
// line without any number (a header) is CSV, and so is a text in UTF-16. So a list of two numbers a line separated
// by commas stays an input list file, which it reads the same as.
bool LooksLikeCsv(std::string_view head);

// One part row of a table: the line it came from and the texts of its length and its
// quantity, as a typed entry would hold them (a decimal comma made a point).
struct CsvPartRow {
  int line = 0;
  std::string length;
  std::string quantity;
};

struct CsvPartList {
  // The part rows; with an error, those before the row at fault.
  std::vector<CsvPartRow> rows;
  // Set when a row cannot be a part row, or the text is not a table: its line and why.
  int errorLine = 0;
  const char* error = nullptr;

  bool ok() const { return error == nullptr; }
};

// The part rows of a table, headers and empty rows left out. The texts are not checked as
// numbers here: that is the same check as for a typed entry (partrows.h).
CsvPartList CsvParts(const CsvTable& table);

// The header rows of the plan file.
inline constexpr std::string_view kCsvPatternHeader[] = {"Count", "Bar length", "Pieces",
                                                          "Residue"};
inline constexpr std::string_view kCsvPartHeader[] = {"Length", "Quantity"};

// The plan as a table: the header row (kCsvPatternHeader), then one row per pattern with
// its count, bar length, pieces in cutting order ("2500 + 2500 + 800") and residue, as
// the result window shows them. The CSV file and both forms of the clipboard hold these
// rows.
std::vector<std::vector<std::string>> PlanTable(const CutPlan& plan);

// The plan (its patterns as the result window shows them) and the part list (lengths and
// quantities, slots 1 to NextSlot - 1 of the part table) as the text of a CSV file.
std::string CsvPlanText(const CutPlan& plan, std::span<const float> lengths,
                        std::span<const int16_t> quantities);

// One CSV line (without its line end) of the fields, with sep between them; a field that
// holds sep, a quote or a line end, or begins or ends with a blank, is quoted.
std::string CsvLine(const std::vector<std::string>& fields, char sep);

// The plan as a table for the clipboard: the header and one row per pattern, fields
// separated by tabs, lines ending in LF, as spreadsheets take pasted text.
std::string PlanClipboardText(const CutPlan& plan);

}  // namespace kestor
