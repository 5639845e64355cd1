// The request that carries one optimiser run to the helper program, and the search time
// the main window shows while it runs.
#include "calcrequest.h"
#include "elapsed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kestor {
namespace {

// Checks that a request comes out of EncodeCalcRequest and DecodeCalcRequest unchanged, and that a
// damaged or out-of-range one is not decoded. Tests start from a valid sample, plain or rack, and
// alter a copy of the request or of its bytes, so a refusal points to that one change. The sample
// holds values that a conversion could lose: a subnormal length, a negative quantity, 32767, and
// 99 in quantity slot 0, although the lengths start at slot 1. The last test covers the search
// time's text.
CalcRequest Sample() {
  CalcRequest r;
  r.optimiser = "kestor_2";
  r.resultFile = "tmp.out";
  r.barLen = {3000, 6000.5f, 0, 0, 0};
  r.lastBar = 1;
  r.cutWidth = -0.125f;
  r.n = 3;
  r.partLen[1] = 2500;
  r.partLen[2] = 1e-30f;
  r.partLen[3] = std::numeric_limits<float>::denorm_min();
  r.partQty = {99, 2, 32767, -4};
  return r;
}

// Uses the largest stock count allowed and fills the first and last length slots, so a table
// carried over one entry short would show.
CalcRequest RackSample() {
  CalcRequest r = Sample();
  r.optimiser = "kestor_ls";
  r.entry = CalcEntry::Rack;
  r.rack.stocks = static_cast<int16_t>(kMaxRackStocks);
  r.rack.stockLen[0] = 6000;
  r.rack.stockLen[kMaxRackStocks - 1] = 1234.5f;
  r.rack.onHand = {3, -1, 32767};
  r.rack.minOffcut = 0.25f;
  return r;
}

// The floats are compared as memory because == would fail on a NaN that came back intact and would
// pass 0 for -0. The stock fields count only in a rack run, since other requests do not carry
// them.
void ExpectSame(const CalcRequest& a, const CalcRequest& b) {
  EXPECT_EQ(a.optimiser, b.optimiser);
  EXPECT_EQ(a.entry, b.entry);
  EXPECT_EQ(a.resultFile, b.resultFile);
  // Bit for bit: the optimiser's roundings decide the plan.
  EXPECT_EQ(std::memcmp(a.barLen.data(), b.barLen.data(), sizeof a.barLen), 0);
  EXPECT_EQ(a.lastBar, b.lastBar);
  EXPECT_EQ(std::memcmp(&a.cutWidth, &b.cutWidth, sizeof a.cutWidth), 0);
  EXPECT_EQ(a.n, b.n);
  EXPECT_EQ(std::memcmp(a.partLen.data(), b.partLen.data(), sizeof a.partLen), 0);
  EXPECT_EQ(a.partQty, b.partQty);
  if (a.entry == CalcEntry::Rack) {
    EXPECT_EQ(a.rack.stocks, b.rack.stocks);
    EXPECT_EQ(std::memcmp(a.rack.stockLen.data(), b.rack.stockLen.data(), sizeof a.rack.stockLen), 0);
    EXPECT_EQ(a.rack.onHand, b.rack.onHand);
    EXPECT_EQ(std::memcmp(&a.rack.minOffcut, &b.rack.minOffcut, sizeof a.rack.minOffcut), 0);
  }
}

TEST(CalcRequest, RoundTripKeepsEveryBit) {
  CalcRequest r = Sample();
  ExpectSame(*DecodeCalcRequest(EncodeCalcRequest(r)), r);

  // Now the upper limits, which must still be accepted: the longest file name, last bar 4 and 100
  // lengths. One more of each is refused in kRefused. NaN and infinity must pass as well, with
  // their bits kept.
  r.optimiser = "kestor_ls";
  r.resultFile = std::string(kMaxResultFileName, 'a');
  r.lastBar = 4;
  r.n = 100;
  r.cutWidth = std::nanf("");
  r.barLen[4] = -std::numeric_limits<float>::infinity();
  const auto back = DecodeCalcRequest(EncodeCalcRequest(r));
  ASSERT_TRUE(back);
  ExpectSame(*back, r);

  // A rack run carries the stock on hand besides.
  const CalcRequest rack = RackSample();
  const auto rackBack = DecodeCalcRequest(EncodeCalcRequest(rack));
  ASSERT_TRUE(rackBack);
  ExpectSame(*rackBack, rack);
}

struct Refused {
  const char* name;
  // A plain function pointer, so the lambdas in the tables cannot capture anything.
  void (*change)(CalcRequest&);
};

// Each row breaks one field of Sample(). The name with a NUL is built with its length, 5, since
// without it the string would end at "tmp", which is a valid name.
const Refused kRefused[] = {
    {"unknown_library", [](CalcRequest& r) { r.optimiser = "kestor_3"; }},
    {"library_path", [](CalcRequest& r) { r.optimiser = "../lib/kestor_2"; }},
    {"library_name_with_suffix", [](CalcRequest& r) { r.optimiser = "kestor_2.so"; }},
    {"empty_library_name", [](CalcRequest& r) { r.optimiser.clear(); }},
    {"empty_result_file", [](CalcRequest& r) { r.resultFile.clear(); }},
    {"result_file_too_long",
     [](CalcRequest& r) { r.resultFile = std::string(kMaxResultFileName + 1, 'a'); }},
    {"result_file_with_nul", [](CalcRequest& r) { r.resultFile = std::string("tmp\0x", 5); }},
    // Only a file of the working directory itself: a path could make the helper rename
    // over any file (a device node, as root) or write outside the directory.
    {"result_file_absolute", [](CalcRequest& r) { r.resultFile = "/dev/null"; }},
    {"result_file_in_a_subdirectory", [](CalcRequest& r) { r.resultFile = "sub/tmp.out"; }},
    {"result_file_above", [](CalcRequest& r) { r.resultFile = "../tmp.out"; }},
    {"result_file_trailing_slash", [](CalcRequest& r) { r.resultFile = "tmp.out/"; }},
    {"result_file_dot", [](CalcRequest& r) { r.resultFile = "."; }},
    {"result_file_dot_dot", [](CalcRequest& r) { r.resultFile = ".."; }},
    {"last_bar_negative", [](CalcRequest& r) { r.lastBar = -1; }},
    {"last_bar_above_4", [](CalcRequest& r) { r.lastBar = 5; }},
    {"n_negative", [](CalcRequest& r) { r.n = -1; }},
    {"n_above_100", [](CalcRequest& r) { r.n = 101; }},
};

const Refused kRefusedRack[] = {
    {"no_stock", [](CalcRequest& r) { r.rack.stocks = 0; }},
    {"too_much_stock",
     [](CalcRequest& r) { r.rack.stocks = static_cast<int16_t>(kMaxRackStocks + 1); }},
    {"entry_unknown", [](CalcRequest& r) { r.entry = static_cast<CalcEntry>(2); }},
};

class RefusedRequest : public ::testing::TestWithParam<Refused> {};
// A fixture of its own, because a TEST_P runs with every value given to its fixture: rack rows
// under RefusedRequest would be applied to the plain sample.
class RefusedRackRequest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRackRequest, IsNotDecoded) {
  CalcRequest r = RackSample();
  GetParam().change(r);
  EXPECT_FALSE(DecodeCalcRequest(EncodeCalcRequest(r)));
}

// The row's name ends the test's name in place of an index, so it must be unique in its table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedRackRequest, ::testing::ValuesIn(kRefusedRack),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(RefusedRequest, IsNotDecoded) {
  CalcRequest r = Sample();
  GetParam().change(r);
  EXPECT_FALSE(DecodeCalcRequest(EncodeCalcRequest(r)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRequest, ::testing::ValuesIn(kRefused),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CalcRequest, OnlyWholeRequestsAreDecoded) {
  const std::string bytes = EncodeCalcRequest(Sample());
  EXPECT_FALSE(DecodeCalcRequest(""));
  // The cut at 13 ends just before the two length bytes overwritten below; the last one lacks a
  // single byte.
  for (size_t cut : {size_t{1}, size_t{13}, size_t{20}, bytes.size() / 2, bytes.size() - 1})
    EXPECT_FALSE(DecodeCalcRequest(bytes.substr(0, cut))) << cut;
  EXPECT_FALSE(DecodeCalcRequest(bytes + '\0'));
  // A rack run's stock is part of the whole.
  const std::string rack = EncodeCalcRequest(RackSample());
  EXPECT_FALSE(DecodeCalcRequest(rack.substr(0, rack.size() - 1)));
  // The uncut bytes are decoded, so the refusal above comes from the missing byte alone.
  EXPECT_TRUE(DecodeCalcRequest(rack));
  std::string tag = bytes;
  // The length stays the same, so only the changed first byte can cause the refusal.
  tag[0] = 'X';
  EXPECT_FALSE(DecodeCalcRequest(tag));
  // A name length that runs past the end.
  std::string longName = bytes;
  longName[13] = '\xff';
  longName[14] = '\xff';
  EXPECT_FALSE(DecodeCalcRequest(longName));
}

// A name must match exactly, including its case, and a path that ends in a listed name is not a
// match.
TEST(CalcRequest, FixedListOfLibraries) {
  EXPECT_TRUE(IsOptimiserName("kestor_2"));
  EXPECT_TRUE(IsOptimiserName("kestor_ls"));
  EXPECT_FALSE(IsOptimiserName("KESTOR_2"));
  EXPECT_FALSE(IsOptimiserName("/usr/lib/kestor_2"));
  EXPECT_EQ(kDefaultOptimiser, "kestor_2");
}

// Times are cut off, not rounded: 59999 ms gives 59.9 s, never 60.0 s, and 65999 ms is 65 whole
// seconds, so 1 min 05 s. Minutes do not turn into hours (3661 s is 61 min 01 s), and a negative
// time shows as zero.
TEST(ElapsedText, TenthsBelowAMinuteThenWholeSeconds) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {-5, "0.0 s"},        {0, "0.0 s"},         {99, "0.0 s"},
      {100, "0.1 s"},       {12345, "12.3 s"},    {59999, "59.9 s"},
      {60000, "1 min 00 s"}, {65999, "1 min 05 s"}, {3661000, "61 min 01 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElapsedText(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace kestor
