// The integer search over patterns: listing every valid pattern a plan within some waste
// could use, and a branch and bound (CBC) over a set of patterns for a demand.
//
// Why it is sound: the branch and bound works on patterns that are valid by
// place_pattern (generated ones, clipped ones, listed ones) and starts from a plan that
// covers the demand, so what it hands back is a plan of valid patterns that covers the
// demand (checked again before it replaces the plan). The listing keeps every pattern
// whose residue is at most the waste, so a search over all of them that runs to its end
// proves that no plan of that stock or less exists: in a plan of stock S over a demand
// whose pieces (with their cuts) take P, no bar leaves more than S - P, plus what the
// other bars' last pieces may take beyond their bar (waste_within).
#pragma once

#include "columns.h"
#include "least_stock.h"

#include <atomic>
#include <vector>

namespace kestor::ls {

// Adds to `out` every valid pattern for `demand` (no part more often than its demand)
// whose residue is at most `waste`, over every bar length. Returns false, with `out` in
// no defined state, when there are more than limits.enumerated_columns or the listing
// visits more than limits.listing_nodes nodes (where no pattern qualifies, as when the
// waste is below nothing, the nodes are what bounds it).
// Where `cancel` is given and set, the listing stops (returns false) within a few
// thousand nodes.
bool patterns_within(const Job& job, const std::vector<long>& demand, double waste,
                     const Limits& limits, ColumnSet& out,
                     const std::atomic<bool>* cancel = nullptr);

// The most residue a pattern of a plan for `demand` of at most `stock` can leave: what
// that stock leaves over the pieces, plus what the other bars can take below nothing (a
// last piece that fills its bar leaves minus the cut width).
double waste_within(const Job& job, const std::vector<long>& demand, double stock);

// The patterns of `columns` with no part more often than `demand` asks for (taking
// pieces out keeps a pattern valid), each once. Branch and bound on what rounding leaves
// finds plans at the target more often over these than over the patterns as generated,
// whose surplus pieces only blur which of them differ.
ColumnSet clipped_to(const ColumnSet& columns, const std::vector<long>& demand);

// How a branch and bound runs: at most `nodes` nodes, and at most limits.cbc_work over
// the number of patterns; without strong branching each node costs about half as much,
// which pays where the search looks for a plan at the target among many near ones rather
// than for a proof.
struct BranchAndBoundOptions {
  int nodes = 0;
  bool strong_branching = true;
  // Once set, the search stops at its next node (its plan is then not to be used).
  const std::atomic<bool>* cancel = nullptr;
};

// Over the whole demand, for a proof: limits.cbc_nodes with strong branching.
BranchAndBoundOptions whole_demand_search(const Limits& limits);
// Over what rounding leaves, for a plan at the target: limits.residual_cbc_nodes without.
BranchAndBoundOptions residual_search(const Limits& limits);

// The rows of the master LP: row_of[i] the row of part i (or -1), part_of_row the inverse.
struct Rows {
  const std::vector<int>& row_of;
  const std::vector<int>& part_of_row;
};

// Branch and bound over every pattern of `columns` for `demand`, starting from `plan`
// (which covers it), stopping once a plan reaches `target`. Replaces `plan` when it
// finds one with less stock. Returns true when the search ran to its end: no plan over
// these patterns has less stock than `plan` then.
bool branch_and_bound(const Job& job, const Rows& rows, ColumnSet& columns,
                      const std::vector<long>& demand, std::vector<Entry>& plan, double target,
                      const Limits& limits, const BranchAndBoundOptions& options);

}  // namespace kestor::ls
