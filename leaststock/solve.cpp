// Column generation on the cutting-stock LP, then the whole plan on the generated
// patterns: rounding down with a repair of what is left, improved by branch and bound.
//
// LP: minimise the total bar length sum_p L(bar of p) x_p subject to sum_p a_ip x_p >=
// quantity_i, x >= 0, over the patterns p generated so far. A pattern holds a_ip pieces
// of part i and is valid by place_pattern. New patterns come from the pricing problem
// (best_pattern) on the duals, one per bar length and round, until none has a negative
// reduced cost or the rounded bound can no longer move.
#include "knapsack.h"
#include "least_stock.h"

#include <ClpSimplex.hpp>
#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace kestor::ls {

namespace {

struct Column {
  int bar;
  std::vector<int> count;
};

// Counts of the pieces of each part in a plan of columns with times.
struct Entry {
  int bar;
  std::vector<int> count;
  long times;
};

class ColumnSet {
 public:
  explicit ColumnSet(const Job& job) : job_(job) {}

  // Index of the column, added when new.
  int add(int bar, const std::vector<int>& count, bool& added) {
    auto key = std::make_pair(bar, count);
    auto it = index_.find(key);
    added = it == index_.end();
    if (!added) return it->second;
    const int k = static_cast<int>(columns_.size());
    index_.emplace(std::move(key), k);
    columns_.push_back(Column{bar, count});
    return k;
  }
  const std::vector<Column>& columns() const { return columns_; }

 private:
  const Job& job_;
  std::map<std::pair<int, std::vector<int>>, int> index_;
  std::vector<Column> columns_;
};

// Stops the branch and bound as soon as a plan reaches the rounded bound: nothing can
// beat it.
class StopAtBound : public CbcEventHandler {
 public:
  StopAtBound(double bound) : bound_(bound) {}
  CbcAction event(CbcEvent which) override {
    if ((which == solution || which == heuristicSolution) &&
        model_->getObjValue() <= bound_) {
      return stop;
    }
    return noAction;
  }
  CbcEventHandler* clone() const override { return new StopAtBound(*this); }

 private:
  double bound_;
};

double tolerance_of(double stock) { return 1e-9 * std::max(1.0, std::fabs(stock)); }

// Most bars of a pattern any plan needs: enough to cover the quantity of one of its parts.
double most_times(const Job& job, const std::vector<int>& count) {
  double most = 0.0;
  for (size_t i = 0; i < count.size(); ++i) {
    if (count[i] > 0) {
      most = std::max(most, std::ceil(static_cast<double>(job.qty[i]) / count[i]));
    }
  }
  return most;
}

// Adds patterns for the demand left in `left` (quantities not yet cut), one pattern at a
// time, each the fullest bar (most length of pieces per bar length) over the bar
// lengths, cut as often as the demand left allows.
void repair(const Job& job, std::vector<long>& left, std::vector<Entry>& plan,
            const Limits& limits) {
  const int n = static_cast<int>(job.len.size());
  std::vector<double> width(n);
  for (int i = 0; i < n; ++i) {
    width[i] = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
  }
  for (;;) {
    bool any = false;
    for (long q : left) any = any || q > 0;
    if (!any) return;
    int best_bar = -1;
    double best_share = -1.0;
    std::vector<int> best_count;
    for (int b = 0; b < static_cast<int>(job.bar.size()); ++b) {
      const BestPattern p = best_pattern(job, b, width, left, 0.0, limits.knapsack_nodes);
      if (p.value <= 0.0) continue;
      const double share = p.value / static_cast<double>(job.bar[b]);
      if (share > best_share) {
        best_share = share;
        best_bar = b;
        best_count = p.count;
      }
    }
    if (best_bar < 0) return;  // cannot happen for a job whose parts all fit
    long times = -1;
    for (int i = 0; i < n; ++i) {
      if (best_count[i] > 0) {
        const long t = left[i] / best_count[i];
        times = times < 0 ? t : std::min(times, t);
      }
    }
    if (times < 1) times = 1;
    for (int i = 0; i < n; ++i) left[i] = std::max(0L, left[i] - times * best_count[i]);
    plan.push_back(Entry{best_bar, best_count, times});
  }
}

// Takes the pieces cut beyond a part's quantity out of the plan (whole copies of a
// pattern where they suffice, else one copy loses the rest), drops empty patterns,
// merges equal ones and puts them in a fixed order: longest bar first, then most
// bars, then most long pieces.
Plan finish(const Job& job, std::vector<Entry> entries) {
  const int n = static_cast<int>(job.len.size());
  for (int i = 0; i < n; ++i) {
    long surplus = -job.qty[i];
    for (const Entry& e : entries) surplus += e.times * e.count[i];
    for (size_t k = 0; k < entries.size() && surplus > 0; ++k) {
      const long a = entries[k].count[i];
      if (a == 0 || entries[k].times == 0) continue;
      if (a * entries[k].times <= surplus) {
        surplus -= a * entries[k].times;
        entries[k].count[i] = 0;
        continue;
      }
      const long whole = surplus / a;
      const long rest = surplus % a;
      if (whole > 0) {
        Entry stripped = entries[k];
        stripped.count[i] = 0;
        stripped.times = whole;
        entries[k].times -= whole;
        entries.push_back(stripped);
      }
      if (rest > 0) {
        Entry fewer = entries[k];
        fewer.count[i] = static_cast<int>(a - rest);
        fewer.times = 1;
        entries[k].times -= 1;
        entries.push_back(fewer);
      }
      surplus = 0;
    }
  }
  std::map<std::pair<int, std::vector<int>>, long> merged;
  for (const Entry& e : entries) {
    bool pieces = false;
    for (int c : e.count) pieces = pieces || c > 0;
    if (pieces && e.times > 0) merged[{e.bar, e.count}] += e.times;
  }
  Plan plan;
  for (const auto& [key, times] : merged) {
    Pattern p;
    p.bar = key.first;
    p.count = key.second;
    p.times = times;
    place_pattern(job, p.bar, p.count, p.residue);
    plan.push_back(std::move(p));
  }
  std::stable_sort(plan.begin(), plan.end(), [](const Pattern& a, const Pattern& b) {
    if (a.bar != b.bar) return a.bar > b.bar;
    if (a.times != b.times) return a.times > b.times;
    return a.count > b.count;
  });
  return plan;
}

double entries_stock(const Job& job, const std::vector<Entry>& entries) {
  double stock = 0.0;
  for (const Entry& e : entries) {
    stock += static_cast<double>(job.bar[e.bar]) * static_cast<double>(e.times);
  }
  return stock;
}

}  // namespace

Solution solve_least_stock(const Job& job, const Limits& limits) {
  Solution result;
  const int n = static_cast<int>(job.len.size());
  const int bars = static_cast<int>(job.bar.size());
  // Rows: the parts with a quantity to cut.
  std::vector<int> row_of(n, -1);
  std::vector<int> part_of_row;
  for (int i = 0; i < n; ++i) {
    if (job.qty[i] > 0) {
      row_of[i] = static_cast<int>(part_of_row.size());
      part_of_row.push_back(i);
    }
  }
  const int m = static_cast<int>(part_of_row.size());
  if (m == 0) return result;

  ClpSimplex lp;
  lp.setLogLevel(0);
  lp.messageHandler()->setLogLevel(0);
  lp.setMaximumIterations(limits.lp_iterations);
  lp.resize(m, 0);
  for (int r = 0; r < m; ++r) {
    lp.setRowLower(r, static_cast<double>(job.qty[part_of_row[r]]));
    lp.setRowUpper(r, COIN_DBL_MAX);
  }
  ColumnSet columns(job);
  auto add_column = [&](int bar, const std::vector<int>& count) {
    bool added = false;
    columns.add(bar, count, added);
    if (!added) return false;
    std::vector<int> rows;
    std::vector<double> elements;
    for (int i = 0; i < n; ++i) {
      if (count[i] > 0 && row_of[i] >= 0) {
        rows.push_back(row_of[i]);
        elements.push_back(count[i]);
      }
    }
    lp.addColumn(static_cast<int>(rows.size()), rows.data(), elements.data(), 0.0,
                 COIN_DBL_MAX, static_cast<double>(job.bar[bar]));
    return true;
  };

  // Start: as many pieces of one part as fit, on each bar length.
  for (int i : part_of_row) {
    for (int b = 0; b < bars; ++b) {
      std::vector<int> count(n, 0);
      float left = job.bar[b];
      const double piece = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
      while (count[i] < job.qty[i] &&
             static_cast<double>(job.len[i]) < static_cast<double>(left) + 0.001) {
        left = static_cast<float>(static_cast<double>(left) - piece);
        ++count[i];
      }
      if (count[i] > 0) add_column(b, count);
    }
  }

  std::vector<double> dual(n, 0.0);
  double bound = 0.0;
  bool optimal = false;
  for (;;) {
    lp.primal();
    const double z = lp.objectiveValue();
    const double* row_dual = lp.dualRowSolution();
    for (int r = 0; r < m; ++r) dual[part_of_row[r]] = std::max(0.0, row_dual[r]);
    double theta = 1.0;
    bool exact = true;
    int added = 0;
    for (int b = 0; b < bars; ++b) {
      const double length = static_cast<double>(job.bar[b]);
      const BestPattern p = best_pattern(job, b, dual, job.qty, length * (1.0 + 1e-9),
                                         limits.knapsack_nodes);
      exact = exact && p.exact;
      theta = std::max(theta, p.upper / length);
      if (p.value > length * (1.0 + 1e-9) && add_column(b, p.count)) ++added;
    }
    // Farley's bound: the duals divided by theta are feasible for the full LP.
    bound = std::max(bound, z / theta);
    if (added == 0) {
      optimal = exact;
      if (exact) bound = std::max(bound, z);
      break;
    }
    if (round_up_to_stock(job.bar, bound) >= round_up_to_stock(job.bar, z)) break;
    if (static_cast<int>(columns.columns().size()) >= limits.max_columns) break;
  }
  lp.primal();
  result.lp_bound = bound;
  result.rounded_bound = round_up_to_stock(job.bar, bound);
  result.lp_optimal = optimal;

  // Rounding down, with a repair of what it leaves uncut.
  const std::vector<Column>& cols = columns.columns();
  const double* x = lp.primalColumnSolution();
  std::vector<Entry> rounded;
  std::vector<long> left = job.qty;
  for (size_t k = 0; k < cols.size(); ++k) {
    const long t = static_cast<long>(std::floor(x[k] + 1e-7));
    if (t <= 0) continue;
    rounded.push_back(Entry{cols[k].bar, cols[k].count, t});
    for (int i = 0; i < n; ++i) left[i] -= t * cols[k].count[i];
  }
  for (long& q : left) q = std::max(0L, q);
  repair(job, left, rounded, limits);
  for (const Entry& e : rounded) add_column(e.bar, e.count);
  std::vector<Entry> best = rounded;
  double best_stock = entries_stock(job, best);

  // Branch and bound over every generated pattern, starting from that plan.
  if (best_stock > result.rounded_bound + tolerance_of(best_stock) && limits.cbc_nodes > 0) {
    const int ncols = static_cast<int>(cols.size());
    CoinPackedMatrix matrix(true, 0, 0);
    matrix.setDimensions(m, 0);
    std::vector<double> lower(ncols, 0.0), upper(ncols), objective(ncols);
    for (int k = 0; k < ncols; ++k) {
      std::vector<int> rows;
      std::vector<double> elements;
      for (int i = 0; i < n; ++i) {
        if (cols[k].count[i] > 0 && row_of[i] >= 0) {
          rows.push_back(row_of[i]);
          elements.push_back(cols[k].count[i]);
        }
      }
      matrix.appendCol(static_cast<int>(rows.size()), rows.data(), elements.data());
      upper[k] = most_times(job, cols[k].count);
      objective[k] = static_cast<double>(job.bar[cols[k].bar]);
    }
    std::vector<double> row_lower(m), row_upper(m, COIN_DBL_MAX);
    for (int r = 0; r < m; ++r) row_lower[r] = static_cast<double>(job.qty[part_of_row[r]]);
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), row_lower.data(),
                       row_upper.data());
    for (int k = 0; k < ncols; ++k) solver.setInteger(k);
    solver.getModelPtr()->setMaximumIterations(limits.lp_iterations);

    std::vector<double> start(ncols, 0.0);
    for (const Entry& e : best) {
      bool added = false;
      start[columns.add(e.bar, e.count, added)] += static_cast<double>(e.times);
    }
    CbcModel model(solver);
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    model.setNumberThreads(0);
    model.setMaximumNodes(limits.cbc_nodes);
    model.setBestSolution(start.data(), ncols, best_stock, false);
    model.setAllowableGap(1e-9 * best_stock);
    // Whole-number bar lengths: any better plan is better by their greatest common
    // divisor at least.
    bool whole = true;
    long divisor = 0;
    for (float b : job.bar) {
      whole = whole && std::floor(b) == b && b < 1e9f;
      if (whole) divisor = std::gcd(divisor, static_cast<long>(b));
    }
    if (whole && divisor > 0) model.setCutoffIncrement(static_cast<double>(divisor) * 0.999);
    StopAtBound stop(result.rounded_bound + tolerance_of(result.rounded_bound));
    model.passInEventHandler(&stop);
    model.branchAndBound();
    const double* solution = model.bestSolution();
    if (solution != nullptr) {
      std::vector<Entry> found;
      for (int k = 0; k < ncols; ++k) {
        const long t = static_cast<long>(std::floor(solution[k] + 0.5));
        if (t > 0) found.push_back(Entry{cols[k].bar, cols[k].count, t});
      }
      // Every part covered, else the solution is not used.
      std::vector<long> cut(n, 0);
      for (const Entry& e : found) {
        for (int i = 0; i < n; ++i) cut[i] += e.times * e.count[i];
      }
      bool covers = true;
      for (int i = 0; i < n; ++i) covers = covers && cut[i] >= job.qty[i];
      const double stock = entries_stock(job, found);
      if (covers && stock < best_stock - tolerance_of(best_stock)) {
        best = std::move(found);
        best_stock = stock;
      }
    }
  }
  result.columns = static_cast<int>(cols.size());
  result.plan = finish(job, std::move(best));
  result.stock = plan_stock(job, result.plan);
  return result;
}

}  // namespace kestor::ls
