// From the LP to whole bars: what is left after rounding the LP down is covered by a
// greedy repair or by a dive on the LP of what is left; where that ends above the rounded
// bound, a dive on the whole demand that backtracks looks for a plan at it; a finished
// plan gives back the pieces it cuts beyond a part's quantity.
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
// `goal` (with `base` the stock already taken outside `left`); over more than
// limits.dive_work / limits.dive_iterations patterns, where that goal is out of reach
// already, the LP of what is left rounded up instead. Then the same for the demand left,
// until nothing is, or until its LP solves have taken more than limits.dive_iterations
// simplex iterations, or those iterations times the LP's patterns more than
// limits.dive_work (the plan then covers part of `left`). The master's demand must be
// `left`, its LP solved.
std::vector<Entry> dive(const Job& job, Master& master, std::vector<long> left, double base,
                        double goal, const Limits& limits);

// A plan of `demand` at the rounded bound `goal`, by a dive on the LP of the demand left
// that backtracks. At each node the LP of what is left is solved, with pricing where the
// patterns at hand do not already allow the goal, and the node is given up where the bars
// taken and the LP's bound, rounded up to stock, lie above the goal. Otherwise every
// pattern the LP cuts whole is taken as often; where it cuts none whole, one bar of each
// of the patterns it cuts most (up to limits.dive_candidates) is tried in turn, the c-th
// after the first spending c of the limits.backtrack_discrepancies of the path. At most
// limits.backtrack_nodes nodes, and simplex iterations times patterns of at most
// limits.backtrack_work. Returns whether it found a plan (then in `plan`, covering the
// demand); the master's demand is left at some node's.
bool dive_to_goal(const Job& job, Master& master, const std::vector<long>& demand, double goal,
                  const Limits& limits, std::vector<Entry>& plan);

// Takes the pieces cut beyond a part's quantity out of the plan (whole copies of a
// pattern where they suffice, else one copy loses the rest), drops empty patterns,
// merges equal ones and puts them in a fixed order: longest bar first, then most bars,
// then most long pieces. Empty when a pattern does not pass the fit test.
Plan finish(const Job& job, std::vector<Entry> entries);

}  // namespace kestor::ls
