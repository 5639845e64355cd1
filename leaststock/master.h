// The master LP of the cutting-stock problem and the column generation over it.
//
// LP: minimise the total bar length sum_p L(bar of p) x_p subject to sum_p a_ip x_p >=
// demand_i, x >= 0, over the patterns p generated so far (one row per part with a
// positive quantity in the job). A pattern holds a_ip pieces of part i and is valid by
// place_pattern. New patterns come from the pricing problem (best_pattern, knapsack.h)
// on the duals, one per bar length and round, until none has a negative reduced cost or
// the rounded bound can no longer move.
//
// Why the bound is sound: the duals of the restricted LP, divided by the largest ratio
// theta of a pattern's dual value to its bar length that the pricing can prove (its
// upper bound, exact or not), are feasible for the LP over every valid pattern, so
// z / theta is a lower bound on that LP (Farley); when the pricing is exact and finds
// nothing, z itself is the optimum. The demand can be changed (the dive solves the LP
// of what is left); columns stay, and each is valid for any demand.
#pragma once

#include "columns.h"
#include "knapsack.h"
#include "least_stock.h"

#include <ClpSimplex.hpp>

#include <vector>

namespace kestor::ls {

// When the column generation stops.
enum class Until {
  rounded_bound_met,  // once the bound rounded up to stock meets the LP value rounded up
  lp_optimum,         // only when pricing finds nothing (or a limit is reached)
};

// What a column generation proved.
struct Generation {
  double bound = 0.0;    // a lower bound on the LP optimum over all valid patterns
  bool optimal = false;  // the optimum itself was proven (exact pricing found nothing)
};

class Master {
 public:
  // The LP for the job's demand, started with one column per part and bar length: as
  // many pieces of that part as fit.
  Master(const Job& job, const Limits& limits);

  int rows() const { return static_cast<int>(part_of_row_.size()); }
  const std::vector<int>& row_of() const { return row_of_; }       // row of each part, or -1
  const std::vector<int>& part_of_row() const { return part_of_row_; }
  ColumnSet& columns() { return columns_; }

  // The demand each row covers from now on (per part of the job).
  void set_demand(const std::vector<long>& demand);

  // Adds a column (pattern) when new; returns whether it was.
  bool add(int bar, const std::vector<int>& count);

  // Column generation for the demand set last, until `until`; leaves the LP solved.
  Generation generate(Until until);

  // The LP's values of the columns, in the order of columns(), at the last solve (which
  // came after the last column was added).
  const double* solution() const { return lp_.primalColumnSolution(); }

  // Re-solves the LP from the last basis: after new columns it stays primal feasible,
  // after a new demand dual feasible, and the simplex that starts from there is chosen
  // (the dual one after a new demand takes far fewer iterations in the dive).
  void solve();

  // The LP optimum over the patterns generated so far, for the demand set last (at least
  // the optimum over all patterns), or infinity when the solve did not prove it.
  double restricted_value();

  // Simplex iterations of every solve so far.
  long iterations() const { return iterations_; }

 private:
  const Job& job_;
  const Limits& limits_;
  ColumnSet columns_;
  ClpSimplex lp_;
  std::vector<int> row_of_;
  std::vector<int> part_of_row_;
  std::vector<long> demand_;
  bool quick_ = true;
  bool demand_changed_ = true;
  bool lp_changed_ = true;  // a column or the demand changed since the last solve
  long pricing_left_;  // nodes the pricing may still search in this solve
  long iterations_ = 0;
  double unit_;  // the LP counts stock in this unit (stock_unit)

  // Columns added since the last solve, taken into the LP in one step when it is solved
  // next: one at a time, CLP copies every array of its columns for each.
  struct Pending {
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> rows;
    std::vector<double> elements;
    std::vector<double> cost;
  };
  Pending pending_;
  void take_pending();

  // The pricing limits cut to what is left of the solve's pricing work.
  PricingLimits within_budget(PricingLimits limits) const;
};

}  // namespace kestor::ls
