// CSV part lists in and the plan out: files written by a spreadsheet program (fixtures in
// csv/, made by LibreOffice Calc with csv/regenerate.sh), a table of good and bad rows,
// the choice between a CSV file and an input list file, and the writer read back.
#include "csvtable.h"
#include "cutplan.h"
#include "messages.h"
#include "partrows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace kestor;

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KESTOR_CSV_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Row {
  int line;
  std::string length, quantity;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{line " << r.line << ": " << r.length << " / " << r.quantity << "}";
}

std::vector<Row> Rows(const CsvPartsToTake& taken) {
  std::vector<Row> out;
  for (const CsvPartRow& r : taken.rows) out.push_back({r.line, r.length, r.quantity});
  return out;
}

std::string BadLine(int line, const char* why) {
  return std::string(kCsvBadLine) + std::to_string(line) + ": " + why;
}

// A part table of the lengths and quantities given, in the order given.
PartTable TableOf(const std::vector<float>& lengths, const std::vector<int16_t>& qtys) {
  PartTable table;
  for (size_t i = 0; i < lengths.size(); ++i) table.insert(lengths[i], qtys[i]);
  return table;
}

CsvPartsToTake Check(const std::string& text, const std::vector<float>& lengths = {},
                     const std::vector<int16_t>& qtys = {}, int16_t multiplier = 1) {
  return CheckCsvParts(text, TableOf(lengths, qtys), multiplier);
}

}  // namespace

// Comma with every text quoted, semicolon with decimal commas, tab: the same sheet gives
// the same part rows. The header holds a separator and doubled quotes; an empty row of
// the sheet is passed over; a length stored as text comes quoted.
TEST(CsvParts, SpreadsheetFiles) {
  const std::vector<Row> expected = {
      {2, "2500.5", "4"}, {3, "1200", "10"}, {5, "800", "3"}, {6, "0.75", "12"}};
  for (const char* name :
       {"parts_comma_quoted.csv", "parts_semicolon_decimal_comma.csv", "parts_tab.csv"}) {
    SCOPED_TRACE(name);
    const CsvPartsToTake taken = Check(Fixture(name));
    EXPECT_EQ(taken.message, "");
    EXPECT_EQ(Rows(taken), expected);
  }
  // The header's fields come back whole.
  const CsvTable table = ParseCsv(Fixture("parts_comma_quoted.csv"));
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table.rows.at(0).fields, (std::vector<std::string>{"Length, mm", "Quantity \"pcs\""}));
}

TEST(CsvParts, SpreadsheetFileWithABadRowTakesNothing) {
  const CsvPartsToTake taken = Check(Fixture("bad_semicolon.csv"));
  EXPECT_EQ(taken.message, BadLine(3, kQtyNotInteger));
  EXPECT_TRUE(taken.rows.empty());
}

TEST(CsvParts, GoodAndBadRows) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Row> rows;  // when every row is taken
    std::string message;    // otherwise
  };
  std::string hundredAndOne;
  for (int i = 1; i <= 101; ++i) hundredAndOne += std::to_string(i) + ";1\n";
  const Case cases[] = {
      {"no header, CR LF", "2500,4\r\n1200,2\r\n", {{1, "2500", "4"}, {2, "1200", "2"}}, ""},
      {"lone CR line ends", "2500;4\r1200;2", {{1, "2500", "4"}, {2, "1200", "2"}}, ""},
      {"blanks around fields and quotes", "  2500 ; \"4\" \n", {{1, "2500", "4"}}, ""},
      {"empty fields after the two", "2500;4;;\n", {{1, "2500", "4"}}, ""},
      {"byte order mark and header", "\xEF\xBB\xBFLength,Quantity\n2500,4\n", {{2, "2500", "4"}}, ""},
      {"quantity 3.0 as ADD takes it", "2500\t3.0\n", {{1, "2500", "3"}}, ""},
      {"header over two lines", "\"Length\nmm\";Qty\n2500,5;4\n", {{3, "2500.5", "4"}}, ""},
      {"empty text", "", {}, ""},
      {"header only", "Length;Quantity\r\n", {}, ""},
      // Only a semicolon makes a comma a decimal comma.
      {"decimal comma beside commas", "\"2500,5\",4\n", {}, BadLine(1, kLengthNotDecimal)},
      {"thousands separator", "1.234,5;2\n", {}, BadLine(1, kLengthNotDecimal)},
      {"a second header row", "Length;Qty\nmm;pcs\n2500;4\n", {}, BadLine(2, kLengthNotDecimal)},
      {"three columns", "1;2500;4\n", {}, BadLine(1, kRowNotPart)},
      {"no quantity", "2500;4\n1200\n", {}, BadLine(2, kQtyNotInteger)},
      {"quantity 0", "2500;4\n1200;0\n", {}, BadLine(2, kQtyNotInteger)},
      {"quantity with a fraction", "2500;2.5\n", {}, BadLine(1, kQtyNotInteger)},
      {"length below 0", "-2500;2\n", {}, BadLine(1, kLengthNotPositive)},
      {"quantity above 32767", "2500;40000\n", {}, BadLine(1, kQtyTooLarge)},
      {"merged quantity above 32767", "2500;20000\n2500.0;20000\n", {}, BadLine(2, kMergeTooLarge)},
      {"a 101st length", hundredAndOne, {}, BadLine(101, kTableFull)},
      {"quote not closed", "2500;4\n\"1200;3\n900;1\n", {}, BadLine(2, kCsvBadQuotes)},
      {"text after a quote", "\"2500\"x;4\n", {}, BadLine(1, kCsvBadQuotes)},
      {"quote inside a field", "25\"00;4\n", {}, BadLine(1, kCsvBadQuotes)},
      {"line after a quoted line end", "\"Length\nmm\";Qty\n2500;x\n", {}, BadLine(3, kQtyNotInteger)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvPartsToTake taken = Check(c.text);
    EXPECT_EQ(taken.message, c.message);
    EXPECT_EQ(Rows(taken), c.rows);
  }
}

// "Unicode text" as spreadsheets save it: UTF-16 in either byte order, tab-separated.
TEST(CsvParts, Utf16Text) {
  const std::u16string text = u"L\u00e4nge\tMenge\r\n2500\t4\r\n1200.5\t2\r\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (char16_t c : text) {
    little += static_cast<char>(c & 0xFF);
    little += static_cast<char>(c >> 8);
    big += static_cast<char>(c >> 8);
    big += static_cast<char>(c & 0xFF);
  }
  for (const std::string& bytes : {little, big}) {
    EXPECT_TRUE(LooksLikeCsv(bytes));
    const CsvPartsToTake taken = Check(bytes);
    EXPECT_EQ(taken.message, "");
    EXPECT_EQ(Rows(taken), (std::vector<Row>{{2, "2500", "4"}, {3, "1200.5", "2"}}));
    EXPECT_EQ(ParseCsv(bytes).rows.at(0).fields.at(0), "L\xC3\xA4nge");
  }
}

// The rows are checked against the part table as it stands and as the rows before them
// leave it; the multiplier of the file chooser multiplies every quantity.
TEST(CsvParts, CheckedAgainstThePartTable) {
  EXPECT_EQ(Check("2500;800\n", {3000.f, 2500.f}, {1, 32000}).message, BadLine(1, kMergeTooLarge));
  EXPECT_EQ(Check("2500;700\n", {3000.f, 2500.f}, {1, 32000}).message, "");
  std::vector<float> full(100);
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<float>(1000 - i);
  const std::vector<int16_t> ones(100, 1);
  EXPECT_EQ(Check("1000;5\n", full, ones).message, "");  // merges: no new slot
  EXPECT_EQ(Check("1000;5\n5;1\n", full, ones).message, BadLine(2, kTableFull));
  EXPECT_EQ(Rows(Check("2500;4\n1200;3\n", {}, {}, 3)),
            (std::vector<Row>{{1, "2500", "12"}, {2, "1200", "9"}}));
  EXPECT_EQ(Check("2500;4\n1200;20000\n", {}, {}, 2).message, BadLine(2, kQtyTooLarge));
}

// The same checks one entry at a time, as a paste makes them, on a copy of the table.
TEST(PartRowCheck, RefusesAsAddDoes) {
  const PartTable table;
  PartRowCheck check(table);
  EXPECT_FALSE(check.take("2500", "4"));
  const Refusal refusal = check.take("abc", "4");
  EXPECT_STREQ(refusal.message, kLengthNotDecimal);
  EXPECT_EQ(refusal.field, EntryField::Length);
  // The length is looked at first, as ADD does: both bad give the length's message.
  EXPECT_STREQ(check.take("", "").message, kLengthNotDecimal);
  EXPECT_EQ(check.take("2500", "x").field, EntryField::Quantity);
  EXPECT_STREQ(check.take("2500", "32764").message, kMergeTooLarge);
  EXPECT_FALSE(check.take("2500", "32763"));
  EXPECT_EQ(table.NextSlot, 1);  // the table itself is not changed
}

TEST(CsvParts, ToldFromAnInputListFileByContent) {
  struct Case {
    const char* text;
    bool csv;
  };
  const Case cases[] = {
      {" 2500          4 \r\n 1200          2 \r\n", false},  // as the program writes them
      {"2500,4\r\n1200,2\r\n", false},  // commas separate input list fields too
      {"", false},
      {"\r\n\r\n", false},
      {"2500 abc\r\n", false},  // a damaged input list file stays one
      {"abc 4\r\n", false},
      {"2500;4\r\n", true},
      {"2500\t4\r\n", true},
      {"\"2500\",4\r\n", true},
      {"Length,Quantity\r\n2500,4\r\n", true},
      {"\r\n Length Quantity\r\n2500 4\r\n", true},
      {"\xEF\xBB\xBF" "2500,4\r\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeCsv(c.text), c.csv) << c.text;
}

TEST(CsvSeparator, FirstLineWithASeparatorDecides) {
  EXPECT_EQ(CsvSeparator("a,b;c\n"), ';');
  EXPECT_EQ(CsvSeparator("a;b\tc\n"), '\t');
  EXPECT_EQ(CsvSeparator("\"a;b\",c\n"), ',');
  EXPECT_EQ(CsvSeparator("Length\n2500;4\n"), ';');
  EXPECT_EQ(CsvSeparator("2500\n"), ',');
}

// The plan file: its pattern table and its part table, read back field by field and as
// a part list; fields that hold a separator or a quote come back whole.
TEST(CsvPlan, WrittenAndReadBack) {
  CutPlan plan;
  ParsePatternLines({"3 x 6000 =  2500 + 2500 + 990.5 ; residue 6.5",
                     "1 x 3000 =  1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200 +",
                     "            + 1200 ; residue 0"},
                    plan);
  ASSERT_TRUE(plan.ok()) << plan.error;
  const std::vector<float> lengths = {2500.f, 1200.f, 990.5f};
  const std::vector<int16_t> qtys = {6, 10, 3};
  const std::string text = CsvPlanText(plan, lengths, qtys);

  const CsvTable table = ParseCsv(text);
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table.separator, ',');
  std::vector<std::vector<std::string>> fields;
  for (const CsvRow& r : table.rows) fields.push_back(r.fields);
  const std::vector<std::vector<std::string>> expected = {
      {"Count", "Bar length", "Pieces", "Residue"},
      {"3", "6000", "2500 + 2500 + 990.5", "6.5"},
      {"1", "3000", "1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200 + 1200", "0"},
      {""},
      {"Length", "Quantity"},
      {"2500", "6"},
      {"1200", "10"},
      {"990.5", "3"},
  };
  EXPECT_EQ(fields, expected);
  EXPECT_NE(text.find("\r\n\r\nLength,Quantity\r\n"), std::string::npos);

  // Read as a part list, the plan file gives its part table.
  EXPECT_EQ(Rows(Check(text)),
            (std::vector<Row>{{6, "2500", "6"}, {7, "1200", "10"}, {8, "990.5", "3"}}));

  // The clipboard's table: the same rows, tab-separated.
  const CsvTable clip = ParseCsv(PlanClipboardText(plan), '\t');
  ASSERT_TRUE(clip.ok());
  ASSERT_EQ(clip.rows.size(), 3u);
  EXPECT_EQ(clip.rows[1].fields, expected[1]);

  // An empty plan still has its headers.
  EXPECT_EQ(CsvPlanText(CutPlan{}, {}, {}),
            "Count,Bar length,Pieces,Residue\r\n\r\nLength,Quantity\r\n");
}

TEST(CsvLine, QuotesWhatNeedsIt) {
  const std::vector<std::string> fields = {"plain", "a,b", "say \"x\"", " lead", "two\nlines", ""};
  for (char sep : {',', ';', '\t'}) {
    const std::string line = CsvLine(fields, sep);
    const CsvTable back = ParseCsv(line + "\r\n", sep);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0].fields, fields) << line;
  }
  EXPECT_EQ(CsvLine(fields, ','), "plain,\"a,b\",\"say \"\"x\"\"\",\" lead\",\"two\nlines\",");
}
