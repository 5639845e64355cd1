// The pricing problem of the column generation: the most valuable pattern on one bar,
// searched exactly under the fit test of place_pattern.
#pragma once

#include "least_stock.h"

#include <vector>

namespace kestor::ls {

// The work a pricing problem may do, all counts.
struct PricingLimits {
  long nodes = 0;         // nodes of the search
  long grid_nodes = 0;    // where the lengths lie on the binary grid of the dynamic
                          // programming, nodes before it takes over (0: `nodes`)
  long grid_steps = 200000;  // most grid steps of a bar for the sum tables and the
                             // dynamic programming
  long grid_cells = 20000000;  // most cells of the dynamic programming's table
};

// The pricing limits of the mode's limits, with `nodes` (and `grid_nodes`) for the search.
inline PricingLimits pricing_limits(const Limits& limits, long nodes, long grid_nodes = 0) {
  return PricingLimits{nodes, grid_nodes, limits.grid_steps, limits.grid_cells};
}

struct BestPattern {
  std::vector<int> count;  // pieces of each part; all 0 when nothing beat `floor`
  double value = 0.0;      // sum of value[i] * count[i]
  float residue = 0.0f;
  bool exact = true;       // the search ran to its end (no node limit reached)
  double upper = 0.0;      // no valid pattern is worth more than this
  long nodes = 0;          // the work it took: nodes searched (and a node per 64 cells of
                           // the dynamic programming)
  // Patterns the search held as its best before the last one, also worth more than
  // floor (valid, the most recent first): more columns for one round of pricing.
  std::vector<std::vector<int>> runners_up;
};

// The valid pattern on `bar` with the greatest sum of value[i] per piece of part i, at
// most bound[i] pieces of part i, counting only patterns worth more than `floor`.
// Parts with value 0 or bound 0 take no piece. Within `limits`.
BestPattern best_pattern(const Job& job, int bar, const std::vector<double>& value,
                         const std::vector<long>& bound, double floor,
                         const PricingLimits& limits);

// A quick look for patterns worth more than `floor`: the search by the sum of the widths
// with at most limits.nodes nodes, its best and earlier bests that pass the fit test
// (the best in count when it does, the others as runners-up). Proves nothing: exact is
// false and upper infinite.
BestPattern quick_pattern(const Job& job, int bar, const std::vector<double>& value,
                          const std::vector<long>& bound, double floor,
                          const PricingLimits& limits);

// The same, searched only by the fit test (best_pattern comes here when the best by the
// sum of the widths does not pass it).
BestPattern exact_best_pattern(const Job& job, int bar, const std::vector<double>& value,
                               const std::vector<long>& bound, double floor, long node_limit);

}  // namespace kestor::ls
