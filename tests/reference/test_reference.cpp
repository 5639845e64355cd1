// Worked plans through the plain reference search, so that the reference itself is
// pinned down before the library is compared against it.
#include "input_file.h"
#include "reference_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Part {
  float length;
  int16_t qty;
};

struct Case {
  const char* name;
  std::vector<float> bars;
  float cut;
  std::vector<Part> parts;
  std::string file;  // lines joined with "\n"; on disk each ends with CR LF
};

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string run(const Case& c, const std::string& path) {
  float bars[5] = {0, 0, 0, 0, 0};
  for (size_t b = 0; b < c.bars.size(); ++b) bars[b] = c.bars[b];
  float len[102] = {};
  int16_t qty[102] = {};
  for (size_t i = 0; i < c.parts.size(); ++i) {
    len[i + 1] = c.parts[i].length;
    qty[i + 1] = c.parts[i].qty;
  }
  std::remove(path.c_str());
  kestor::reference::calc(path.c_str(), bars, static_cast<int16_t>(c.bars.size() - 1), c.cut,
                          static_cast<int16_t>(c.parts.size()), len, qty);
  EXPECT_EQ(qty[0], static_cast<int16_t>(c.parts.size()));
  return kestor::reference::read_result_file(path);
}

TEST(ReferenceSearch, WorkedPlans) {
  const Case cases[] = {
      {"no parts", {6000}, 5, {}, "BARS:\n0  6000.00\nTOTAL:\n  0.00   0.00\n"},
      {"one part cut five times, no improvement", {600}, 0, {{400, 5}},
       "5 x 600 =  400 ; residue 200\nBARS:\n5  600.00\nTOTAL:\n3000.00 1000.00\n"},
      {"last single pattern merged onto the longer bar", {400, 600}, 0, {{200, 2}, {150, 1}},
       "1 x 600 =  200 + 200 + 150 ; residue 50\nBARS:\n0  400.00\n1  600.00\n"
       "TOTAL:\n600.00  50.00\n"},
      // The ratio 0.1 rounds up in single precision, so the longer bar wins the tie.
      {"tied ratio goes to the later bar", {5000, 6000}, 0, {{4500, 1}, {900, 1}},
       "1 x 6000 =  4500 + 900 ; residue 600\nBARS:\n0  5000.00\n1  6000.00\n"
       "TOTAL:\n6000.00 600.00\n"},
      // The best-bar pattern takes out its own first piece: 3000 + 3000 leaves nothing.
      {"pattern without the part it served", {6000}, 0, {{3100, 2}, {3000, 2}},
       "1 x 6000 =  3000 + 3000 ; residue 0\n2 x 6000 =  3100 ; residue 2900\nBARS:\n"
       "3  6000.00\nTOTAL:\n18000.00 5800.00\n"},
      // Exactly as long as the bar: the residue is minus the cut width, printed as 0.
      {"exact fit prints a zero residue", {1000}, 5, {{1000, 1}},
       "1 x 1000 =  1000 ; residue 0\nBARS:\n1  1000.00\nTOTAL:\n1000.00   0.00\n"},
  };
  const std::string path = ::testing::TempDir() + "reference_worked.out";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c, path), crlf(c.file));
  }
}

TEST(ReferenceSearch, CallsOutsideTheConditionsWriteNothing) {
  const std::string path = ::testing::TempDir() + "reference_outside.out";
  float bars[5] = {6000, 0, 0, 0, 0};
  float len[102] = {0, 100};
  int16_t qty[102] = {0, 1};
  const std::pair<int16_t, int16_t> calls[] = {{0, -1}, {0, 101}, {-1, 1}, {5, 1}};
  for (auto [last_bar, n] : calls) {
    std::remove(path.c_str());
    EXPECT_EQ(kestor::reference::calc(path.c_str(), bars, last_bar, 0, n, len, qty), 0);
    EXPECT_FALSE(std::ifstream(path).good());
  }
}

}  // namespace
