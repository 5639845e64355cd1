/*
 * Checks how part lists are written as text in print zones, how they are read back as length and
 * quantity pairs, and how quantities are multiplied within 16 bits. Most tests run a table of
 * cases; the reader is drained until it stops giving records, and the records, the final status
 * and the offset are compared with the expected ones. The same reader is also fed by callbacks
 * that deliver small pieces, endless filler or an error, to show that the result does not depend
 * on how the bytes arrive and that reading is bounded.
 */
#include "inputlist.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace kestor;
using Status = InputListReader::Status;

namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// What one complete reading leaves: the records before the stop, the status that ended it and the
// offset at that moment.
struct ReadOutcome {
  std::vector<std::pair<double, int16_t>> records;
  Status last;
  size_t offset;
};

// Calls next() until it gives something other than Record, so good records before a failure are
// kept. The offset is taken only after the stop, because the failure cases compare it with the
// start of the failing field.
ReadOutcome ReadAll(std::string_view text) {
  InputListReader reader(text);
  ReadOutcome out;
  Status s;
  while ((s = reader.next()) == Status::Record)
    out.records.emplace_back(reader.record().length, reader.record().quantity);
  out.last = s;
  out.offset = reader.offset();
  return out;
}

}  // namespace

TEST(InputListText, LinesInPrintZones) {
  struct Case {
    const char* what;
    std::vector<float> lengths;
    std::vector<int16_t> quantities;
    std::string text;
  };
  // A zone is 14 columns wide. " 2.5" takes 4 columns and 11 blanks bring the line to 15, so the 3
  // lands in column 16, after the blank that stands for its sign in column 15. " 0.0001234567 " is
  // exactly 14 characters, so no padding comes before " 3 ".
  const Case cases[] = {
      {"empty table gives an empty file", {}, {}, ""},
      {"quantity in column 16", {2.5f}, {3}, " 2.5" + Blanks(11) + "3 \r\n"},
      {"several lines in table order",
       {2500.f, 12.75f},
       {4, 32767},
       " 2500 " + Blanks(8) + " 4 \r\n" + " 12.75 " + Blanks(7) + " 32767 \r\n"},
      {"length with more digits is written with 7", {1.23456789f}, {1},
       " 1.234568 " + Blanks(4) + " 1 \r\n"},
      // The length and its blank fill the first zone: the quantity starts the next one.
      {"length filling its zone", {0.0001234567f}, {3}, " 0.0001234567  3 \r\n"},
      {"exponent form filling its zone", {1.234567e20f}, {2}, " 1.234567E+20  2 \r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InputListText(c.lengths, c.quantities), c.text) << c.what;
}

TEST(InputListReader, RecordsFromFieldStream) {
  using R = std::vector<std::pair<double, int16_t>>;
  struct Case {
    const char* what;
    std::string text;
    R records;
  };
  // Fields pair up in stream order and a line end is just another separator, so "1 2 3" and "4 5
  // 6" on two lines give (1,2), (3,4), (5,6). A comma with blanks around it separates once. A
  // quantity may be written in any number form as long as its value is whole: 5E1 is 50.
  const Case cases[] = {
      {"empty file", "", {}},
      {"only blanks and line ends", "  \r\n\r\n \t\n", {}},
      {"as written", " 2.5" + Blanks(11) + "3 \r\n 1 " + Blanks(9) + " 7 \r\n", {{2.5, 3}, {1, 7}}},
      {"commas", "2.5,3\r\n1,7\r\n", {{2.5, 3}, {1, 7}}},
      {"blanks around a comma", "2.5 , 3\r\n1 ,7", {{2.5, 3}, {1, 7}}},
      {"LF only and no line end at the end", "2.5 3\n1 7", {{2.5, 3}, {1, 7}}},
      {"tabs", "2.5\t3\r\n", {{2.5, 3}}},
      {"one field per line", "2.5\r\n3\r\n", {{2.5, 3}}},
      {"three numbers on a line shift the records", "1 2 3\r\n4 5 6\r\n", {{1, 2}, {3, 4}, {5, 6}}},
      {"blank lines and blanks after the last record", "2.5 3\r\n\r\n   \r\n\n", {{2.5, 3}}},
      {"a comma after the quantity", "2.5,3,\r\n1,7,", {{2.5, 3}, {1, 7}}},
      {"whole-valued quantity forms", "1 3.0\r\n2 +4\r\n3 5E1\r\n4 -32768", {{1, 3}, {2, 4}, {3, 50}, {4, -32768}}},
      {"zero and negative quantities are records (ADD refuses them)", "1 0\r\n2 -3", {{1, 0}, {2, -3}}},
      {"length with many digits", "1.23456789012345678 1", {{1.23456789012345678, 1}}},
  };
  for (const Case& c : cases) {
    ReadOutcome out = ReadAll(c.text);
    EXPECT_EQ(out.last, Status::End) << c.what;
    EXPECT_EQ(out.records, c.records) << c.what;
  }
}

TEST(InputListReader, FailuresStopAfterTheGoodRecords) {
  struct Case {
    const char* what;
    std::string text;
    size_t good;     // records read before the failure
    Status failure;
    size_t offset;   // where the failing field starts
  };
  // For CutShort the offset is the end of the text, where the quantity would have started: "2.5
  // 3\r\n4" has 8 bytes and gives 8. A quantity that is no number, or no whole one, is Unreadable;
  // a whole one beyond 16 bits is OutOfRange. The NUL case passes its length of 11, as the string
  // would otherwise end at the NUL, and the no-break space literal is split so that the 3 does not
  // join the hex escape.
  const Case cases[] = {
      {"length without its quantity", "2.5 3\r\n4", 1, Status::CutShort, 8},
      {"length and blanks without a quantity", "2.5 3\r\n4  \r\n", 1, Status::CutShort, 12},
      {"letters as a length", "abc 3", 0, Status::Unreadable, 0},
      {"letters as a quantity", "2.5 3\r\n1 x", 1, Status::Unreadable, 9},
      {"a number followed by letters", "2.5 3kg", 0, Status::Unreadable, 4},
      {"empty field between two commas", "2.5,,3", 0, Status::Unreadable, 4},
      {"a comma where a line starts", ",2.5 3", 0, Status::Unreadable, 0},
      {"quantity with a fraction", "2.5 1.5", 0, Status::Unreadable, 4},
      {"length beyond double precision", "1e400 3", 0, Status::Unreadable, 0},
      {"quantity beyond double precision", "1 1e400", 0, Status::Unreadable, 2},
      {"quantity above 16 bits", "1 2\r\n2.5 32768", 1, Status::OutOfRange, 9},
      {"quantity below 16 bits", "2.5 -32769", 0, Status::OutOfRange, 4},
      {"huge quantity", "2.5 1e10", 0, Status::OutOfRange, 4},
      {"a NUL byte inside a field", std::string("2.5 3\r\n1\0 2", 11), 1, Status::Unreadable, 7},
      {"a no-break space is not a separator", "2.5\xc2\xa0" "3", 0, Status::Unreadable, 0},
      // A decimal comma separates fields: 2 with 5, then 3 without its quantity.
      {"decimal comma", "2,5 3", 1, Status::CutShort, 5},
  };
  for (const Case& c : cases) {
    ReadOutcome out = ReadAll(c.text);
    EXPECT_EQ(out.records.size(), c.good) << c.what;
    EXPECT_EQ(out.last, c.failure) << c.what;
    EXPECT_EQ(out.offset, c.offset) << c.what;
  }
}

// A source that hands the text out a few bytes at a time, as a file may.
InputListReader::Source Trickle(std::string text, size_t step) {
  // The closure owns the text and keeps its position between calls, hence mutable. Once the text
  // is used up n is 0, which tells the reader that the input has ended.
  return [text = std::move(text), step, at = size_t{0}](char* buffer,
                                                        size_t size) mutable -> std::ptrdiff_t {
    const size_t n = std::min({step, size, text.size() - at});
    std::copy_n(text.data() + at, n, buffer);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

TEST(InputListReader, ChunksOfAnySizeReadAlike) {
  const std::string texts[] = {
      " 2.5" + Blanks(11) + "3 \r\n 1 " + Blanks(9) + " 7 \r\n",
      "2.5 , 3\r\n1 ,7,\r\n\r\n  ",
      "1.23456789012345678 1\r\n2 x",
      "2.5 3\r\n4  \r\n",
  };
  for (const std::string& text : texts) {
    // The reading in one piece is the reference, so this test proves only that the pieces make no
    // difference. Steps of 1 cut through every number and every "\r\n".
    const ReadOutcome whole = ReadAll(text);
    for (size_t step : {1, 2, 3, 7}) {
      InputListReader reader(Trickle(text, step));
      ReadOutcome out;
      Status s;
      while ((s = reader.next()) == Status::Record)
        out.records.emplace_back(reader.record().length, reader.record().quantity);
      EXPECT_EQ(out.records, whole.records) << text << " in steps of " << step;
      EXPECT_EQ(s, whole.last) << text << " in steps of " << step;
      EXPECT_EQ(reader.offset(), whole.offset) << text << " in steps of " << step;
    }
  }
}

// Input that is no part list at all ends the reading after a bounded amount, with the
// records before it kept; so does a source that fails.
TEST(InputListReader, EndlessOrFailingInputStopsEarly) {
  struct Case {
    const char* what;
    std::string start;  // then the filler byte without end
    char filler;
    size_t good;
    Status failure;
  };
  // NUL and '7' count as field bytes and run into the field limit; blanks and line ends run into
  // the gap limit. In the last case the gap lies between a length and its quantity, so no record
  // is complete.
  const Case cases[] = {
      {"endless binary zeros", "2.5 3\r\n", '\0', 1, Status::TooLong},
      {"one endless line of digits", "2.5 3 ", '7', 1, Status::TooLong},
      {"endless blanks", "2.5 3", ' ', 1, Status::TooLong},
      {"endless line ends", "2.5 3", '\n', 1, Status::TooLong},
      {"endless blanks inside a record", "2.5", ' ', 0, Status::TooLong},
  };
  for (const Case& c : cases) {
    size_t handedOut = 0;
    // Never returns 0, so only the reader's own limits can end the loop below; handedOut counts
    // what it asked for.
    InputListReader reader([&](char* buffer, size_t size) -> std::ptrdiff_t {
      const size_t n = std::min<size_t>(size, 4096);
      for (size_t i = 0; i < n; ++i)
        buffer[i] = handedOut + i < c.start.size() ? c.start[handedOut + i] : c.filler;
      handedOut += n;
      return static_cast<std::ptrdiff_t>(n);
    });
    size_t records = 0;
    Status s;
    while ((s = reader.next()) == Status::Record) ++records;
    EXPECT_EQ(records, c.good) << c.what;
    EXPECT_EQ(s, c.failure) << c.what;
    // The status alone would not show a late stop; this bounds the bytes taken to the longest gap
    // plus some reading ahead.
    EXPECT_LE(handedOut, InputListReader::kMaxGap + 2 * 65536) << c.what;
  }

  // The longest field and the longest gap themselves are taken.
  const std::string longField = "1." + std::string(InputListReader::kMaxField - 2, '0') + " 3";
  // "1." and kMaxField - 2 zeros make a field of exactly kMaxField characters; the "1" put in
  // front in the next check makes it one too long.
  EXPECT_EQ(ReadAll(longField).records.size(), 1u);
  EXPECT_EQ(ReadAll("1" + longField).last, Status::TooLong);
  const size_t most = InputListReader::kMaxGap;
  // Line ends count towards a gap: most - 2 blanks and "\r\n" make exactly the longest one. Below,
  // most - 1 blanks and four line-end characters exceed it.
  EXPECT_EQ(ReadAll("1" + Blanks(most) + "3" + Blanks(most - 2) + "\r\n").last, Status::End);
  EXPECT_EQ(ReadAll("1" + Blanks(most + 1) + "3").last, Status::TooLong);
  EXPECT_EQ(ReadAll("1 3" + Blanks(most - 1) + "\r\n\r\n").last, Status::TooLong);

  int calls = 0;
  // The first call delivers one record and a lone length, the second fails. The record still comes
  // out, the lone length is reported as ReadError and not as CutShort, and the error repeats.
  InputListReader failing([&](char* buffer, size_t size) -> std::ptrdiff_t {
    if (calls++ > 0) return -1;
    const std::string text = "2.5 3\r\n4 ";
    const size_t n = std::min(size, text.size());
    std::copy_n(text.data(), n, buffer);
    return static_cast<std::ptrdiff_t>(n);
  });
  EXPECT_EQ(failing.next(), Status::Record);
  EXPECT_EQ(failing.next(), Status::ReadError);
  EXPECT_EQ(failing.next(), Status::ReadError);
}

TEST(InputListReader, StatusStaysAfterTheEnd) {
  // The three texts stop with End, CutShort and Unreadable in turn.
  for (std::string text : {"1 2", "1 2 3", "x"}) {
    InputListReader reader(text);
    Status s;
    while ((s = reader.next()) == Status::Record) {
    }
    EXPECT_EQ(reader.next(), s) << text;
    EXPECT_EQ(reader.next(), s) << text;
  }
}

TEST(InputListText, RoundTrip) {
  // Lengths of at most 7 significant digits come back as the same single-precision values.
  const std::vector<float> lengths = {98765.43f, 2500.f, 1000.5f, 12.75f, 2.5f, 1.f,
                                      0.5f,      0.125f, 0.0001234567f};
  const std::vector<int16_t> quantities = {1, 32767, 2, 3, 4, 5, 6, 7, 8};
  ReadOutcome out = ReadAll(InputListText(lengths, quantities));
  ASSERT_EQ(out.last, Status::End);
  // Must hold before the loop indexes the records.
  ASSERT_EQ(out.records.size(), lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_EQ(static_cast<float>(out.records[i].first), lengths[i]) << i;
    EXPECT_EQ(out.records[i].second, quantities[i]) << i;
  }

  // A length stored from more digits comes back as its 7-digit form, not the same value.
  const float typed = 1.23456789f;
  out = ReadAll(InputListText(std::vector<float>{typed}, std::vector<int16_t>{1}));
  ASSERT_EQ(out.records.size(), 1u);
  // The file holds only 1.234568, so the record equals that decimal and its nearest float differs
  // from the one typed.
  EXPECT_EQ(out.records[0].first, 1.234568);
  EXPECT_EQ(static_cast<float>(out.records[0].first), 1.234568f);
  EXPECT_NE(static_cast<float>(out.records[0].first), typed);
}

TEST(MultiplyQuantity, SixteenBitProducts) {
  struct Case {
    int16_t quantity, multiplier;
    std::optional<int16_t> product;
  };
  // The range is not symmetric: -16384 x 2 = -32768 fits, while 16384 x 2 = 32768 does not and
  // gives no value. A zero quantity is multiplied like any other.
  const Case cases[] = {
      {3, 3, 9},          {0, 5, 0},        {-3, 2, -6},
      {16383, 2, 32766},  {-16384, 2, -32768},
      {20000, 2, std::nullopt}, {16384, 2, std::nullopt}, {-32768, 2, std::nullopt},
      {2, 32767, std::nullopt}, {1, 32767, 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MultiplyQuantity(c.quantity, c.multiplier), c.product)
        << c.quantity << " x " << c.multiplier;
}
