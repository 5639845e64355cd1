// Column generation on the cutting-stock LP, then the whole plan on the generated
// patterns: rounding down, the rest by a greedy repair or a dive on its LP, improved by
// branch and bound.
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

// One pattern of a plan being built: its bar, pieces of each part, and how many bars.
struct Entry {
  int bar;
  std::vector<int> count;
  long times;
};

// The patterns generated so far, each once, in the order generated.
class ColumnSet {
 public:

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
      // The fullest bar on a few nodes is enough for a repair; the exact search only
      // where that finds no valid pattern.
      BestPattern p = quick_pattern(job, b, width, left, 0.0, limits.repair_nodes);
      if (p.value <= 0.0) p = best_pattern(job, b, width, left, 0.0, limits.knapsack_nodes);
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
    // Taking pieces out keeps a pattern valid; should one not be, no plan is better than
    // a wrong one (kestor_2's stands).
    if (!place_pattern(job, p.bar, p.count, p.residue)) return Plan{};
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

namespace {

// The restricted master LP and its columns, with the column generation over them.
class Master {
 public:
  Master(const Job& job, const Limits& limits) : job_(job), limits_(limits), columns_() {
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
        std::vector<int> count(n, 0);
        float left = job.bar[b];
        const double piece = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
        while (count[i] < job.qty[i] &&
               static_cast<double>(job.len[i]) < static_cast<double>(left) + 0.001) {
          left = static_cast<float>(static_cast<double>(left) - piece);
          ++count[i];
        }
        if (count[i] > 0) add(b, count);
      }
    }
  }

  int rows() const { return static_cast<int>(part_of_row_.size()); }
  const std::vector<int>& row_of() const { return row_of_; }
  const std::vector<int>& part_of_row() const { return part_of_row_; }
  ColumnSet& columns() { return columns_; }

  void set_demand(const std::vector<long>& demand) {
    demand_ = demand;
    demand_changed_ = true;
    for (int r = 0; r < rows(); ++r) {
      lp_.setRowLower(r, static_cast<double>(demand[part_of_row_[r]]));
      lp_.setRowUpper(r, COIN_DBL_MAX);
    }
  }

  // Adds a column (pattern) when new; returns whether it was.
  bool add(int bar, const std::vector<int>& count) {
    bool added = false;
    columns_.add(bar, count, added);
    if (!added) return false;
    std::vector<int> rows;
    std::vector<double> elements;
    for (size_t i = 0; i < count.size(); ++i) {
      if (count[i] > 0 && row_of_[i] >= 0) {
        rows.push_back(row_of_[i]);
        elements.push_back(count[i]);
      }
    }
    lp_.addColumn(static_cast<int>(rows.size()), rows.data(), elements.data(), 0.0,
                  COIN_DBL_MAX, static_cast<double>(job_.bar[bar]));
    return true;
  }

  // Column generation for the demand set last: returns a lower bound on the LP optimum
  // over all valid patterns, and sets optimal when the optimum was proven. Stops early
  // once the bound, rounded up to stock, meets the LP value rounded up.
  double generate(bool& optimal, bool stop_at_rounded_bound = true, int rounds = 1 << 30) {
    const int n = static_cast<int>(job_.len.size());
    const int bars = static_cast<int>(job_.bar.size());
    std::vector<double> dual(n, 0.0);
    double bound = 0.0;
    optimal = false;
    // Quick pricing rounds since the last exact one: quick rounds come first while they
    // find columns, up to limits_.quick_rounds in a row.
    int quick_rounds = 0;
    for (;;) {
      solve();
      const double z = lp_.objectiveValue();
      const double* row_dual = lp_.dualRowSolution();
      for (int r = 0; r < rows(); ++r) dual[part_of_row_[r]] = std::max(0.0, row_dual[r]);
      if (quick_ && quick_rounds < limits_.quick_rounds) {
        ++quick_rounds;
        int found = 0;
        for (int b = 0; b < bars; ++b) {
          const double length = static_cast<double>(job_.bar[b]);
          const BestPattern p = quick_pattern(job_, b, dual, demand_, length * (1.0 + 1e-9),
                                              limits_.quick_nodes);
          if (p.value > length * (1.0 + 1e-9) && add(b, p.count)) ++found;
          for (const std::vector<int>& more : p.runners_up) {
            if (add(b, more)) ++found;
          }
        }
        // Until they find nothing (or the limits are near): an exact round then, which
        // also gives the bound.
        if (found > 0 && rounds > 1 &&
            static_cast<int>(columns_.columns().size()) < limits_.max_columns) {
          --rounds;
          continue;
        }
      }
      quick_rounds = 0;
      double theta = 1.0;
      bool exact = true;
      int added = 0;
      for (int b = 0; b < bars; ++b) {
        const double length = static_cast<double>(job_.bar[b]);
        // Jobs of many pieces price on fine duals, where the search on the widths often
        // runs out of nodes: on a grid the dynamic programming then comes sooner.
        const BestPattern p = best_pattern(job_, b, dual, demand_, length * (1.0 + 1e-9),
                                           limits_.knapsack_nodes,
                                           quick_ ? 0 : limits_.grid_nodes);
        exact = exact && p.exact;
        theta = std::max(theta, p.upper / length);
        if (p.value > length * (1.0 + 1e-9) && add(b, p.count)) ++added;
        for (const std::vector<int>& more : p.runners_up) {
          if (add(b, more)) ++added;
        }
      }
      // Farley's bound: the duals divided by theta are feasible for the full LP.
      bound = std::max(bound, z / theta);
      if (added == 0) {
        optimal = exact;
        if (exact) bound = std::max(bound, z);
        break;
      }
      if (stop_at_rounded_bound &&
          round_up_to_stock(job_.bar, bound) >= round_up_to_stock(job_.bar, z)) {
        break;
      }
      if (static_cast<int>(columns_.columns().size()) >= limits_.max_columns) break;
      if (--rounds <= 0) break;
    }
    solve();
    return bound;
  }

  const double* solution() const { return lp_.primalColumnSolution(); }

  // Re-solves the LP from the last basis: after new columns it stays primal feasible,
  // after a new demand dual feasible, and the simplex that starts from there is chosen
  // (the dual one after a new demand takes far fewer iterations in the dive).
  void solve() {
    if (demand_changed_) {
      lp_.dual();
    } else {
      lp_.primal();
    }
    demand_changed_ = false;
  }

  // The LP optimum over the patterns generated so far, for the demand set last (at least
  // the optimum over all patterns), or infinity when the solve did not prove it.
  double restricted_value() {
    solve();
    return lp_.isProvenOptimal() ? lp_.objectiveValue() : COIN_DBL_MAX;
  }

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
};

// Diving on the LP: takes every pattern the LP cuts at least once as often as it does
// (rounded down), or, when it cuts none whole, one bar of a pattern it cuts in part: of
// the few it cuts most, the first after which the LP of what is left, with new
// patterns, still allows a plan at the rounded bound (`goal`, with `base` the stock
// already taken outside `left`). Then the same for the demand left, until nothing is.
std::vector<Entry> dive(const Job& job, Master& master, std::vector<long> left, double base,
                        double goal) {
  constexpr int CANDIDATES = 4;
  const int n = static_cast<int>(job.len.size());
  std::vector<Entry> plan;
  double taken = base;
  for (int step = 0;; ++step) {
    if (step > 0) {
      master.set_demand(left);
      bool optimal = false;
      master.generate(optimal, false);
    }
    const std::vector<Column>& cols = master.columns().columns();
    const double* x = master.solution();
    bool whole = false;
    std::vector<std::pair<double, size_t>> partial;
    for (size_t k = 0; k < cols.size(); ++k) {
      const long t = static_cast<long>(std::floor(x[k] + 1e-7));
      if (t <= 0) {
        if (x[k] > 1e-9) partial.emplace_back(-x[k], k);
        continue;
      }
      whole = true;
      plan.push_back(Entry{cols[k].bar, cols[k].count, t});
      taken += static_cast<double>(job.bar[cols[k].bar]) * static_cast<double>(t);
      for (int i = 0; i < n; ++i) left[i] -= t * cols[k].count[i];
    }
    if (!whole) {
      if (partial.empty()) break;  // nothing left to cut
      std::stable_sort(partial.begin(), partial.end());
      const size_t tries = std::min<size_t>(CANDIDATES, partial.size());
      size_t chosen = partial.front().second;
      for (size_t c = 0; c < tries && tries > 1; ++c) {
        const Column column = master.columns().columns()[partial[c].second];
        std::vector<long> after = left;
        for (int i = 0; i < n; ++i) after[i] = std::max(0L, after[i] - column.count[i]);
        master.set_demand(after);
        // The patterns at hand often show already that the rest allows a plan at the
        // goal: their LP optimum is at least the bound that pricing would prove, so the
        // choice is the same without pricing.
        const double at_hand = master.restricted_value();
        if (round_up_to_stock(job.bar, taken + static_cast<double>(job.bar[column.bar]) +
                                           at_hand) <= goal + tolerance_of(goal)) {
          chosen = partial[c].second;
          break;
        }
        bool optimal = false;
        const double rest = master.generate(optimal, true);
        const double with = taken + static_cast<double>(job.bar[column.bar]) + rest;
        if (round_up_to_stock(job.bar, with) <= goal + tolerance_of(goal)) {
          chosen = partial[c].second;
          break;
        }
      }
      const Column column = master.columns().columns()[chosen];
      plan.push_back(Entry{column.bar, column.count, 1});
      taken += static_cast<double>(job.bar[column.bar]);
      for (int i = 0; i < n; ++i) left[i] -= column.count[i];
    }
    bool any = false;
    for (long& q : left) {
      q = std::max(0L, q);
      any = any || q > 0;
    }
    if (!any) break;
  }
  return plan;
}

}  // namespace

namespace {

// Pieces of each part that a plan cuts.
std::vector<long> pieces_cut(const Job& job, const std::vector<Entry>& plan) {
  std::vector<long> cut(job.len.size(), 0);
  for (const Entry& e : plan) {
    for (size_t i = 0; i < cut.size(); ++i) cut[i] += e.times * e.count[i];
  }
  return cut;
}

// The demand that `plan` leaves uncut.
std::vector<long> demand_left(const std::vector<long>& demand, const std::vector<long>& cut) {
  std::vector<long> left(demand.size());
  for (size_t i = 0; i < demand.size(); ++i) left[i] = std::max(0L, demand[i] - cut[i]);
  return left;
}

bool anything(const std::vector<long>& demand) {
  for (long q : demand) {
    if (q > 0) return true;
  }
  return false;
}

// Adds to `out` every valid pattern for `demand` (no part more often than its demand)
// whose residue is at most `waste`, over every bar length. Returns false, with `out` in
// no defined state, when there are more than `cap`.
bool patterns_within(const Job& job, const std::vector<long>& demand, double waste, int cap,
                     ColumnSet& out) {
  const int n = static_cast<int>(job.len.size());
  std::vector<int> part;
  for (int i = 0; i < n; ++i) {
    if (demand[i] > 0) part.push_back(i);
  }
  const size_t parts = part.size();
  int found = 0;
  for (int b = 0; b < static_cast<int>(job.bar.size()); ++b) {
    const double bar = static_cast<double>(job.bar[b]);
    const double room = bar + static_cast<double>(job.cut) + 0.001;
    // The most length the parts from a position on can take, each as often as fits.
    std::vector<double> fill(parts + 1, 0.0);
    for (size_t q = parts; q-- > 0;) {
      const double w = static_cast<double>(job.len[part[q]]) + static_cast<double>(job.cut);
      const double most = std::min(static_cast<double>(demand[part[q]]), std::floor(room / w));
      fill[q] = std::min(room, fill[q + 1] + most * w);
    }
    const double slack = 1e-6 * bar + 0.001;
    std::vector<int> count(n, 0);
    bool over = false;
    auto visit = [&](auto& self, size_t pos, float left, bool any) -> void {
      if (over) return;
      if (static_cast<double>(left) - fill[pos] > waste + slack) return;
      if (pos == parts) {
        if (any && static_cast<double>(left) <= waste + slack) {
          bool added = false;
          out.add(b, count, added);
          if (added && ++found > cap) over = true;
        }
        return;
      }
      const int i = part[pos];
      const double piece = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
      std::vector<float> after{left};
      float r = left;
      while (static_cast<long>(after.size()) - 1 < demand[i] &&
             static_cast<double>(job.len[i]) < static_cast<double>(r) + 0.001) {
        r = static_cast<float>(static_cast<double>(r) - piece);
        after.push_back(r);
      }
      for (int c = static_cast<int>(after.size()) - 1; c >= 0 && !over; --c) {
        count[i] = c;
        self(self, pos + 1, after[static_cast<size_t>(c)], any || c > 0);
      }
      count[i] = 0;
    };
    visit(visit, 0, job.bar[b], false);
    if (over) return false;
  }
  return true;
}

// The most residue a pattern of a plan for `demand` of at most `stock` can leave: what
// that stock leaves over the pieces, plus what the other bars can take below nothing (a
// last piece that fills its bar leaves minus the cut width).
double waste_within(const Job& job, const std::vector<long>& demand, double stock) {
  double pieces = 0.0;
  for (size_t i = 0; i < job.len.size(); ++i) {
    pieces += static_cast<double>(demand[i]) *
              (static_cast<double>(job.len[i]) + static_cast<double>(job.cut));
  }
  const double bars = std::ceil(stock / static_cast<double>(job.bar.front()));
  return stock - pieces + bars * (std::max(0.0, static_cast<double>(job.cut)) + 0.001);
}

// Branch and bound over every generated pattern for `demand`, starting from `plan`
// (which covers it), stopping once a plan reaches `target`. Replaces `plan` when it
// finds one with less stock. Returns true when the search ran to its end: no plan over
// these patterns has less stock than `plan` then. At most `nodes` nodes; without strong
// branching each node costs about half as much, which pays where the search looks for a
// plan at the target among many near ones rather than for a proof.
bool branch_and_bound(const Job& job, const std::vector<int>& row_of,
                      const std::vector<int>& part_of_row, ColumnSet& columns,
                      const std::vector<long>& demand, std::vector<Entry>& plan, double target,
                      const Limits& limits, int nodes, bool strong_branching) {
  const int n = static_cast<int>(job.len.size());
  const int m = static_cast<int>(part_of_row.size());
  for (const Entry& e : plan) {
    bool added = false;
    columns.add(e.bar, e.count, added);
  }
  const std::vector<Column>& cols = columns.columns();
  const int ncols = static_cast<int>(cols.size());
  const double plan_stock_now = entries_stock(job, plan);

  CoinPackedMatrix matrix(true, 0, 0);
  matrix.setDimensions(m, 0);
  std::vector<double> lower(ncols, 0.0), upper(ncols), objective(ncols);
  for (int k = 0; k < ncols; ++k) {
    std::vector<int> rows;
    std::vector<double> elements;
    double most = 0.0;
    for (int i = 0; i < n; ++i) {
      if (cols[k].count[i] > 0 && row_of[i] >= 0) {
        rows.push_back(row_of[i]);
        elements.push_back(cols[k].count[i]);
        most = std::max(most, std::ceil(static_cast<double>(demand[i]) / cols[k].count[i]));
      }
    }
    matrix.appendCol(static_cast<int>(rows.size()), rows.data(), elements.data());
    upper[k] = most;
    objective[k] = static_cast<double>(job.bar[cols[k].bar]);
  }
  std::vector<double> row_lower(m), row_upper(m, COIN_DBL_MAX);
  for (int r = 0; r < m; ++r) row_lower[r] = static_cast<double>(demand[part_of_row[r]]);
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
  model.setMaximumNodes(nodes);
  if (!strong_branching) {
    model.setNumberStrong(0);
    model.setNumberBeforeTrust(0);
  }
  model.setBestSolution(start.data(), ncols, plan_stock_now, false);
  model.setAllowableGap(1e-9 * plan_stock_now);
  // Whole-number bar lengths: any better plan is better by their greatest common divisor
  // at least.
  bool whole = true;
  long divisor = 0;
  for (float b : job.bar) {
    whole = whole && std::floor(b) == b && b < 1e9f;
    if (whole) divisor = std::gcd(divisor, static_cast<long>(b));
  }
  if (whole && divisor > 0) model.setCutoffIncrement(static_cast<double>(divisor) * 0.999);
  StopAtBound stop(target + tolerance_of(target));
  model.passInEventHandler(&stop);
  model.branchAndBound();
  const bool proven = model.isProvenOptimal();
  const double* solution = model.bestSolution();
  if (solution == nullptr) return false;
  std::vector<Entry> found;
  for (int k = 0; k < ncols; ++k) {
    const long t = static_cast<long>(std::floor(solution[k] + 0.5));
    if (t > 0) found.push_back(Entry{cols[k].bar, cols[k].count, t});
  }
  // A solution that leaves a piece uncut (it cannot, but rounding is checked) is not used.
  if (anything(demand_left(demand, pieces_cut(job, found)))) return false;
  if (entries_stock(job, found) < plan_stock_now - tolerance_of(plan_stock_now)) {
    plan = std::move(found);
  }
  return proven;
}

// The patterns of `columns` with no part more often than `demand` asks for (taking
// pieces out keeps a pattern valid), each once. Branch and bound on what rounding leaves
// finds plans at the target more often over these than over the patterns as generated,
// whose surplus pieces only blur which of them differ.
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

void append(std::vector<Entry>& to, const std::vector<Entry>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

Solution solve_least_stock(const Job& job, const Limits& limits) {
  Solution result;
  Master master(job, limits);
  if (master.rows() == 0) return result;

  bool optimal = false;
  const double bound = master.generate(optimal);
  result.lp_bound = bound;
  result.rounded_bound = round_up_to_stock(job.bar, bound);
  result.lp_optimal = optimal;

  // Every pattern as often as the LP cuts it whole.
  std::vector<Entry> fixed;
  {
    const std::vector<Column>& cols = master.columns().columns();
    const double* x = master.solution();
    for (size_t k = 0; k < cols.size(); ++k) {
      const long t = static_cast<long>(std::floor(x[k] + 1e-7));
      if (t > 0) fixed.push_back(Entry{cols[k].bar, cols[k].count, t});
    }
  }
  const std::vector<long> left = demand_left(job.qty, pieces_cut(job, fixed));
  std::vector<Entry> rest;
  if (anything(left)) {
    // The rest: the greedy repair; where it stays above the bound, the better of it and
    // the dive on the LP of what is left; then branch and bound over every pattern.
    std::vector<long> greedy_left = left;
    repair(job, greedy_left, rest, limits);
    const double target = result.rounded_bound - entries_stock(job, fixed);
    const double slack = tolerance_of(result.rounded_bound);
    if (entries_stock(job, rest) > target + slack) {
      master.set_demand(left);
      master.generate(optimal, false);
      std::vector<Entry> dived =
          dive(job, master, left, entries_stock(job, fixed), result.rounded_bound);
      std::vector<long> dive_left = demand_left(left, pieces_cut(job, dived));
      repair(job, dive_left, dived, limits);
      const double greedy_stock = entries_stock(job, rest);
      if (entries_stock(job, dived) < greedy_stock - tolerance_of(greedy_stock)) {
        rest = std::move(dived);
      }
    }
    if (entries_stock(job, rest) > target + slack && limits.residual_cbc_nodes > 0) {
      master.set_demand(left);
      ColumnSet clipped = clipped_to(master.columns(), left);
      branch_and_bound(job, master.row_of(), master.part_of_row(), clipped, left, rest, target,
                       limits, limits.residual_cbc_nodes, false);
    }
    // Still above: where what rounding leaves is small enough, every valid pattern that a
    // plan of it at the target could use, and branch and bound over them.
    if (entries_stock(job, rest) > target + slack && limits.residual_cbc_nodes > 0) {
      ColumnSet listed;
      if (patterns_within(job, left, waste_within(job, left, target), limits.enumerated_columns,
                          listed)) {
        branch_and_bound(job, master.row_of(), master.part_of_row(), listed, left, rest,
                         target, limits, limits.residual_cbc_nodes, false);
      }
    }
  }
  append(fixed, rest);
  // Still above the bound: every pattern that a plan at the bound could use, if there are
  // few enough, and branch and bound over them for the whole demand.
  const double stock_now = entries_stock(job, fixed);
  if (stock_now > result.rounded_bound + tolerance_of(result.rounded_bound) &&
      limits.cbc_nodes > 0) {
    const double waste = waste_within(job, job.qty, result.rounded_bound);
    ColumnSet all;
    if (patterns_within(job, job.qty, waste, limits.enumerated_columns, all)) {
      branch_and_bound(job, master.row_of(), master.part_of_row(), all, job.qty, fixed,
                       result.rounded_bound, limits, limits.cbc_nodes, true);
    } else if (static_cast<int>(master.columns().columns().size()) <= 1000) {
      // Too many of them: branch and bound over the generated patterns for the whole
      // demand instead.
      master.set_demand(job.qty);
      branch_and_bound(job, master.row_of(), master.part_of_row(), master.columns(), job.qty,
                       fixed, result.rounded_bound, limits, limits.cbc_nodes, true);
    }
  }
  // Still above the bound: every pattern a plan of less stock than this one could use,
  // if there are few enough, and branch and bound over them; run to its end, it proves
  // that no plan has less stock (or finds one).
  const double stock_after = entries_stock(job, fixed);
  if (stock_after > result.rounded_bound + tolerance_of(result.rounded_bound) &&
      limits.cbc_nodes > 0) {
    ColumnSet all;
    if (patterns_within(job, job.qty, waste_within(job, job.qty, stock_after), limits.enumerated_columns, all)) {
      result.proven_least = branch_and_bound(job, master.row_of(), master.part_of_row(), all,
                                             job.qty, fixed, result.rounded_bound, limits,
                                             limits.cbc_nodes, true);
    }
  }
  result.columns = static_cast<int>(master.columns().columns().size());
  result.plan = finish(job, std::move(fixed));
  // Every part exactly its quantity, or no plan.
  std::vector<long> cut(job.len.size(), 0);
  for (const Pattern& p : result.plan) {
    for (size_t i = 0; i < cut.size(); ++i) cut[i] += p.times * p.count[i];
  }
  if (cut != job.qty) result.plan.clear();
  result.stock = plan_stock(job, result.plan);
  return result;
}

}  // namespace kestor::ls
