// How long a search has run, as the main window shows it while it runs and after STOP.
#pragma once

#include <cstdint>
#include <string>

namespace kestor {

// Tenths of a second below a minute ("0.0 s", "12.3 s", "59.9 s"), whole seconds from a
// minute on ("1 min 00 s", "61 min 05 s"); always cut down, never rounded up, so the
// text never runs ahead of the clock. The point is the separator whatever the locale.
// A negative time counts as 0.
std::string ElapsedText(int64_t milliseconds);

}  // namespace kestor
