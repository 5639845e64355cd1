// The part table: part lengths, each with its quantity, kept sorted by descending length
// with no length twice, in the fixed slots the optimiser receives. It checks an entry,
// refuses what the table cannot take (with the message to show and the field to correct),
// merges an equal length into its slot or inserts a new one, deletes and clears, and
// builds the text of each list line. It knows nothing of widgets: the main window shows
// it and forwards its commands, and other lists of lengths with counts (pasted rows, the
// stock on hand) use the same checks, limits and messages.
//
// Slot layout, as the optimiser reads it: lengths in slots 1 to NextSlot - 1, strictly
// descending in single precision, each with a quantity of 1 to 32767; PartLen[NextSlot]
// and every slot above it hold 0, the end mark of the descending search; slot 0 of
// PartLen stays 0 and slot 0 of PartQty receives n from the optimiser. Quantities from
// NextSlot upward carry no meaning.
#pragma once

#include "table_limits.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestor {

// The field of an entry that a refusal sends the user back to.
enum class EntryField { None, Length, Quantity };

// Why an entry is not taken: a message of messages.h and the field to correct. An empty
// refusal (no message) means the entry is taken.
struct Refusal {
  const char* message = nullptr;
  EntryField field = EntryField::None;
  explicit operator bool() const { return message != nullptr; }
};

// The check of the two texts of an entry, before the table is looked at: the length must
// be a number a stored length can hold, the quantity a whole number above 0 (3.0 is 3).
// When it passes, length and quantity hold the values (quantity already whole, possibly
// beyond what the table takes).
struct EntryCheck {
  Refusal refusal;
  double length = 0;
  double quantity = 0;
};
EntryCheck CheckEntry(std::string_view lengthText, std::string_view quantityText);

struct PartTable {
  // Slots 0 to 101: up to MAX_PARTS lengths and the end mark after them.
  static constexpr int kSlots = opt::MAX_PARTS + 2;
  static constexpr int kCapacity = opt::MAX_PARTS;
  static constexpr int kMaxQuantity = opt::MAX_QUANTITY;

  float PartLen[kSlots] = {};
  int16_t PartQty[kSlots] = {};
  // One more than the number of lengths (1 to 101).
  int16_t NextSlot = 1;

  int size() const { return NextSlot - 1; }

  // The first slot whose length is not above L: L's own slot, or where it goes (at the
  // latest the end mark).
  int find(float L) const;

  // What the table cannot take: a length (rounded to single precision) not above 0, a
  // quantity above 32767, a merge whose sum would exceed it, a 101st length. The slot
  // ignoredSlot (0 for none) counts as removed already, as CHANGE removes its line first.
  Refusal refusal(double length, double quantity, int ignoredSlot = 0) const;

  // Where an entry went: its slot, and whether it merged into a length already there.
  // Slot 0 when nothing was placed (an entry that refusal() refuses).
  struct Placed {
    int slot = 0;
    bool merged = false;
  };
  // Merges the length, rounded to single precision, into its slot (the quantities are
  // added) or inserts it in order, moving the slots below it and the end mark down by
  // one. length is kept as entered for the line's text.
  Placed insert(double length, int16_t quantity);

  // ADD of two texts: the entry check, the quantity multiplied by multiplier (as when a
  // file is read with a multiplier), the table's refusal of that quantity, then insert().
  // The first refusal, or where the entry went and the quantity it took.
  struct Added {
    Refusal refusal;
    Placed placed;
    int16_t quantity = 0;
  };
  Added add(std::string_view lengthText, std::string_view quantityText, int16_t multiplier = 1);

  // Removes the length in slot (1 to size()); the slots below move up and the end mark
  // with them.
  void remove(int slot);

  // Empties the table: every length slot 0, NextSlot 1. The quantities stay as they were;
  // none of them is read again.
  void clear();

  // The length of a slot as it was last entered (the stored value rounds it to single
  // precision), and the list line of a slot: the display form of that length, a blank,
  // the display form of the quantity.
  double entered(int slot) const { return entered_[slot]; }
  std::string lineText(int slot) const;
  // The length a selected line stands for: as entered when that rounds to the stored
  // length, otherwise the stored one.
  double selectionLength(int slot) const;

 private:
  double entered_[kSlots] = {};
};

}  // namespace kestor
