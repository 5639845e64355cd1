// The rounding stages (rounding.h): the greedy repair, the dive, the finish of a plan.
#include "rounding.h"

#include "knapsack.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kestor::ls {

void repair(const Job& job, std::vector<long>& left, std::vector<Entry>& plan,
            const Limits& limits) {
  const int n = static_cast<int>(job.len.size());
  std::vector<double> width(n);
  for (int i = 0; i < n; ++i) {
    width[i] = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
  }
  // The fullest bar on a few nodes is enough for a repair; the exact search only where
  // that finds no valid pattern.
  const PricingLimits quick_limits = pricing_limits(limits, limits.repair_nodes);
  const PricingLimits exact_limits = pricing_limits(limits, limits.knapsack_nodes);
  const int longest = static_cast<int>(job.bar.size()) - 1;
  for (long made = 0;; ++made) {
    if (!anything(left)) return;
    // Past its count of patterns, or where the searches find none, the rest is cut part
    // by part from the longest bar, which always holds a piece of every part.
    if (made >= limits.repair_patterns) break;
    int best_bar = -1;
    double best_share = -1.0;
    std::vector<int> best_count;
    for (int b = 0; b < static_cast<int>(job.bar.size()); ++b) {
      BestPattern p = quick_pattern(job, b, width, left, 0.0, quick_limits);
      if (p.value <= 0.0) p = best_pattern(job, b, width, left, 0.0, exact_limits);
      if (p.value <= 0.0) continue;
      const double share = p.value / static_cast<double>(job.bar[b]);
      if (share > best_share) {
        best_share = share;
        best_bar = b;
        best_count = p.count;
      }
    }
    if (best_bar < 0) break;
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
  for (int i = 0; i < n; ++i) {
    if (left[i] <= 0) continue;
    const int most = most_pieces_of(job, longest, i, left[i]);
    if (most <= 0) continue;  // a part longer than every bar: not a job of the mode
    std::vector<int> count(n, 0);
    count[i] = most;
    if (left[i] / most > 0) plan.push_back(Entry{longest, count, left[i] / most});
    count[i] = static_cast<int>(left[i] % most);
    if (count[i] > 0) plan.push_back(Entry{longest, count, 1});
    left[i] = 0;
  }
}

namespace {

// Appends every pattern the master's LP cuts a whole number of times (as often as it
// does) to `plan`, and returns the patterns it cuts only in part, as (-value, column),
// in column order.
std::vector<std::pair<double, size_t>> take_whole_columns(Master& master,
                                                          std::vector<Entry>& plan) {
  const std::vector<Column>& cols = master.columns().columns();
  const double* x = master.solution();
  std::vector<std::pair<double, size_t>> partial;
  for (size_t k = 0; k < cols.size(); ++k) {
    const long t = whole_count_within(x[k] + 1e-7, MOST_TIMES);
    if (t <= 0) {
      if (x[k] > 1e-9) partial.emplace_back(-x[k], k);
      continue;
    }
    plan.push_back(Entry{cols[k].bar, cols[k].count, t});
  }
  return partial;
}

}  // namespace

std::vector<Entry> dive(const Job& job, Master& master, std::vector<long> left, double base,
                        double goal, const Limits& limits) {
  const int n = static_cast<int>(job.len.size());
  std::vector<Entry> plan;
  double taken = base;
  const long iterations_at_start = master.iterations();
  // An iteration costs in proportion to the patterns of the LP: over thousands of them
  // (lengths over several decades) the dive stops at limits.dive_work, and holds its
  // candidates to the stock still within reach (below).
  auto work = [&] {
    return static_cast<double>(master.iterations() - iterations_at_start) *
           static_cast<double>(master.columns().size());
  };
  const bool dear = static_cast<double>(master.columns().size()) *
                        static_cast<double>(limits.dive_iterations) >
                    static_cast<double>(limits.dive_work);
  for (int step = 0;; ++step) {
    // Out of simplex iterations: what is left stays for the repair.
    if (master.iterations() - iterations_at_start > limits.dive_iterations ||
        work() > static_cast<double>(limits.dive_work)) {
      break;
    }
    if (step > 0) {
      master.set_demand(left);
      master.generate(Until::lp_optimum);
    }
    const size_t before = plan.size();
    std::vector<std::pair<double, size_t>> partial = take_whole_columns(master, plan);
    const bool whole = plan.size() > before;
    for (size_t e = before; e < plan.size(); ++e) {
      const Entry& entry = plan[e];
      taken += static_cast<double>(job.bar[entry.bar]) * static_cast<double>(entry.times);
      for (int i = 0; i < n; ++i) left[i] -= entry.times * entry.count[i];
    }
    if (!whole) {
      if (partial.empty()) break;  // nothing left to cut
      std::stable_sort(partial.begin(), partial.end());
      const size_t tries =
          std::min<size_t>(static_cast<size_t>(std::max(1, limits.dive_candidates)),
                           partial.size());
      size_t chosen = partial.front().second;
      // Over many patterns the candidates are held to the least stock still within
      // reach: the rounded bound, or, once the LP of what is left (over the patterns at
      // hand) already rounds up above it, that LP's own rounding. A goal out of reach
      // fails every test alike and leaves the choice to the first candidate after
      // pricing for each; a goal within reach picks the one that keeps the stock where it
      // is, often without pricing. Over few patterns those tests are cheap, and the
      // columns their pricing adds serve the stages after the dive.
      double step_goal = goal;
      const double now = dear ? master.restricted_value() : COIN_DBL_MAX;
      if (now < COIN_DBL_MAX) {
        step_goal = std::max(goal, round_up_to_stock(job.bar, taken + now, limits));
      }
      const double reach = step_goal + tolerance_of(step_goal);
      for (size_t c = 0; c < tries && tries > 1; ++c) {
        const Column column = master.columns().columns()[partial[c].second];
        std::vector<long> after = left;
        for (int i = 0; i < n; ++i) after[i] = std::max(0L, after[i] - column.count[i]);
        master.set_demand(after);
        // The patterns at hand often show already that the rest allows a plan at the
        // goal: their LP optimum is at least the bound that pricing would prove, so the
        // choice is the same without pricing.
        const double at_hand = master.restricted_value();
        if (round_up_to_stock(job.bar,
                              taken + static_cast<double>(job.bar[column.bar]) + at_hand,
                              limits) <= reach) {
          chosen = partial[c].second;
          break;
        }
        const double rest = master.generate(Until::rounded_bound_met).bound;
        const double with = taken + static_cast<double>(job.bar[column.bar]) + rest;
        if (round_up_to_stock(job.bar, with, limits) <= reach) {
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

namespace {

// The search of dive_to_goal: one node per call.
class GoalDive {
 public:
  GoalDive(const Job& job, Master& master, double goal, const Limits& limits)
      : job_(job), master_(master), goal_(goal), limits_(limits),
        iterations_at_start_(master.iterations()) {}

  bool node(std::vector<long> left, double taken, std::vector<Entry>& plan, int discrepancies) {
    if (!anything(left)) return true;
    if (spent()) return false;
    ++nodes_;
    master_.set_demand(left);
    // The patterns at hand often show already that the rest allows a plan at the goal
    // (their LP optimum is at least the full LP's); pricing only where they do not.
    if (!within_goal(taken + master_.restricted_value()) &&
        !within_goal(taken + master_.generate(Until::rounded_bound_met).bound)) {
      return false;
    }
    const std::vector<Column>& cols = master_.columns().columns();
    // Every pattern the LP cuts whole, as often: the LP of the rest keeps its value.
    const size_t before = plan.size();
    std::vector<std::pair<double, size_t>> partial = take_whole_columns(master_, plan);
    if (plan.size() > before) {
      for (size_t e = before; e < plan.size(); ++e) take(plan[e], left, taken);
      if (node(left, taken, plan, discrepancies)) return true;
      plan.resize(before);
      return false;
    }
    if (partial.empty()) return false;
    std::stable_sort(partial.begin(), partial.end());
    const int tries = std::min(static_cast<int>(partial.size()),
                               std::max(1, limits_.dive_candidates));
    // The columns tried here, copied: the column set grows in the nodes below.
    std::vector<Column> chosen;
    for (int c = 0; c < tries; ++c) chosen.push_back(cols[partial[c].second]);
    for (int c = 0; c < tries && c <= discrepancies; ++c) {
      plan.push_back(Entry{chosen[c].bar, chosen[c].count, 1});
      std::vector<long> after = left;
      double with = taken;
      take(plan.back(), after, with);
      if (node(std::move(after), with, plan, discrepancies - c)) return true;
      plan.resize(before);
      if (spent()) return false;
    }
    return false;
  }

 private:
  const Job& job_;
  Master& master_;
  double goal_;
  const Limits& limits_;
  long nodes_ = 0;
  long iterations_at_start_;

  bool within_goal(double stock) const {
    return round_up_to_stock(job_.bar, stock, limits_) <= goal_ + tolerance_of(goal_);
  }

  bool spent() const {
    return nodes_ >= limits_.backtrack_nodes ||
           static_cast<double>(master_.iterations() - iterations_at_start_) *
                   static_cast<double>(master_.columns().size()) >
               static_cast<double>(limits_.backtrack_work);
  }

  void take(const Entry& e, std::vector<long>& left, double& taken) const {
    taken += static_cast<double>(job_.bar[e.bar]) * static_cast<double>(e.times);
    for (size_t i = 0; i < left.size(); ++i) {
      left[i] = std::max(0L, left[i] - e.times * e.count[i]);
    }
  }
};

}  // namespace

bool dive_to_goal(const Job& job, Master& master, const std::vector<long>& demand, double goal,
                  const Limits& limits, std::vector<Entry>& plan) {
  if (limits.backtrack_nodes <= 0) return false;
  GoalDive search(job, master, goal, limits);
  std::vector<Entry> found;
  if (!search.node(demand, 0.0, found, limits.backtrack_discrepancies)) return false;
  plan = std::move(found);
  return true;
}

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

}  // namespace kestor::ls
