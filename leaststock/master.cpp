// The master LP and its column generation (master.h): CLP with warm starts, quick
// pricing rounds while they find columns, exact rounds that also give Farley's bound.
#include "master.h"

#include "knapsack.h"

#include <algorithm>

namespace kestor::ls {

Master::Master(const Job& job, const Limits& limits)
    : job_(job), limits_(limits), columns_(), pricing_left_(limits.pricing_nodes),
      unit_(stock_unit(job)) {
  const int n = static_cast<int>(job.len.size());
  row_of_.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    if (job.qty[i] > 0) {
      row_of_[i] = static_cast<int>(part_of_row_.size());
      part_of_row_.push_back(i);
    }
  }
  lp_.setLogLevel(0);
  lp_.messageHandler()->setLogLevel(0);
  lp_.setMaximumIterations(limits.lp_iterations);
  lp_.resize(rows(), 0);
  set_demand(job.qty);
  // Quick pricing only where the plan has few enough pieces: with many, the rounded
  // bound asks for the LP to a fine relative precision, which the weak columns of
  // quick rounds only delay, and plans came out worse.
  long pieces = 0;
  for (long q : job.qty) pieces += q;
  quick_ = limits.quick_nodes > 0 && pieces <= limits.quick_pieces;
  // Start: as many pieces of one part as fit, on each bar length.
  for (int i : part_of_row_) {
    for (int b = 0; b < static_cast<int>(job.bar.size()); ++b) {
      // As many pieces of the part as fit (one where it is no longer than the bar), so
      // every row has a column.
      std::vector<int> count(n, 0);
      count[i] = most_pieces_of(job, b, i, job.qty[i]);
      if (count[i] > 0) add(b, count);
    }
  }
}

PricingLimits Master::within_budget(PricingLimits limits) const {
  limits.nodes = std::max(1L, std::min(limits.nodes, pricing_left_));
  if (limits.grid_nodes > 0) limits.grid_nodes = std::min(limits.grid_nodes, limits.nodes);
  return limits;
}

void Master::set_demand(const std::vector<long>& demand) {
  if (demand != demand_) lp_changed_ = true;
  demand_ = demand;
  demand_changed_ = true;
  for (int r = 0; r < rows(); ++r) {
    lp_.setRowLower(r, static_cast<double>(demand[part_of_row_[r]]));
    lp_.setRowUpper(r, COIN_DBL_MAX);
  }
}

bool Master::add(int bar, const std::vector<int>& count) {
  bool added = false;
  columns_.add(bar, count, added);
  if (!added) return false;
  for (size_t i = 0; i < count.size(); ++i) {
    if (count[i] > 0 && row_of_[i] >= 0) {
      pending_.rows.push_back(row_of_[i]);
      pending_.elements.push_back(count[i]);
    }
  }
  pending_.starts.push_back(static_cast<CoinBigIndex>(pending_.rows.size()));
  pending_.cost.push_back(static_cast<double>(job_.bar[bar]) / unit_);
  lp_changed_ = true;
  return true;
}

void Master::take_pending() {
  const int number = static_cast<int>(pending_.cost.size());
  if (number == 0) return;
  const std::vector<double> lower(static_cast<size_t>(number), 0.0);
  const std::vector<double> upper(static_cast<size_t>(number), COIN_DBL_MAX);
  lp_.addColumns(number, lower.data(), upper.data(), pending_.cost.data(),
                 pending_.starts.data(), pending_.rows.data(), pending_.elements.data());
  pending_ = Pending{};
}

Generation Master::generate(Until until) {
  const int n = static_cast<int>(job_.len.size());
  const int bars = static_cast<int>(job_.bar.size());
  std::vector<double> dual(n, 0.0);
  Generation result;
  // Quick pricing rounds since the last exact one: quick rounds come first while they
  // find columns, up to limits_.quick_rounds in a row.
  int quick_rounds = 0;
  const PricingLimits quick_limits = pricing_limits(limits_, limits_.quick_nodes);
  // Jobs of many pieces price on fine duals, where the search on the widths often runs
  // out of nodes: on a grid the dynamic programming then comes sooner.
  const PricingLimits exact_limits =
      pricing_limits(limits_, limits_.knapsack_nodes, quick_ ? 0 : limits_.grid_nodes);
  for (;;) {
    solve();
    // The pricing work of the whole solve is spent: the columns at hand stand.
    if (pricing_left_ <= 0) break;
    const double z = lp_.objectiveValue() * unit_;
    const double* row_dual = lp_.dualRowSolution();
    for (int r = 0; r < rows(); ++r) dual[part_of_row_[r]] = std::max(0.0, row_dual[r] * unit_);
    // What the duals are worth on the demand. The bound is taken from it rather than from
    // the LP's objective: by weak duality it bounds every plan whatever state the simplex
    // stopped in, while the objective can lie above the LP's optimum where the costs span
    // more than the solver's tolerances resolve (a bar of 2 beside one of 1e38).
    double dual_value = 0.0;
    for (int i : part_of_row_) dual_value += dual[i] * static_cast<double>(demand_[i]);
    if (quick_ && quick_rounds < limits_.quick_rounds) {
      ++quick_rounds;
      int found = 0;
      for (int b = 0; b < bars; ++b) {
        const double length = static_cast<double>(job_.bar[b]);
        const BestPattern p = quick_pattern(job_, b, dual, demand_, length * (1.0 + 1e-9),
                                            within_budget(quick_limits));
        pricing_left_ -= p.nodes;
        if (p.value > length * (1.0 + 1e-9) && add(b, p.count)) ++found;
        for (const std::vector<int>& more : p.runners_up) {
          if (add(b, more)) ++found;
        }
      }
      // Until they find nothing (or the limits are near): an exact round then, which
      // also gives the bound.
      if (found > 0 && columns_.size() < limits_.max_columns) continue;
    }
    quick_rounds = 0;
    double theta = 1.0;
    bool exact = true;
    int added = 0;
    for (int b = 0; b < bars; ++b) {
      const double length = static_cast<double>(job_.bar[b]);
      const BestPattern p = best_pattern(job_, b, dual, demand_, length * (1.0 + 1e-9),
                                         within_budget(exact_limits));
      pricing_left_ -= p.nodes;
      exact = exact && p.exact;
      theta = std::max(theta, p.upper / length);
      if (p.value > length * (1.0 + 1e-9) && add(b, p.count)) ++added;
      for (const std::vector<int>& more : p.runners_up) {
        if (add(b, more)) ++added;
      }
    }
    // Farley's bound: the duals divided by theta are feasible for the full LP.
    result.bound = std::max(result.bound, std::min(z, dual_value) / theta);
    if (added == 0) {
      // Nothing new to add is the LP's optimum only where no pattern is worth more than its
      // bar at these duals: a simplex stopped short of its optimum (its iteration limit, or
      // costs it cannot resolve) can leave a column it already holds priced above its cost.
      result.optimal = exact && theta <= 1.0 + 1e-9;
      if (result.optimal) result.bound = std::max(result.bound, std::min(z, dual_value));
      break;
    }
    if (until == Until::rounded_bound_met &&
        round_up_to_stock(job_.bar, result.bound, limits_) >=
            round_up_to_stock(job_.bar, z, limits_)) {
      break;
    }
    if (columns_.size() >= limits_.max_columns) break;
  }
  solve();
  return result;
}

void Master::solve() {
  take_pending();
  // An LP solved to its optimum and not changed since (no new column, the same demand)
  // is solved already: a second simplex would only set up its work areas again, which
  // over thousands of columns costs more than the few iterations of a warm start.
  if (!lp_changed_ && lp_.isProvenOptimal()) {
    demand_changed_ = false;
    return;
  }
  lp_changed_ = false;
  if (demand_changed_) {
    lp_.dual();
  } else {
    lp_.primal();
  }
  iterations_ += lp_.numberIterations();
  demand_changed_ = false;
}

double Master::restricted_value() {
  solve();
  return lp_.isProvenOptimal() ? lp_.objectiveValue() * unit_ : COIN_DBL_MAX;
}

}  // namespace kestor::ls
