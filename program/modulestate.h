// The program's shared state: the part table and what the windows hand each other.
// It lives with the main window (Finput) for the whole run of the program; the other
// windows receive a reference to it.
#pragma once

#include <QString>

#include <cstdint>

namespace kestor {

struct ModuleState {
  // Part lengths in slots 1 to NextSlot - 1, strictly descending; PartLen[NextSlot] and
  // every slot above it is 0 (the end mark); slot 0 stays 0.
  float PartLen[102] = {};
  // Quantities in the same slots; slot 0 receives n from the optimiser.
  int16_t PartQty[102] = {};
  // One more than the number of part lengths (1 to 101).
  int16_t NextSlot = 1;
  // Number of bar lengths of the last completed CUT (the bar lines of its result).
  int16_t BarCount = 0;
  // What the file chooser's OK does: "READINP", "ADDINP", "WRITEINP", "PROUT", "PDFOUT"
  // or "CSVOUT".
  QString FileMode;
};

}  // namespace kestor
