/*
 * Builds the text by integer division alone, so each step truncates.
 */
#include "elapsed.h"

namespace kestor {

std::string ElapsedText(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  if (milliseconds < 60'000) {
    // 59,999 ms gives 599 tenths, hence "59.9 s" and not "60.0 s".
    const int64_t tenths = milliseconds / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  }
  const int64_t seconds = milliseconds / 1000;
  const int64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + " min " + (rest < 10 ? "0" : "") +
         std::to_string(rest) + " s";
}

}  // namespace kestor
