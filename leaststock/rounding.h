// From the LP to whole bars: what is left after rounding the LP down is covered by a
// greedy repair or by a dive on the LP of what is left, and a finished plan gives back
// the pieces it cuts beyond a part's quantity.
//
// Why the plans are sound: every pattern either stage adds comes from the pricing or the
// repair's search, which only hand back patterns that pass place_pattern; both stop only
// when every part is covered at least its quantity. finish takes pieces out of patterns,
// which keeps a pattern valid (fewer pieces never need more room), and checks every
// pattern again before it is kept.
#pragma once

#include "columns.h"
#include "least_stock.h"
#include "master.h"

#include <vector>

namespace kestor::ls {

// Adds patterns to `plan` for the demand in `left` (quantities not yet cut) until none
// is left, one pattern at a time: the fullest bar (most length of pieces per bar length)
// over the bar lengths, cut as often as the demand left allows; past
// limits.repair_patterns patterns, or where no search finds one, the rest part by part
// on the longest bar.
void repair(const Job& job, std::vector<long>& left, std::vector<Entry>& plan,
            const Limits& limits);

// Diving on the LP of the demand `left`: takes every pattern the LP cuts at least once as
// often as it does (rounded down), or, when it cuts none whole, one bar of a pattern it
// cuts in part: of the few it cuts most (limits.dive_candidates), the first after which
// the LP of what is left, with new patterns, still allows a plan at the rounded bound
// `goal` (with `base` the stock already taken outside `left`). Then the same for the
// demand left, until nothing is, or until its LP solves have taken more than
// limits.dive_iterations simplex iterations (the plan then covers part of `left`). The
// master's demand must be `left`, its LP solved.
std::vector<Entry> dive(const Job& job, Master& master, std::vector<long> left, double base,
                        double goal, const Limits& limits);

// Takes the pieces cut beyond a part's quantity out of the plan (whole copies of a
// pattern where they suffice, else one copy loses the rest), drops empty patterns,
// merges equal ones and puts them in a fixed order: longest bar first, then most bars,
// then most long pieces. Empty when a pattern does not pass the fit test.
Plan finish(const Job& job, std::vector<Entry> entries);

}  // namespace kestor::ls
