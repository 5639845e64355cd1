// The least-stock plan of a job, as a sequence of stages:
//   1. the LP bound by column generation (master.h);
//   2. every pattern as often as the LP cuts it whole;
//   3. the rest covered by the repair or the dive (rounding.h), improved by branch and
//      bound over the generated and the listed patterns (integer_search.h), the first
//      beside the dive where the patterns are many;
//   4. still above the rounded bound: a dive on the whole demand that backtracks;
//   5. still above it: branch and bound for the whole demand;
//   6. still above it: the search that can prove no plan has less stock;
//   7. the finished plan, every part cut exactly its quantity.
// Every stage keeps a plan that covers the demand with valid patterns, and replaces it
// only by one of less stock, so each can be left out (by its limit) without harm. Stage 5
// starts beside 3 and 4 from the plan of the greedy repair, and the branch and bound of 3
// beside its dive where the patterns are many (SearchBeside): each on a thread, with its
// input copied, so that the plan never depends on the threads' timing.
#include "integer_search.h"
#include "least_stock.h"
#include "master.h"
#include "rounding.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace kestor::ls {

namespace {

// Every pattern as often as the LP cuts it whole.
std::vector<Entry> rounded_down(Master& master) {
  std::vector<Entry> fixed;
  const std::vector<Column>& cols = master.columns().columns();
  const double* x = master.solution();
  for (size_t k = 0; k < cols.size(); ++k) {
    const long t = whole_count_within(x[k] + 1e-7, MOST_TIMES);
    if (t > 0) fixed.push_back(Entry{cols[k].bar, cols[k].count, t});
  }
  return fixed;
}

// The branch and bound over the generated patterns clipped to `left`, from `plan`.
void search_clipped(const Job& job, const Rows& rows, ColumnSet clipped,
                    const std::vector<long>& left, std::vector<Entry>& plan, double target,
                    const Limits& limits) {
  branch_and_bound(job, rows, clipped, left, plan, target, limits, residual_search(limits));
}

// A search run on a thread of its own, beside the stage that would otherwise come before
// it, from the plan at hand then. Its input is copied before it starts and it shares
// nothing the other stages change, so its plan is the same whatever the threads' timing;
// without a thread to be had it runs at once. A search cancelled is not waited for to its
// end, and its plan is not to be used.
class SearchBeside {
 public:
  // Runs search(plan, cancel), the plan starting as `start`.
  template <class Search>
  SearchBeside(std::vector<Entry> start, Search search) : plan_(std::move(start)) {
    auto task = std::make_shared<Search>(std::move(search));
    auto run = [this, task] { (*task)(plan_, cancel_); };
    try {
      thread_ = std::thread(run);
    } catch (const std::system_error&) {
      run();
    }
  }
  SearchBeside(const SearchBeside&) = delete;
  SearchBeside& operator=(const SearchBeside&) = delete;
  ~SearchBeside() {
    cancel();
    wait();
  }

  void cancel() { cancel_.store(true, std::memory_order_relaxed); }

  // The plan it ended with, once it has.
  const std::vector<Entry>& plan() {
    wait();
    return plan_;
  }

 private:
  std::vector<Entry> plan_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;

  void wait() {
    if (thread_.joinable()) thread_.join();
  }
};

// Whether the plan of a search run beside the stage before it stands: where it has less
// stock than `plan`, it replaces it; where `plan` came out a longest bar or more below
// what the search found, the search pruned with a far weaker cutoff than `plan` gives and
// is to run again from it (false), as it would have without the thread.
bool take_beside(const Job& job, SearchBeside& beside, std::vector<Entry>& plan) {
  const double found = entries_stock(job, beside.plan());
  const double now = entries_stock(job, plan);
  if (found < now - tolerance_of(now)) {
    plan = beside.plan();
    return true;
  }
  return found - now < static_cast<double>(job.bar.back());
}

// A plan for `left`, what rounding down leaves, from `rest`, the greedy repair's: where it
// stays above the bound, the better of it and the dive on the LP of what is left; then branch and
// bound over the generated patterns clipped to `left`, and over every valid pattern a
// plan of `left` at the target could use. `taken` is the stock of the patterns rounded
// down, `rounded_bound` the goal of the whole plan.
std::vector<Entry> cover_rest(const Job& job, Master& master, const std::vector<long>& left,
                              std::vector<Entry> rest, double taken, double rounded_bound,
                              const Limits& limits) {
  const double target = rounded_bound - taken;
  const double slack = tolerance_of(rounded_bound);
  auto above = [&] { return entries_stock(job, rest) > target + slack; };
  const Rows rows{master.row_of(), master.part_of_row()};
  const bool search = limits.residual_cbc_nodes > 0;
  // Over many patterns (as the LP of lengths over several decades needs thousands) each
  // node's LP takes long, and the branch and bound over the patterns clipped to `left`
  // costs as much as the dive, whose plan seldom lets it find more: it runs beside it.
  std::optional<SearchBeside> beside;
  if (above() && search) {
    ColumnSet clipped = clipped_to(master.columns(), left);
    if (clipped.size() > limits.beside_columns) {
      beside.emplace(rest, [&job, rows, clipped = std::move(clipped), &left, target,
                            &limits](std::vector<Entry>& plan, const std::atomic<bool>&) {
        search_clipped(job, rows, clipped, left, plan, target, limits);
      });
    }
  }
  if (above()) {
    master.set_demand(left);
    master.generate(Until::lp_optimum);
    std::vector<Entry> dived = dive(job, master, left, taken, rounded_bound, limits);
    std::vector<long> dive_left = demand_left(left, pieces_cut(job, dived));
    repair(job, dive_left, dived, limits);
    const double greedy_stock = entries_stock(job, rest);
    if (entries_stock(job, dived) < greedy_stock - tolerance_of(greedy_stock)) {
      rest = std::move(dived);
    }
  }
  // The search beside, from the greedy plan, stands even where the dive came out a
  // longest bar or more below what it found: run again from the dive's plan, it found
  // a better plan on none of the benchmark's inputs, and cost a second search as long.
  if (beside) {
    take_beside(job, *beside, rest);
  } else if (above() && search) {
    master.set_demand(left);
    search_clipped(job, rows, clipped_to(master.columns(), left), left, rest, target, limits);
  }
  if (above() && search) {
    ColumnSet listed;
    if (patterns_within(job, left, waste_within(job, left, target), limits, listed)) {
      branch_and_bound(job, rows, listed, left, rest, target, limits, residual_search(limits));
    }
  }
  return rest;
}

// For the whole demand, a plan at the rounded bound: over every valid pattern that such a
// plan could use, if there are few enough, else over the generated patterns, if there are
// few enough of those.
void search_at_bound(const Job& job, const Rows& rows, const ColumnSet& generated,
                     std::vector<Entry>& plan, double rounded_bound, const Limits& limits,
                     const std::atomic<bool>* cancel = nullptr) {
  BranchAndBoundOptions options = whole_demand_search(limits);
  options.cancel = cancel;
  auto cancelled = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  ColumnSet all;
  if (patterns_within(job, job.qty, waste_within(job, job.qty, rounded_bound), limits, all,
                      cancel)) {
    if (!cancelled()) {
      branch_and_bound(job, rows, all, job.qty, plan, rounded_bound, limits, options);
    }
  } else if (generated.size() <= limits.whole_demand_columns && !cancelled()) {
    ColumnSet columns = generated;
    branch_and_bound(job, rows, columns, job.qty, plan, rounded_bound, limits, options);
  }
}

// Over every pattern a plan of less stock than `plan` could use, if there are few enough:
// run to its end, the search proves that no plan has less stock (or finds one). Returns
// whether it proved it.
bool search_for_proof(const Job& job, Master& master, std::vector<Entry>& plan,
                      double rounded_bound, const Limits& limits) {
  const Rows rows{master.row_of(), master.part_of_row()};
  ColumnSet all;
  if (!patterns_within(job, job.qty, waste_within(job, job.qty, entries_stock(job, plan)),
                       limits, all)) {
    return false;
  }
  return branch_and_bound(job, rows, all, job.qty, plan, rounded_bound, limits,
                          whole_demand_search(limits));
}

}  // namespace

Solution solve_least_stock(const Job& job, const Limits& limits) {
  Solution result;
  Master master(job, limits);
  if (master.rows() == 0) return result;

  const Generation lp = master.generate(Until::rounded_bound_met);
  result.lp_bound = lp.bound;
  result.rounded_bound = round_up_to_stock(job.bar, lp.bound, limits);
  result.lp_optimal = lp.optimal;
  const double slack = tolerance_of(result.rounded_bound);

  const Rows rows{master.row_of(), master.part_of_row()};
  std::vector<Entry> plan = rounded_down(master);
  const std::vector<long> left = demand_left(job.qty, pieces_cut(job, plan));
  std::vector<Entry> rest;
  if (anything(left)) {
    std::vector<long> greedy_left = left;
    repair(job, greedy_left, rest, limits);
  }
  // The search for a plan at the bound over the whole demand starts beside the stages
  // that cover the rest, from the rounded plan and the greedy rest: where those stages
  // reach the bound it is cancelled, and most often they improve the greedy plan by less
  // than a bar, where it stands as it would after them.
  std::optional<SearchBeside> at_bound;
  double greedy_stock = 0.0;
  {
    std::vector<Entry> greedy = plan;
    append(greedy, rest);
    greedy_stock = entries_stock(job, greedy);
    if (greedy_stock > result.rounded_bound + slack && limits.cbc_nodes > 0) {
      at_bound.emplace(greedy, [&job, rows, generated = master.columns(),
                                rounded_bound = result.rounded_bound,
                                &limits](std::vector<Entry>& p, const std::atomic<bool>& cancel) {
        search_at_bound(job, rows, generated, p, rounded_bound, limits, &cancel);
      });
    }
  }
  if (anything(left)) {
    append(plan, cover_rest(job, master, left, std::move(rest), entries_stock(job, plan),
                            result.rounded_bound, limits));
  }
  // Still above: the dive that backtracks, on the whole demand. Each bar it fixes beyond
  // what the LP cuts of it may cost room over the LP bound; where the rounded bound
  // leaves less than a tenth of the longest bar of room, a dive hardly ever reaches it,
  // and its LP solves (over the many patterns such jobs generate) are spent for nothing.
  if (entries_stock(job, plan) > result.rounded_bound + slack &&
      result.rounded_bound - result.lp_bound >= 0.1 * static_cast<double>(job.bar.back())) {
    std::vector<Entry> dived;
    if (dive_to_goal(job, master, job.qty, result.rounded_bound, limits, dived) &&
        entries_stock(job, dived) < entries_stock(job, plan)) {
      plan = std::move(dived);
    }
  }
  // Where the plan reached the bound, or lies a longest bar or more below the greedy plan
  // the search started from (it then runs again from the plan, whatever it would find),
  // the search beside is not waited for.
  bool searched = false;
  if (at_bound) {
    const double now = entries_stock(job, plan);
    if (now > result.rounded_bound + slack &&
        greedy_stock - now < static_cast<double>(job.bar.back())) {
      searched = take_beside(job, *at_bound, plan);
    } else {
      at_bound->cancel();
    }
  }
  if (!searched && entries_stock(job, plan) > result.rounded_bound + slack &&
      limits.cbc_nodes > 0) {
    search_at_bound(job, rows, master.columns(), plan, result.rounded_bound, limits);
  }
  if (entries_stock(job, plan) > result.rounded_bound + slack && limits.cbc_nodes > 0) {
    result.proven_least = search_for_proof(job, master, plan, result.rounded_bound, limits);
  }
  result.columns = master.columns().size();
  result.plan = finish(job, std::move(plan));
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
