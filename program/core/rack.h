// The stock on hand (the rack): bar lengths with the number of pieces of each, kept
// sorted by descending length with no length twice, and the shortest leftover worth
// keeping (MIN OFFCUT). Entries are checked by the same numeric test and refused with
// the same messages as the part list; the table holds up to 100 lengths, each with 1 to
// 32767 pieces.
//
// The rack lives in the working directory in the rack file "stock.txt" (format below,
// RackText), which every change replaces whole: the new text goes into "stock.txt.tmp",
// the file that stood before is copied to "stock.bak", and the new one is renamed over
// "stock.txt", so the file is never half written and the previous one stays as a backup.
#pragma once

#include "parttable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

struct RackPiece {
  float length = 0;        // the stored length, single precision
  double entered = 0;      // the length as entered, which the list line shows
  int16_t count = 0;       // pieces on hand, 1 to 32767
  bool operator==(const RackPiece& other) const {
    return length == other.length && count == other.count;
  }
};

class Rack {
 public:
  static constexpr int kCapacity = PartTable::kCapacity;
  static constexpr int kMaxCount = PartTable::kMaxQuantity;

  // The lengths, longest first (line 0 is the longest).
  std::vector<RackPiece> pieces() const;
  int size() const { return table_.size(); }
  bool empty() const { return table_.size() == 0; }

  // Shortest leftover worth keeping; 0 keeps none.
  float minOffcut() const { return minOffcut_; }
  // The text MIN OFFCUT shows: empty when none was given.
  const std::string& minOffcutText() const { return minOffcutText_; }

  // The line a length takes: the first line whose length is not above it.
  int find(float length) const { return table_.find(length) - 1; }

  // Why the rack cannot take count pieces of length (a message of messages.h), or
  // nullptr when it can: the part table's own refusals. The line ignoredLine (-1 for
  // none) counts as removed already, as CHANGE removes it first.
  const char* refusal(double length, double count, int ignoredLine = -1) const {
    return table_.refusal(length, count, ignoredLine + 1).message;
  }

  // Merges or inserts a length the rack can take (refusal() gave nullptr); returns its
  // line.
  int insert(double length, int16_t count) { return table_.insert(length, count).slot - 1; }
  void remove(int line) {
    if (line >= 0 && line < size()) table_.remove(line + 1);
  }
  void clear() { table_.clear(); }

  // Sets MIN OFFCUT from the text of its field; false (nothing changed) unless the text
  // is empty or a number of at least 0.
  bool setMinOffcut(std::string_view text);

  bool operator==(const Rack& other) const {
    return pieces() == other.pieces() && minOffcut_ == other.minOffcut_;
  }

 private:
  // The lengths and counts are a part table: the same sorting, merging, limits and
  // refusals as the part list.
  PartTable table_;
  float minOffcut_ = 0;
  std::string minOffcutText_;
};

// The checks of an entry in the length and quantity fields, as for the part list: the
// message (messages.h) and which field gets the focus, or no message when the entry is
// fine; then length and count hold its values (count already a whole number).
struct RackEntry {
  const char* message = nullptr;
  bool focusCount = false;
  double length = 0;
  double count = 0;
};
RackEntry CheckRackEntry(std::string_view lengthText, std::string_view countText);

// The text of the rack file: a comment line, "MIN OFFCUT" with its value (nothing after
// it when none is kept), then one line per length, "<length> <count>", longest first,
// numbers in their shortest form; lines end with CR LF.
//
// Reading is lenient so that the file can be written by hand: lines end with LF or
// CR LF, blanks and tabs separate the fields and may surround them, empty lines and lines
// starting with '#' are skipped, the MIN OFFCUT line may stand anywhere (at most once) or
// be missing, and the lengths may come in any order (equal ones are merged). Anything
// else (a field that is not a number, a length not above 0, a count that is not a whole
// number from 1 to 32767 or whose sum for one length exceeds it, more than 100 lengths,
// a stray field) makes the whole file damaged: nullopt.
std::string RackText(const Rack& rack);
std::optional<Rack> ParseRackText(std::string_view text);

inline constexpr char kRackFileName[] = "stock.txt";
inline constexpr char kRackTempName[] = "stock.txt.tmp";
inline constexpr char kRackBackupName[] = "stock.bak";
// What the last TAKE FROM STOCK changed, until UNDO TAKE takes it back (RackTake).
inline constexpr char kRackUndoName[] = "stock.undo";

// What reading the rack file at start-up found.
struct RackLoad {
  enum class Status {
    Loaded,     // the file was read; rack holds it
    Missing,    // no rack file yet: the rack starts empty
    KeptAside,  // damaged or unreadable: renamed to keptAs, the rack starts empty
    Stuck,      // damaged or unreadable, and it could not be renamed: the rack starts
                // empty and must not be written, so the file is never overwritten
  };
  Status status = Status::Missing;
  Rack rack;
  std::string keptAs;  // the file name it was kept under (KeptAside)
};

// Reads dir/stock.txt. A damaged or unreadable file is renamed to the first free name
// "stock-damaged-N.txt" (N = 1, 2, ...), never over another file.
RackLoad LoadRackFile(const std::string& dir);

// Writes the rack to dir/stock.txt as described above; false when any step failed, in
// which case dir/stock.txt is as it was.
bool SaveRackFile(const std::string& dir, const Rack& rack);

}  // namespace kestor

namespace kestor {

// What one take changed on the rack: per length, the pieces it took off and the offcuts
// it put on (a length in both counts only the difference). Undoing it puts the pieces
// back and takes the offcuts off the rack as it stands, so edits made since remain.
struct RackTake {
  std::vector<RackPiece> taken;  // longest first
  std::vector<RackPiece> added;  // longest first
};
RackTake TakeBetween(const Rack& before, const Rack& after);

// The text of the file "stock.undo": a comment line, then "TAKEN <length> <count>" and
// "ADDED <length> <count>" lines, numbers as in the rack file, CR LF. Anything else read
// back (or a length twice in one list) is no take: nullopt.
std::string RackTakeText(const RackTake& take);
std::optional<RackTake> ParseRackTakeText(std::string_view text);

// UNDO TAKE worked out on a rack as it stands now.
struct RackUndo {
  Rack rack;                      // the rack with the take undone
  bool room = true;               // false: the pieces put back do not fit the table
  std::vector<RackPiece> missing; // offcuts of the take no longer on the rack (the
                                  // pieces of each that are gone); rack leaves them out
};
RackUndo UndoTakeOn(const Rack& now, const RackTake& take);

// The rack of the program: what the rack file holds, kept equal to it. Every change is
// written to the file before it is taken; one that cannot be written leaves the rack as
// it was. The revision counts the changes, so that a plan can tell whether the rack it
// was made from still stands.
class RackStore {
 public:
  explicit RackStore(std::string dir) : dir_(std::move(dir)) {}

  // Reads the rack file (at start-up).
  RackLoad load();

  const Rack& rack() const { return rack_; }
  uint64_t revision() const { return revision_; }

  // Replaces the rack by changed and writes it; false (nothing changed) when the file
  // could not be written, or must not be (a damaged one that could not be kept aside).
  bool change(const Rack& changed);

  // A take: like change, and what it changed is kept for undoTake, in memory and in
  // "stock.undo" (read again by load, so an undo outlasts a restart). Changes made after
  // it do not end it: UNDO TAKE undoes the take alone.
  bool take(const Rack& after);
  bool canUndoTake() const { return lastTake_.has_value(); }
  // What undoTake would make of the rack now (canUndoTake() must hold).
  RackUndo previewUndoTake() const { return UndoTakeOn(rack_, *lastTake_); }
  // Puts back the pieces the last take cut and takes off the offcuts it added that are
  // still on the rack (previewUndoTake); false when there is no take, the pieces do not
  // fit the table, or the file could not be written.
  bool undoTake();

 private:
  std::string dir_;
  Rack rack_;
  uint64_t revision_ = 0;
  bool stuck_ = false;
  std::optional<RackTake> lastTake_;
};

}  // namespace kestor
