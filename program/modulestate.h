// The program's shared state: the part table and what the windows hand each other.
// It lives with the main window (Finput) for the whole run of the program; the other
// windows receive a reference to it.
#pragma once

#include "filemode.h"
#include "parttable.h"

#include <cstdint>

namespace kestor {

// The part table (PartLen, PartQty, NextSlot and its commands, parttable.h) is the first
// part of the state; the windows read its slots directly.
struct ModuleState : PartTable {
  // Number of bar lengths of the last completed CUT (the bar lines of its result).
  int16_t BarCount = 0;
  // What the file chooser's OK does; nothing until a command opens it.
  ::kestor::FileMode FileMode = ::kestor::FileMode::None;
};

}  // namespace kestor
