// The integer search (integer_search.h): the listing of patterns within a waste, and the
// branch and bound with CBC over a set of patterns.
#include "integer_search.h"

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestor::ls {

namespace {

// Stops the branch and bound as soon as a plan reaches the rounded bound: nothing can
// beat it; or, where it was given a flag, once that is set.
class StopAtBound : public CbcEventHandler {
 public:
  StopAtBound(double bound, const std::atomic<bool>* cancel) : bound_(bound), cancel_(cancel) {}
  CbcAction event(CbcEvent which) override {
    if ((which == solution || which == heuristicSolution) &&
        model_->getObjValue() <= bound_) {
      return stop;
    }
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return stop;
    return noAction;
  }
  CbcEventHandler* clone() const override { return new StopAtBound(*this); }

 private:
  double bound_;
  const std::atomic<bool>* cancel_;
};

}  // namespace

bool patterns_within(const Job& job, const std::vector<long>& demand, double waste,
                     const Limits& limits, ColumnSet& out, const std::atomic<bool>* cancel) {
  const int n = static_cast<int>(job.len.size());
  std::vector<int> part;
  for (int i = 0; i < n; ++i) {
    if (demand[i] > 0) part.push_back(i);
  }
  const size_t parts = part.size();
  int found = 0;
  long nodes_left = limits.listing_nodes;
  for (int b = 0; b < static_cast<int>(job.bar.size()); ++b) {
    const double bar = static_cast<double>(job.bar[b]);
    const double room = bar + static_cast<double>(job.cut) + opt::TOLERANCE;
    // The most length the parts from a position on can take, each as often as fits.
    std::vector<double> fill(parts + 1, 0.0);
    for (size_t q = parts; q-- > 0;) {
      const double w = opt::piece_width(job.len[part[q]], job.cut);
      const double most = std::min(static_cast<double>(demand[part[q]]), std::floor(room / w));
      fill[q] = std::min(room, fill[q + 1] + most * w);
    }
    // What is left is followed in double, within far less than this slack of what truly
    // remains; each pattern listed is checked exactly.
    const double slack = 1e-6 * bar + opt::TOLERANCE;
    std::vector<int> count(n, 0);
    bool over = false;
    auto visit = [&](auto& self, size_t pos, double left, bool any) -> void {
      if (over) return;
      if (--nodes_left < 0 ||
          (cancel != nullptr && nodes_left % 4096 == 0 && cancel->load(std::memory_order_relaxed))) {
        over = true;
        return;
      }
      if (left - fill[pos] > waste + slack) return;
      if (pos == parts) {
        float residue = 0.0f;
        if (any && left <= waste + slack && place_pattern(job, b, count, residue) &&
            static_cast<double>(residue) <= waste + slack) {
          bool added = false;
          out.add(b, count, added);
          if (added && ++found > limits.enumerated_columns) over = true;
        }
        return;
      }
      const int i = part[pos];
      const double piece = opt::piece_width(job.len[i], job.cut);
      // The pieces that fit (the last needs no cut after it), within a rounding.
      const double fit = left + opt::TOLERANCE + slack - static_cast<double>(job.len[i]);
      const long top = fit > 0.0 ? whole_count_within(fit / piece + 1.0, demand[i]) : 0;
      for (long c = top; c >= 0 && !over; --c) {
        count[i] = static_cast<int>(c);
        self(self, pos + 1, left - static_cast<double>(c) * piece, any || c > 0);
      }
      count[i] = 0;
    };
    visit(visit, 0, bar, false);
    if (over) return false;
  }
  return true;
}

double waste_within(const Job& job, const std::vector<long>& demand, double stock) {
  double pieces = 0.0;
  for (size_t i = 0; i < job.len.size(); ++i) {
    pieces += static_cast<double>(demand[i]) *
              (static_cast<double>(job.len[i]) + static_cast<double>(job.cut));
  }
  const double bars = std::ceil(stock / static_cast<double>(job.bar.front()));
  return stock - pieces + bars * (std::max(0.0, static_cast<double>(job.cut)) + 0.001);
}

ColumnSet clipped_to(const ColumnSet& columns, const std::vector<long>& demand) {
  ColumnSet clipped;
  for (const Column& c : columns.columns()) {
    std::vector<int> count = c.count;
    bool any = false;
    for (size_t i = 0; i < count.size(); ++i) {
      count[i] = static_cast<int>(std::min<long>(count[i], demand[i]));
      any = any || count[i] > 0;
    }
    bool added = false;
    if (any) clipped.add(c.bar, count, added);
  }
  return clipped;
}

BranchAndBoundOptions whole_demand_search(const Limits& limits) {
  return BranchAndBoundOptions{limits.cbc_nodes, true};
}

BranchAndBoundOptions residual_search(const Limits& limits) {
  return BranchAndBoundOptions{limits.residual_cbc_nodes, false};
}

bool branch_and_bound(const Job& job, const Rows& rows, ColumnSet& columns,
                      const std::vector<long>& demand, std::vector<Entry>& plan, double target,
                      const Limits& limits, const BranchAndBoundOptions& options) {
  const int n = static_cast<int>(job.len.size());
  const int m = static_cast<int>(rows.part_of_row.size());
  for (const Entry& e : plan) {
    bool added = false;
    columns.add(e.bar, e.count, added);
  }
  const std::vector<Column>& cols = columns.columns();
  const int ncols = static_cast<int>(cols.size());
  const double plan_stock_now = entries_stock(job, plan);
  const double unit = stock_unit(job);

  // The matrix in one piece, column by column: appending the columns one at a time
  // copies the whole matrix each time, which over thousands of patterns costs more
  // than many nodes of the search.
  std::vector<CoinBigIndex> col_start(ncols + 1, 0);
  std::vector<int> col_length(ncols), col_rows;
  std::vector<double> elements;
  std::vector<double> lower(ncols, 0.0), upper(ncols), objective(ncols);
  for (int k = 0; k < ncols; ++k) {
    double most = 0.0;
    for (int i = 0; i < n; ++i) {
      if (cols[k].count[i] > 0 && rows.row_of[i] >= 0) {
        col_rows.push_back(rows.row_of[i]);
        elements.push_back(cols[k].count[i]);
        most = std::max(most, std::ceil(static_cast<double>(demand[i]) / cols[k].count[i]));
      }
    }
    col_start[k + 1] = static_cast<CoinBigIndex>(col_rows.size());
    col_length[k] = static_cast<int>(col_start[k + 1] - col_start[k]);
    upper[k] = most;
    objective[k] = static_cast<double>(job.bar[cols[k].bar]) / unit;
  }
  const CoinPackedMatrix matrix(true, m, ncols, static_cast<CoinBigIndex>(col_rows.size()),
                                elements.data(), col_rows.data(), col_start.data(),
                                col_length.data());
  std::vector<double> row_lower(m), row_upper(m, COIN_DBL_MAX);
  for (int r = 0; r < m; ++r) row_lower[r] = static_cast<double>(demand[rows.part_of_row[r]]);
  OsiClpSolverInterface solver;
  solver.messageHandler()->setLogLevel(0);
  solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), row_lower.data(),
                     row_upper.data());
  for (int k = 0; k < ncols; ++k) solver.setInteger(k);
  solver.getModelPtr()->setMaximumIterations(limits.lp_iterations);

  std::vector<double> start(ncols, 0.0);
  for (const Entry& e : plan) {
    bool added = false;
    start[columns.add(e.bar, e.count, added)] += static_cast<double>(e.times);
  }
  CbcModel model(solver);
  model.setLogLevel(0);
  model.messageHandler()->setLogLevel(0);
  model.setNumberThreads(0);
  // Each node solves an LP over every pattern: a search over many takes fewer nodes.
  model.setMaximumNodes(static_cast<int>(
      std::min<long>(options.nodes, limits.cbc_work / std::max(1, ncols))));
  if (!options.strong_branching) {
    model.setNumberStrong(0);
    model.setNumberBeforeTrust(0);
  }
  model.setBestSolution(start.data(), ncols, plan_stock_now / unit, false);
  model.setAllowableGap(1e-9 * plan_stock_now / unit);
  // Whole-number bar lengths: any better plan is better by their greatest common divisor
  // at least.
  bool whole = true;
  long divisor = 0;
  for (float b : job.bar) {
    whole = whole && std::floor(b) == b && b < 1e9f;
    if (whole) divisor = std::gcd(divisor, static_cast<long>(b));
  }
  if (whole && divisor > 0) model.setCutoffIncrement(static_cast<double>(divisor) * 0.999 / unit);
  StopAtBound stop((target + tolerance_of(target)) / unit, options.cancel);
  model.passInEventHandler(&stop);
  model.branchAndBound();
  const bool proven = model.isProvenOptimal();
  const double* solution = model.bestSolution();
  if (solution == nullptr) return false;
  std::vector<Entry> found;
  for (int k = 0; k < ncols; ++k) {
    const long t = whole_count_within(solution[k] + 0.5, MOST_TIMES);
    if (t > 0) found.push_back(Entry{cols[k].bar, cols[k].count, t});
  }
  // A solution that leaves a piece uncut (it cannot, but rounding is checked) is not used.
  if (anything(demand_left(demand, pieces_cut(job, found)))) return false;
  if (entries_stock(job, found) < plan_stock_now - tolerance_of(plan_stock_now)) {
    plan = std::move(found);
  }
  return proven;
}

}  // namespace kestor::ls
