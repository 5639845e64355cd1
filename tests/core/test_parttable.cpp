// The part table without a window: the entry check, the refusals with their messages
// and fields, sorted insertion and merging in single precision, deletion and clearing
// with the end mark kept, and the list lines built from the lengths as entered.
#include "parttable.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kestor {
namespace {

// The table as (length, quantity) pairs of slots 1 to NextSlot - 1.
std::vector<std::pair<float, int>> Slots(const PartTable& t) {
  std::vector<std::pair<float, int>> out;
  for (int i = 1; i < t.NextSlot; ++i) out.emplace_back(t.PartLen[i], t.PartQty[i]);
  return out;
}

// Every slot from NextSlot up holds the end mark 0, slot 0 included among the lengths.
void ExpectEndMark(const PartTable& t) {
  EXPECT_EQ(t.PartLen[0], 0.0f);
  for (int i = t.NextSlot; i < PartTable::kSlots; ++i) EXPECT_EQ(t.PartLen[i], 0.0f) << i;
}

PartTable::Placed Add(PartTable& t, double length, int quantity) {
  EXPECT_FALSE(t.refusal(length, quantity)) << length;
  return t.insert(length, static_cast<int16_t>(quantity));
}

TEST(PartTable, KeepsLengthsDescendingAndMergesEqualOnes) {
  PartTable t;
  EXPECT_EQ(Add(t, 5, 2).slot, 1);
  const PartTable::Placed top = Add(t, 8, 1);
  EXPECT_EQ(top.slot, 1);
  EXPECT_FALSE(top.merged);
  const PartTable::Placed merged = Add(t, 5, 3);
  EXPECT_EQ(merged.slot, 2);
  EXPECT_TRUE(merged.merged);
  EXPECT_EQ(Slots(t), (std::vector<std::pair<float, int>>{{8, 1}, {5, 5}}));
  EXPECT_EQ(t.NextSlot, 3);
  EXPECT_EQ(t.lineText(2), " 5  5");

  // Smaller than all goes to the end, larger than all to the top.
  EXPECT_EQ(Add(t, 1, 4).slot, 3);
  EXPECT_EQ(Add(t, 9, 1).slot, 1);
  EXPECT_EQ(Slots(t), (std::vector<std::pair<float, int>>{{9, 1}, {8, 1}, {5, 5}, {1, 4}}));
  ExpectEndMark(t);
}

// The line shows the length as it was entered for the last ADD or merge, in the display
// form; the slot stores it in single precision.
TEST(PartTable, LinesShowTheLengthAsEntered) {
  PartTable t;
  Add(t, 2.5, 3);
  EXPECT_EQ(t.lineText(1), " 2.5  3");
  Add(t, 1.23456789, 1);
  EXPECT_EQ(t.PartLen[2], 1.23456789f);
  EXPECT_EQ(t.lineText(2), " 1.23456789  1");
  EXPECT_EQ(t.selectionLength(2), 1.23456789);
  // Two lengths that differ only beyond single precision are one length; the line takes
  // the later one.
  EXPECT_TRUE(Add(t, 1.2345679, 2).merged);
  EXPECT_EQ(t.NextSlot, 3);
  EXPECT_EQ(t.lineText(2), " 1.2345679  3");
}

struct CheckCase {
  const char* name;
  const char* length;
  const char* quantity;
  const char* message;  // nullptr: the entry passes
  EntryField field;
  double lengthValue;
  double quantityValue;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

const CheckCase kCheckCases[] = {
    {"BothEmptyLooksAtTheLengthOnly", "", "", kLengthNotDecimal, EntryField::Length, 0, 0},
    {"LengthNotANumber", "12a", "1", kLengthNotDecimal, EntryField::Length, 0, 0},
    {"LengthBeyondSinglePrecision", "1e39", "1", kLengthNotDecimal, EntryField::Length, 0, 0},
    {"QuantityWithAFraction", "5", "2.5", kQtyNotInteger, EntryField::Quantity, 0, 0},
    {"QuantityZero", "5", "0", kQtyNotInteger, EntryField::Quantity, 0, 0},
    {"QuantityNegative", "5", "-3", kQtyNotInteger, EntryField::Quantity, 0, 0},
    {"QuantityEmpty", "5", "", kQtyNotInteger, EntryField::Quantity, 0, 0},
    {"QuantityWrittenWithPoint", "2.50", "3.0", nullptr, EntryField::None, 2.5, 3},
    // The table, not the field check, refuses these.
    {"NegativeLengthPassesTheCheck", "-4", "1", nullptr, EntryField::None, -4, 1},
    {"HugeQuantityPassesTheCheck", "5", "40000", nullptr, EntryField::None, 5, 40000},
};

class EntryChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(EntryChecks, MessageFieldAndValues) {
  const CheckCase& c = GetParam();
  const EntryCheck check = CheckEntry(c.length, c.quantity);
  if (c.message == nullptr) {
    EXPECT_FALSE(check.refusal);
    EXPECT_EQ(check.length, c.lengthValue);
    EXPECT_EQ(check.quantity, c.quantityValue);
  } else {
    ASSERT_TRUE(check.refusal);
    EXPECT_STREQ(check.refusal.message, c.message);
    EXPECT_EQ(check.refusal.field, c.field);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryChecks, ::testing::ValuesIn(kCheckCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A table of 100 lengths, 100 down to 1, each 100 pieces but 50 with 32000.
PartTable Full() {
  PartTable t;
  for (int i = 1; i <= 100; ++i) t.insert(i, static_cast<int16_t>(i == 50 ? 32000 : 100));
  return t;
}

TEST(PartTable, RefusesWhatItCannotTake) {
  PartTable t;
  Add(t, 3000, 32000);
  struct Row {
    double length, quantity;
    int ignoredSlot;
    const char* message;
    EntryField field;
  } rows[] = {
      {0, 1, 0, kLengthNotPositive, EntryField::Length},
      {-2.5, 1, 0, kLengthNotPositive, EntryField::Length},
      {1e-46, 1, 0, kLengthNotPositive, EntryField::Length},  // 0 in single precision
      {2000, 32768, 0, kQtyTooLarge, EntryField::Quantity},
      {3000, 768, 0, kMergeTooLarge, EntryField::Quantity},
      // CHANGE of the line itself: its own quantity is not added.
      {3000, 32767, 1, nullptr, EntryField::None},
      {3000, 767, 0, nullptr, EntryField::None},
      {2000, 32767, 0, nullptr, EntryField::None},
  };
  for (const Row& r : rows) {
    const Refusal refusal = t.refusal(r.length, r.quantity, r.ignoredSlot);
    EXPECT_STREQ(refusal.message, r.message) << r.length << " x " << r.quantity;
    EXPECT_EQ(refusal.field, r.field) << r.length << " x " << r.quantity;
  }
  // What is refused is not placed, should it reach insert() all the same.
  EXPECT_EQ(t.insert(-1, 1).slot, 0);
  EXPECT_EQ(t.NextSlot, 2);
}

TEST(PartTable, HoldsAHundredLengths) {
  PartTable t = Full();
  EXPECT_EQ(t.NextSlot, 101);
  EXPECT_EQ(t.size(), 100);
  ExpectEndMark(t);
  EXPECT_STREQ(t.refusal(100.5, 1).message, kTableFull);
  EXPECT_EQ(t.refusal(100.5, 1).field, EntryField::Length);
  EXPECT_EQ(t.insert(100.5, 1).slot, 0);
  // A merge needs no room; a CHANGE frees its own slot first.
  EXPECT_FALSE(t.refusal(7, 1));
  EXPECT_FALSE(t.refusal(100.5, 1, 3));
  EXPECT_STREQ(t.refusal(50, 768).message, kMergeTooLarge);
  EXPECT_EQ(t.NextSlot, 101);
  ExpectEndMark(t);
}

TEST(PartTable, RemoveMovesTheSlotsAndTheEndMarkUp) {
  PartTable t;
  Add(t, 8, 1);
  Add(t, 5, 2);
  Add(t, 3, 3);
  t.remove(2);
  EXPECT_EQ(Slots(t), (std::vector<std::pair<float, int>>{{8, 1}, {3, 3}}));
  EXPECT_EQ(t.lineText(2), " 3  3");
  ExpectEndMark(t);
  t.remove(1);
  t.remove(1);
  EXPECT_EQ(t.NextSlot, 1);
  EXPECT_EQ(t.PartLen[1], 0.0f);
  ExpectEndMark(t);
  t.remove(1);  // nothing there: nothing happens
  EXPECT_EQ(t.NextSlot, 1);

  PartTable full = Full();
  full.remove(1);
  EXPECT_EQ(full.NextSlot, 100);
  EXPECT_EQ(full.PartLen[1], 99.0f);
  ExpectEndMark(full);
}

TEST(PartTable, ClearEmptiesEveryLengthSlot) {
  PartTable t = Full();
  t.PartQty[0] = 100;  // as the optimiser leaves it
  t.clear();
  EXPECT_EQ(t.NextSlot, 1);
  ExpectEndMark(t);
  // The quantities are left as they were; none of them is read again.
  EXPECT_EQ(t.PartQty[1], 100);
  Add(t, 2, 1);
  EXPECT_EQ(Slots(t), (std::vector<std::pair<float, int>>{{2, 1}}));
}

// ADD of texts, as pasted rows use it: the first refusal, with nothing changed, or where
// the entry went.
TEST(PartTable, AddTakesTextsAndStopsAtTheFirstRefusal) {
  PartTable t;
  EXPECT_EQ(t.add("2500", "4").placed.slot, 1);
  const PartTable::Added merged = t.add(" 2500.0 ", "2");
  EXPECT_FALSE(merged.refusal);
  EXPECT_TRUE(merged.placed.merged);
  EXPECT_EQ(t.lineText(1), " 2500  6");

  const std::pair<const char*, const char*> refused[] = {
      {"x", "1"}, {"1200", "1.5"}, {"-1200", "1"}, {"2500", "32762"}, {"1200", "99999"}};
  const char* messages[] = {kLengthNotDecimal, kQtyNotInteger, kLengthNotPositive,
                            kMergeTooLarge, kQtyTooLarge};
  for (size_t i = 0; i < std::size(refused); ++i) {
    const PartTable::Added a = t.add(refused[i].first, refused[i].second);
    EXPECT_STREQ(a.refusal.message, messages[i]) << refused[i].first;
    EXPECT_EQ(a.placed.slot, 0);
  }
  EXPECT_EQ(Slots(t), (std::vector<std::pair<float, int>>{{2500, 6}}));
}

}  // namespace
}  // namespace kestor
