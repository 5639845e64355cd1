/*
 * Checks the rack of stock lengths, from the object in memory out to its files on disk. Plain
 * tests drive Rack, its entry checks and its text form directly, while the RackFile tests load,
 * save and undo through real files in a scratch directory. The last group takes the difference of
 * two racks as a RackTake and reverses it on a rack that was edited in between. Where the contents
 * are spelled out, they go through Lines as pairs of length and count in table order, so a wrong
 * sort or an unmerged length fails just as a wrong number does.
 */
#include "messages.h"
#include "rack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kestor;
namespace fs = std::filesystem;

namespace {

// Keeps the order of pieces(). The lengths are floats, so an expected value with a fraction needs
// the f suffix or a value that single precision holds exactly.
std::vector<std::pair<float, int>> Lines(const Rack& rack) {
  std::vector<std::pair<float, int>> out;
  for (const auto& p : rack.pieces()) out.emplace_back(p.length, p.count);
  return out;
}

// A scratch directory of its own for each test, removed afterwards.
class RackFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestor-rack-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, and the pattern holds
    // the real name only after the call. A fatal failure here keeps the test body from running
    // without its directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps CR LF as it stands, so contents compare byte for byte. A file that cannot be
  // opened reads as "", which is why the tests ask fs::exists separately.
  std::string read(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void put(const char* name, const std::string& bytes) const {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are on file before the code under test opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string dir() const { return dir_.string(); }

  fs::path dir_;
};

}  // namespace

TEST(Rack, SortedDescendingAndMergedInSinglePrecision) {
  Rack rack;
  rack.insert(2400, 1);
  rack.insert(6000, 3);
  rack.insert(3000.5, 2);
  rack.insert(6000, 4);
  // Differs from 2400 only beyond single precision: the same length.
  rack.insert(2400.00001, 5);
  // 6000 has 3 + 4 = 7 pieces and 2400 has 1 + 5 = 6. Floats near 2400 lie about 0.00024 apart, so
  // 2400.00001 rounds to 2400 and merges.
  EXPECT_EQ(Lines(rack), (std::vector<std::pair<float, int>>{{6000, 7}, {3000.5f, 2}, {2400, 6}}));
  // The argument is a position in the sorted table, not a length: 1 is the 3000.5 line.
  rack.remove(1);
  EXPECT_EQ(Lines(rack), (std::vector<std::pair<float, int>>{{6000, 7}, {2400, 6}}));
  rack.clear();
  EXPECT_TRUE(rack.empty());
}

TEST(Rack, EntriesCheckedAsThePartList) {
  struct Case {
    const char* length;
    const char* count;
    const char* message;
    bool focusCount;
  };
  // A null message means the entry is accepted. With both fields wrong the length is reported
  // first, and the focus stays off the count.
  const Case cases[] = {
      {"6000", "3", nullptr, false},
      {"6000", "3.0", nullptr, false},
      {"", "", kLengthNotDecimal, false},   // the count is not looked at
      {"abc", "2.5", kLengthNotDecimal, false},
      {"1e39", "1", kLengthNotDecimal, false},  // beyond a stored length
      {"6000", "2.5", kQtyNotInteger, true},
      {"6000", "0", kQtyNotInteger, true},
      {"6000", "-3", kQtyNotInteger, true},
      {"6000", "", kQtyNotInteger, true},
  };
  for (const auto& c : cases) {
    const RackEntry e = CheckRackEntry(c.length, c.count);
    EXPECT_EQ(e.message, c.message) << c.length << " / " << c.count;
    // An accepted entry has no field to go back to, so focusCount is compared for refusals alone.
    if (c.message) {
      EXPECT_EQ(e.focusCount, c.focusCount) << c.length << " / " << c.count;
    }
  }
}

TEST(Rack, RefusesWhatTheTableCannotTake) {
  Rack rack;
  // 32000 puts the merge limit within reach: 768 more would make 32768, one beyond 32767, while
  // 767 fills it exactly. A count of 32768 is too large by itself and gets a message of its own.
  rack.insert(6000, 32000);
  EXPECT_EQ(rack.refusal(0, 1), kLengthNotPositive);
  EXPECT_EQ(rack.refusal(-5, 1), kLengthNotPositive);
  EXPECT_EQ(rack.refusal(100, 32768), kQtyTooLarge);
  EXPECT_EQ(rack.refusal(6000, 768), kMergeTooLarge);
  EXPECT_EQ(rack.refusal(6000, 767), nullptr);
  // CHANGE of the line itself: its own count does not add up.
  EXPECT_EQ(rack.refusal(6000, 32767, 0), nullptr);
  // Together with 6000 these lengths fill the table to its last line. 123456 equals none of them,
  // so it would need a line more.
  for (int i = 1; i < Rack::kCapacity; ++i) rack.insert(i, 1);
  EXPECT_EQ(rack.size(), Rack::kCapacity);
  EXPECT_EQ(rack.refusal(123456, 1), kTableFull);
  EXPECT_EQ(rack.refusal(6000, 1), nullptr);      // a merge still fits
  EXPECT_EQ(rack.refusal(123456, 1, 3), nullptr);  // CHANGE frees its line first
}

TEST(Rack, MinOffcut) {
  Rack rack;
  EXPECT_TRUE(rack.setMinOffcut("500"));
  EXPECT_EQ(rack.minOffcut(), 500.0f);
  EXPECT_EQ(rack.minOffcutText(), "500");
  // A refused entry leaves the earlier 500 in force. Blanks are no error: they clear the value,
  // which then counts as 0 and shows as an empty text.
  EXPECT_FALSE(rack.setMinOffcut("-1"));
  EXPECT_FALSE(rack.setMinOffcut("many"));
  EXPECT_EQ(rack.minOffcut(), 500.0f);
  EXPECT_TRUE(rack.setMinOffcut("  "));
  EXPECT_EQ(rack.minOffcut(), 0.0f);
  EXPECT_EQ(rack.minOffcutText(), "");
  EXPECT_TRUE(rack.setMinOffcut("0"));
  EXPECT_EQ(rack.minOffcut(), 0.0f);
}

TEST(RackText, WrittenAndReadBack) {
  Rack rack;
  rack.insert(6000, 3);
  rack.insert(1234.5, 1);
  rack.setMinOffcut("500");
  const std::string text = RackText(rack);
  EXPECT_EQ(text,
            "# KESTOR stock on hand: length and number of pieces\r\n"
            "MIN OFFCUT 500\r\n6000 3\r\n1234.5 1\r\n");
  const auto back = ParseRackText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rack);
  EXPECT_EQ(back->minOffcutText(), "500");
  Rack none;
  // A rack without a minimum still writes the MIN OFFCUT line, with no number after it, and that
  // bare keyword must be accepted on reading.
  EXPECT_EQ(RackText(none), "# KESTOR stock on hand: length and number of pieces\r\nMIN OFFCUT\r\n");
  EXPECT_EQ(ParseRackText(RackText(none)), none);
}

// Numbers that 7 digits do not tell apart are written so that they read back the same.
TEST(RackText, EveryNumberReadsBackExactly) {
  Rack rack;
  // Floats of this size are 32 apart, so 299234252 is stored as 299234240. Its 7 digits,
  // 2.992342e+08, would read back as 299234208, a different length. In the same way 16777217 is
  // stored as 16777216, which 7 digits would turn into 16777220.
  rack.insert(299234252.0, 1);
  rack.insert(16777217.0, 2);
  ASSERT_TRUE(rack.setMinOffcut("299234252"));
  const auto back = ParseRackText(RackText(rack));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rack);
  EXPECT_EQ(back->minOffcutText(), rack.minOffcutText());
}

TEST(RackText, HandWrittenFilesAreReadLeniently) {
  const auto rack = ParseRackText(
      "# my rack\n\n  2400\t2 \n6000 1\nMIN OFFCUT 300\n6000 2\r\n   # offcuts\n1200.25 7");
  ASSERT_TRUE(rack);
  // The two 6000 lines merge to 1 + 2 = 3 and the table is sorted, whatever the order in the text.
  // The last line counts although no line end follows it.
  EXPECT_EQ(Lines(*rack), (std::vector<std::pair<float, int>>{{6000, 3}, {2400, 2}, {1200.25f, 7}}));
  EXPECT_EQ(rack->minOffcut(), 300.0f);
  EXPECT_TRUE(ParseRackText(""));
}

TEST(RackText, DamagedTexts) {
  std::string hundredOne;
  // Each of these lines is well formed and has a length of its own, so the text is refused for
  // their number alone.
  for (int i = 1; i <= 101; ++i) hundredOne += std::to_string(i) + " 1\n";
  // One bad line refuses the whole text; no part of it is kept. The string with the zero byte
  // states its size of 9, since without it the string would end at that byte and be the valid text
  // "6000 3".
  const std::string cases[] = {
      "6000\n",                          // a length without its count
      "6000 3 4\n",                      // a stray field
      "6000 x\n",
      "6000 2.5\n",
      "0 3\n",
      "-6000 3\n",
      "6000 32768\n",
      "6000 30000\n6000 2768\n",          // merged beyond 32767
      "MIN OFFCUT -5\n",
      "MIN OFFCUT 5\nMIN OFFCUT 6\n",
      "MIN OFFCUT 5 6\n",
      std::string("6000 3\n\0\n", 9),
      "6000 3\r\r\n",
      hundredOne,
  };
  for (const auto& text : cases) EXPECT_FALSE(ParseRackText(text)) << text;
}

TEST_F(RackFile, MissingFileGivesAnEmptyRack) {
  const RackLoad load = LoadRackFile(dir());
  EXPECT_EQ(load.status, RackLoad::Status::Missing);
  EXPECT_TRUE(load.rack.empty());
}

TEST_F(RackFile, SavedWholeWithThePreviousOneAsBackup) {
  Rack rack;
  rack.insert(6000, 3);
  ASSERT_TRUE(SaveRackFile(dir(), rack));
  const std::string first = read(kRackFileName);
  EXPECT_EQ(first, RackText(rack));
  EXPECT_FALSE(fs::exists(dir_ / kRackBackupName));  // nothing stood before

  rack.insert(2400, 1);
  ASSERT_TRUE(SaveRackFile(dir(), rack));
  EXPECT_EQ(read(kRackFileName), RackText(rack));
  // The backup must hold the bytes of the first save, which is why they were read before the
  // second one.
  EXPECT_EQ(read(kRackBackupName), first);
  EXPECT_FALSE(fs::exists(dir_ / kRackTempName));

  const RackLoad load = LoadRackFile(dir());
  EXPECT_EQ(load.status, RackLoad::Status::Loaded);
  EXPECT_EQ(load.rack, rack);
}

// Directories serve as obstacles because opening one for writing fails for any user, while file
// permissions would not stop root.
TEST_F(RackFile, AWriteThatFailsLeavesTheFileAsItWas) {
  Rack rack;
  rack.insert(6000, 3);
  ASSERT_TRUE(SaveRackFile(dir(), rack));
  const std::string before = read(kRackFileName);
  // The temporary file cannot be made (a directory stands in its place).
  fs::create_directory(dir_ / kRackTempName);
  // The rack now differs from the saved one; otherwise a file overwritten by mistake would look
  // the same as one left alone.
  rack.insert(1000, 2);
  EXPECT_FALSE(SaveRackFile(dir(), rack));
  EXPECT_EQ(read(kRackFileName), before);
  EXPECT_FALSE(fs::exists(dir_ / kRackBackupName));
  fs::remove(dir_ / kRackTempName);

  // The backup cannot be replaced: the rack file stays as it was too.
  fs::create_directory(dir_ / (std::string(kRackBackupName) + ".tmp"));
  EXPECT_FALSE(SaveRackFile(dir(), rack));
  EXPECT_EQ(read(kRackFileName), before);
  EXPECT_FALSE(fs::exists(dir_ / kRackTempName));

  // A directory that does not exist.
  EXPECT_FALSE(SaveRackFile((dir_ / "gone").string(), rack));
}

TEST_F(RackFile, DamagedFileIsKeptAsideNeverOverwritten) {
  put(kRackFileName, "6000 three\n");
  // Number 1 is already in use, so the damaged file must get the next number and leave the older
  // one untouched.
  put("stock-damaged-1.txt", "an older damaged file\n");
  const RackLoad load = LoadRackFile(dir());
  EXPECT_EQ(load.status, RackLoad::Status::KeptAside);
  EXPECT_EQ(load.keptAs, "stock-damaged-2.txt");
  EXPECT_TRUE(load.rack.empty());
  EXPECT_FALSE(fs::exists(dir_ / kRackFileName));
  EXPECT_EQ(read("stock-damaged-1.txt"), "an older damaged file\n");
  EXPECT_EQ(read("stock-damaged-2.txt"), "6000 three\n");
}

TEST_F(RackFile, UnreadableFileIsKeptAside) {
  // Not a regular file: no rack can be read from it.
  fs::create_directory(dir_ / kRackFileName);
  const RackLoad load = LoadRackFile(dir());
  EXPECT_EQ(load.status, RackLoad::Status::KeptAside);
  EXPECT_EQ(load.keptAs, "stock-damaged-1.txt");
  EXPECT_TRUE(fs::is_directory(dir_ / "stock-damaged-1.txt"));
}

TEST_F(RackFile, UndoTakeOutlastsARestart) {
  Rack before;
  before.insert(6000, 3);
  {
    // The inner block ends this store's life before the next is made, so the second store can know
    // of the take only through the directory. A plain change offers nothing to undo; a take does.
    RackStore store(dir());
    store.load();
    ASSERT_TRUE(store.change(before));
    EXPECT_FALSE(store.canUndoTake());
    Rack after;
    after.insert(2000, 1);
    ASSERT_TRUE(store.take(after));
    EXPECT_TRUE(store.canUndoTake());
  }
  RackStore again(dir());
  again.load();
  ASSERT_TRUE(again.canUndoTake());
  ASSERT_TRUE(again.undoTake());
  EXPECT_EQ(again.rack(), before);
  // The undo is spent once used: its file is gone, so a third store finds the restored rack and no
  // take to reverse.
  EXPECT_FALSE(fs::exists(dir_ / kRackUndoName));
  RackStore third(dir());
  third.load();
  EXPECT_FALSE(third.canUndoTake());
  EXPECT_EQ(third.rack(), before);
}

namespace {

Rack RackOf(std::initializer_list<std::pair<double, int>> pieces) {
  Rack rack;
  // Pieces go through insert, so they are sorted and merged like typed ones. Counts must fit
  // int16_t, as the cast does not check them.
  for (const auto& [length, count] : pieces) rack.insert(length, static_cast<int16_t>(count));
  return rack;
}

}  // namespace

// A take of 2 x 6000 from ten that adds an offcut of 1000 twice, undone after the edits
// of each row: the take alone goes; what was edited since stays.
TEST(RackTake, UndoneAloneOverLaterEdits) {
  const Rack before = RackOf({{6000, 10}});
  const Rack after = RackOf({{6000, 8}, {1000, 2}});
  const RackTake take = TakeBetween(before, after);
  struct Case {
    const char* what;
    Rack now;
    std::vector<std::pair<float, int>> undone;
    std::vector<std::pair<float, int>> missing;
  };
  // Undoing adds 2 to whatever 6000 has now and removes up to 2 of 1000. With 5 offcuts of 1000, 5
  // - 2 = 3 stay. With one, that one goes and the other is reported as missing, which does not
  // stop the undo. A deleted 6000 line comes back with the 2 pieces.
  const Case cases[] = {
      {"nothing since", after, {{6000, 10}}, {}},
      {"a length added", RackOf({{6000, 8}, {1000, 2}, {777, 1}}), {{6000, 10}, {777, 1}}, {}},
      {"more of an offcut's length", RackOf({{6000, 8}, {1000, 5}}), {{6000, 10}, {1000, 3}}, {}},
      {"the taken length changed", RackOf({{6000, 3}, {1000, 2}}), {{6000, 5}}, {}},
      {"the taken length deleted", RackOf({{1000, 2}}), {{6000, 2}}, {}},
      {"one offcut deleted", RackOf({{6000, 8}, {1000, 1}}), {{6000, 10}}, {{1000, 1}}},
      {"the offcuts deleted", RackOf({{6000, 8}, {777, 1}}), {{6000, 10}, {777, 1}}, {{1000, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RackUndo undo = UndoTakeOn(c.now, take);
    EXPECT_TRUE(undo.room);
    EXPECT_EQ(Lines(undo.rack), c.undone);
    std::vector<std::pair<float, int>> missing;
    for (const RackPiece& p : undo.missing) missing.emplace_back(p.length, p.count);
    EXPECT_EQ(missing, c.missing);
  }
}

TEST(RackTake, PiecesPutBackMustFitTheTable) {
  const RackTake take = TakeBetween(RackOf({{6000, 10}}), RackOf({{6000, 8}, {1000, 2}}));
  // Nearly every piece a length can hold, added since: two more do not fit.
  EXPECT_FALSE(UndoTakeOn(RackOf({{6000, 32767}, {1000, 2}}), take).room);
  // A full table without 6000 (and the offcuts gone): the length put back has no line.
  Rack full;
  for (int i = 0; i < Rack::kCapacity; ++i) full.insert(2000 + i, 1);
  EXPECT_FALSE(UndoTakeOn(full, take).room);
}

TEST(RackTake, TextReadsBackAndRefusesDamage) {
  // 2400 has the same count on both sides, so it is no part of the take and must not appear in the
  // text.
  Rack before = RackOf({{6000.5, 3}, {2400, 1}});
  Rack after = RackOf({{2400, 1}, {1000.25, 2}, {300, 4}});
  const RackTake take = TakeBetween(before, after);
  const std::string text = RackTakeText(take);
  EXPECT_EQ(text,
            "# KESTOR the last take from stock: pieces it took, offcuts it added\r\n"
            "TAKEN 6000.5 3\r\nADDED 1000.25 2\r\nADDED 300 4\r\n");
  const auto back = ParseRackTakeText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->taken, take.taken);
  EXPECT_EQ(back->added, take.added);
  // Unlike in the rack text, a length given twice under one keyword is damage here and is not
  // merged. The last entry is a sound rack text, which must not pass for a take.
  for (const char* damaged : {"TAKEN 6000\r\n", "TAKEN 6000 0\r\n", "GIVEN 6000 1\r\n",
                              "ADDED 1000 1\nADDED 1000 1\n", "MIN OFFCUT 500\n6000 3\n"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(ParseRackTakeText(damaged));
  }
}
