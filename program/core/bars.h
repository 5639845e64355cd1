// The bar lengths and the cut width of a CUT: the four bar-length texts are collected
// into the five-slot bar table handed to the optimiser, and the run's checks decide
// whether the optimiser is called at all, and if not, which message is shown and which
// field receives the focus.
#pragma once

#include "messages.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestor {

struct CutCheck {
  // Where the focus goes after the message: nowhere, a bar-length field, the cut width.
  enum class Focus { None, Bar, CutWidth };

  // Bar lengths taken, in slots 0 to BarCount - 1 (ascending while all are positive);
  // every other slot, slot 4 always among them, holds 0.
  std::array<float, 5> BarLen{};
  // How many bar-length texts were taken before the run ended or passed its checks.
  int16_t BarCount = 0;
  // The cut width in single precision; meaningful only when ok.
  float cutWidth = 0;

  // True when every check passed and the optimiser is to be called.
  bool ok = false;
  // The message to show when not ok.
  std::string message;
  Focus focus = Focus::None;
  // The bar-length field (0 to 3) that gets the focus when focus is Bar.
  int barField = 0;
};

// Enters one bar length into the table holding count lengths: at the first slot that
// holds a length not smaller than it or a length that is not positive; the slots from
// there up to count move up by one. An equal length goes in front of the one already
// there. A non-positive length stops every later search at its own slot, so such a table
// is no longer ascending. count must be below 5.
void InsertBarLength(std::array<float, 5>& bars, int16_t count, float length);

// Runs the collection and the checks of a CUT in order: the four bar-length texts
// (a text that is empty or exactly "0" is skipped), at least one length taken, the
// longest part (longestPart, the first slot of the part table, 0 for an empty list) not
// longer than the bar in the last slot taken, then the cut-width text, a number not
// below 0. The first check that fails ends the run with its message and focus; what was
// collected until then stays in the result. A numeric text whose value does not fit
// single precision is refused like a text that is not numeric, so no infinite length or
// width reaches the optimiser.
CutCheck CheckCutInput(const std::array<std::string_view, 4>& barTexts, float longestPart,
                       std::string_view cutWidthText);

}  // namespace kestor
