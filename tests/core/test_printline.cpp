#include "printline.h"

#include <gtest/gtest.h>

using namespace kestor;

TEST(PrintLine, ZonesAndNumberItems) {
  struct Case { PrintLine line; std::string text; };
  const Case cases[] = {
      {PrintLine(), ""},
      {PrintLine().text("Length").zone().text("Quantity"), "Length        Quantity"},
      // A number item is its display form and one blank; the quantity starts in column 16.
      {PrintLine().number(2.5f).zone().number(3.0f), " 2.5" + std::string(11, ' ') + "3 "},
      {PrintLine().number(2500.0f).zone().number(4.0f), " 2500 " + std::string(8, ' ') + " 4 "},
      // An item that fills its zone exactly: the next item starts at the next zone.
      {PrintLine().text("12345678901234").zone().text("x"), "12345678901234x"},
      {PrintLine().text("123456789012345").zone().text("x"), std::string("123456789012345") + std::string(13, ' ') + "x"},
      {PrintLine().number(-1.5).text("|"), "-1.5 |"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line.fileText(), c.text);
}

TEST(PrintLine, FileLinesEndWithCrLf) {
  std::vector<PrintLine> lines;
  lines.push_back(PrintLine().text("a"));
  lines.push_back(PrintLine());
  EXPECT_EQ(FileText(lines), "a\r\n\r\n");
  EXPECT_EQ(FileText({}), "");
}
