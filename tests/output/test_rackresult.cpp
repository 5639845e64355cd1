// The reader of a rack run's result file.
#include "rackresult.h"

#include <gtest/gtest.h>

namespace kestor {
namespace {

// A RACK line gives length, number on hand and number used, a BUY line only length and number
// used. The offcuts agree with the last total: 2 of 4000 make 8000.
const std::string kSample =
    "RACK PLAN\r\nFROM STOCK:\r\n2 x 6000 =  1000 + 1000 ; residue 4000\r\nBUY:\r\n"
    "1 x 12000 =  1000 + 1000 + 1000 + 1000 + 1000 + 1000 + 1000 + 1000 + 1000 + 1000 +\r\n"
    "            + 1000 ; residue 997\r\nSTOCK:\r\nRACK 6000 3 2\r\nBUY 12000 1\r\n"
    "RACK 2400.5 1 0\r\nOFFCUTS:\r\n4000 2\r\nNOT CUT:\r\n7000 1\r\nTOTAL:\r\n"
    "12000 997 8000\r\n";

TEST(RackResult, ReadsEverySection) {
  ASSERT_TRUE(IsRackResult(kSample));
  const auto r = ParseRackResult(kSample);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rackLines, std::vector<std::string>{"2 x 6000 =  1000 + 1000 ; residue 4000"});
  // A wrapped pattern stays two entries, and the second keeps its leading blanks.
  ASSERT_EQ(r->buyLines.size(), 2u);
  EXPECT_EQ(r->buyLines[1], "            + 1000 ; residue 997");
  ASSERT_EQ(r->stock.size(), 3u);
  EXPECT_TRUE(r->stock[0].rack);
  EXPECT_EQ(r->stock[0].onHand, 3);
  EXPECT_EQ(r->stock[0].used, 2);
  EXPECT_FALSE(r->stock[1].rack);
  EXPECT_EQ(r->stock[1].used, 1);
  EXPECT_EQ(r->stock[2].length, 2400.5f);
  ASSERT_EQ(r->offcuts.size(), 1u);
  EXPECT_EQ(r->offcuts[0].length, 4000.0f);
  EXPECT_EQ(r->offcuts[0].count, 2);
  ASSERT_EQ(r->notCut.size(), 1u);
  // The one length under NOT CUT is what makes the plan incomplete.
  EXPECT_FALSE(r->complete());
  EXPECT_EQ(r->bought, 12000.0);
  EXPECT_EQ(r->waste, 997.0);
  EXPECT_EQ(r->offcutLength, 8000.0);
  // LF alone is read too.
  std::string lf = kSample;
  for (size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
  EXPECT_TRUE(ParseRackResult(lf));
}

TEST(RackResult, DamagedFiles) {
  // Changes the first occurrence only. The text must occur in the sample: otherwise find gives
  // npos and replace throws, so a mistyped case cannot pass unnoticed.
  auto replaced = [](const std::string& from, const std::string& to) {
    std::string s = kSample;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each text must be refused as a whole. Dropping 20 characters removes the 16 of the last line
  // and 4 of "TOTAL:" with its line end, which leaves "TOTA".
  const std::string cases[] = {
      "",
      " 2 x 6000 =  1000 ; residue 5000\r\nBARS:\r\n",  // a default run's file
      kSample.substr(0, kSample.size() - 20),           // cut short
      replaced("BUY:\r\n", ""),
      replaced("RACK 6000 3 2", "RACK 6000 3"),
      replaced("BUY 12000 1", "SELL 12000 1"),
      replaced("4000 2", "4000 -2"),
      replaced("7000 1", "7000 0"),
      replaced("12000 997 8000", "12000 997"),
      kSample + "more\r\n",
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseRackResult(c)) << c;
}

}  // namespace
}  // namespace kestor
