// The rack solve (rack.h), in stages:
//   1. Column generation on the LP: cover every part at least its quantity, no rack
//      length more often than on hand (the counts as upper bounds of rows), with one
//      column per part for pieces left uncut. A column's cost is the weighted sum of the
//      priorities: pieces not cut, length bought, waste, and the small costs of a rack
//      piece cut (more for a longer one) and of a new offcut. Patterns are priced by the
//      exact pricing of the least-stock plans (best_pattern, after quick rounds), twice
//      per stock length: once on the whole length with the waste in the values (a
//      leftover below MIN OFFCUT), once on the length less MIN OFFCUT without it (a
//      leftover kept as an offcut); at smoothed duals, the LP's own proving the end.
//      From its duals, a proven lower bound on the length bought (bound_bought); past
//      RackLimits::tail_columns it ends once that bound and the LP round up alike.
//   2. The LP rounded down, and a greedy repair of what that leaves (best fit into the
//      pieces of stock already opened, else the shortest rack piece that takes it, else
//      the longest length to buy, else the piece stays uncut).
//   3. Where that buys more than the bound rounded up to the lengths to buy, a dive on
//      the LP of the demand left toward it, which packs the last few dozen pieces one by
//      one (pack_rest, rack_pack.cpp).
//   4. Branch and bound (CBC) over every generated pattern and the repair's, with the
//      same costs, starting from the cheapest of those plans; a plan at the bound
//      rounded up on a large LP is kept as it is (RackLimits::cbc_columns_at_bound).
//   5. Pieces cut beyond a quantity are given back where that costs least (give_back),
//      equal patterns merged.
// Why the plans are sound: every pattern is checked by RackArithmetic::fits before it
// becomes a column, the rack rows keep every rack length within its count, and a plan
// is taken from the branch and bound only when it passes the same checks again. Work is
// limited by counts only (RackLimits, CBC on one thread without a clock), so the same
// job gives the same plan.
#include "rack.h"

#include "knapsack.h"

#include <CbcModel.hpp>
#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace kestor::ls {

namespace {

// Weights of the priorities, in units of the longest stock length; each far above what
// the next can add up to in any plan a workshop makes.
constexpr double kUncutPerLength = 1e6;
constexpr double kUncutPerPiece = 2e3;
constexpr double kBoughtPerLength = 1e3;
constexpr double kWastePerLength = 1.0;
constexpr double kRackPiece = 1e-4;
constexpr double kRackPiecePerLength = 1e-5;
constexpr double kNewOffcut = 1e-4;

struct Col {
  int stock;             // -1: the uncut pieces of part `part`
  int part = -1;
  std::vector<int> count;
  double leftover = 0.0;
  double cost = 0.0;
};

class RackSolver {
 public:
  RackSolver(const RackJob& job, const RackLimits& limits)
      : job_(job), limits_(limits), exact_(job) {
    n_ = static_cast<int>(job.len.size());
    double longest = 0.0;
    for (float s : job.stock) longest = std::max(longest, static_cast<double>(s));
    for (float l : job.len) longest = std::max(longest, static_cast<double>(l));
    scale_ = longest > 0 ? 1.0 / longest : 1.0;
    for (int i = 0; i < n_; ++i) {
      if (job.qty[static_cast<size_t>(i)] > 0) {
        row_of_part_.push_back(static_cast<int>(part_of_row_.size()));
        part_of_row_.push_back(i);
      } else {
        row_of_part_.push_back(-1);
      }
    }
    for (int s = 0; s < static_cast<int>(job.stock.size()); ++s) {
      if (job.on_hand[static_cast<size_t>(s)] != RackJob::kBought) {
        row_of_stock_.push_back(rows() + static_cast<int>(stock_of_row_.size()));
        stock_of_row_.push_back(s);
      } else {
        row_of_stock_.push_back(-1);
        buy_.push_back(job.stock[static_cast<size_t>(s)]);
      }
    }
    std::sort(buy_.begin(), buy_.end());
    off_grid_ = rack_grid(job) == 0.0;
  }

  RackSolution solve();

 private:
  int rows() const { return static_cast<int>(part_of_row_.size()); }
  int all_rows() const { return rows() + static_cast<int>(stock_of_row_.size()); }
  bool bought(int s) const { return job_.on_hand[static_cast<size_t>(s)] == RackJob::kBought; }

  // The cost of one piece of stock s cut to a pattern with this leftover.
  double pattern_cost(int s, double leftover) const {
    const double length = static_cast<double>(job_.stock[static_cast<size_t>(s)]) * scale_;
    double cost = bought(s) ? kBoughtPerLength * length
                            : kRackPiece + kRackPiecePerLength * length;
    if (exact_.is_offcut(job_, leftover)) cost += kNewOffcut;
    cost += kWastePerLength * waste_of(job_, exact_, leftover) * scale_;
    return cost;
  }
  double uncut_cost(int i) const {
    return kUncutPerLength * static_cast<double>(job_.len[static_cast<size_t>(i)]) * scale_ +
           kUncutPerPiece;
  }

  // Adds a pattern of stock s when it fits and is new; its index or -1.
  int add_pattern(int s, const std::vector<int>& count);
  void sync_lp();  // the LP takes the columns made since it last did
  void generate();
  // `full`: the exact pricing with all of its nodes, also off every grid.
  void price_round(bool exact_round, const std::vector<double>& dual, int& added,
                   const std::vector<long>* most = nullptr, bool full = false);
  bool dive(double goal, std::vector<double>& x);
  std::vector<long> repair(std::vector<long> left, std::vector<long> rack_left,
                           std::vector<std::pair<int, long>>& plan);
  std::vector<double> branch_and_bound(const std::vector<double>& start);
  RackPlan finish(const std::vector<double>& x) const;
  // How bound_bought gets the most a pattern of each length is worth where the job's
  // numbers lie on no grid: by the search per length, by the looser table (looser_ tells
  // whether it was used), or by the table from below, which gives no bound but a value
  // that the bound of the search per length cannot exceed (infinite where not made).
  enum class Worth { kSearch, kLoose, kLooseUnder };
  double bound_bought(Worth how);
  double lp_bought_now() const;  // the length bought in the LP's solution
  void give_back(std::vector<RackPattern>& entries, std::vector<long>& not_cut) const;
  void give_back_in_bulk(std::vector<RackPattern>& entries, int part, long extra) const;

  const RackJob& job_;
  const RackLimits& limits_;
  RackArithmetic exact_;
  int n_ = 0;
  double scale_ = 1.0;
  std::vector<int> row_of_part_, part_of_row_;
  std::vector<int> row_of_stock_, stock_of_row_;
  std::vector<Col> cols_;
  std::vector<float> buy_;  // the lengths to buy, shortest first
  std::map<std::pair<int, std::vector<int>>, int> index_;
  ClpSimplex lp_;
  double lp_bought_ = 0.0;
  double bought_bound_ = 0.0;
  bool converged_ = false;
  bool looser_ = false;
  bool off_grid_ = false;  // the job's numbers lie on no grid of most_worth
  std::vector<std::pair<int, long>> greedy_;
  double lp_value_ = 0.0;
  std::vector<double> reduced_;  // reduced costs of the columns at the LP's optimum
  std::vector<long> greedy_uncut_;
};

int RackSolver::add_pattern(int s, const std::vector<int>& count) {
  bool any = false;
  for (int c : count) any = any || c > 0;
  if (!any) return -1;
  auto key = std::make_pair(s, count);
  if (auto it = index_.find(key); it != index_.end()) return it->second;
  double leftover = 0.0;
  if (!exact_.fits(job_, s, count, leftover)) return -1;
  Col c{s, -1, count, leftover, pattern_cost(s, leftover)};
  const int k = static_cast<int>(cols_.size());
  index_.emplace(std::move(key), k);
  cols_.push_back(c);
  return k;
}

// The columns made since the LP last took some, added in one step: ClpSimplex copies
// its arrays on every addition, which one column at a time made quadratic in the columns.
void RackSolver::sync_lp() {
  const size_t have = static_cast<size_t>(lp_.numberColumns());
  if (have >= cols_.size()) return;
  std::vector<CoinBigIndex> starts{0};
  std::vector<int> rows;
  std::vector<double> elements, lower, upper, cost;
  for (size_t k = have; k < cols_.size(); ++k) {
    const Col& c = cols_[k];
    double most = COIN_DBL_MAX;
    if (c.stock < 0) {
      rows.push_back(row_of_part_[static_cast<size_t>(c.part)]);
      elements.push_back(1.0);
      most = static_cast<double>(job_.qty[static_cast<size_t>(c.part)]);
    } else {
      for (int i = 0; i < n_; ++i) {
        if (c.count[static_cast<size_t>(i)] > 0 && row_of_part_[static_cast<size_t>(i)] >= 0) {
          rows.push_back(row_of_part_[static_cast<size_t>(i)]);
          elements.push_back(c.count[static_cast<size_t>(i)]);
        }
      }
      if (!bought(c.stock)) {
        rows.push_back(row_of_stock_[static_cast<size_t>(c.stock)]);
        elements.push_back(1.0);
      }
    }
    starts.push_back(static_cast<CoinBigIndex>(rows.size()));
    lower.push_back(0.0);
    upper.push_back(most);
    cost.push_back(c.cost);
  }
  lp_.addColumns(static_cast<int>(lower.size()), lower.data(), upper.data(), cost.data(),
                 starts.data(), rows.data(), elements.data());
}

void RackSolver::price_round(bool exact_round, const std::vector<double>& dual, int& added,
                             const std::vector<long>* most, bool full) {
  std::vector<double> pi(static_cast<size_t>(n_), 0.0);
  for (int r = 0; r < rows(); ++r) pi[static_cast<size_t>(part_of_row_[static_cast<size_t>(r)])] = std::max(0.0, dual[r]);
  const int stocks = static_cast<int>(job_.stock.size());
  for (int s = 0; s < stocks; ++s) {
    const double y = bought(s) ? 0.0 : std::min(0.0, dual[row_of_stock_[static_cast<size_t>(s)]]);
    const double length = static_cast<double>(job_.stock[static_cast<size_t>(s)]);
    const double base = bought(s) ? kBoughtPerLength * length * scale_
                                  : kRackPiece + kRackPiecePerLength * length * scale_;
    // Twice: a leftover counted as waste, and one kept as an offcut.
    for (int kind = 0; kind < 2; ++kind) {
      Job pricing;
      pricing.cut = job_.cut;
      pricing.len = job_.len;
      pricing.qty = most != nullptr ? *most : job_.qty;
      std::vector<double> value(static_cast<size_t>(n_));
      double floor = 0.0;
      if (kind == 0) {
        pricing.bar = {job_.stock[static_cast<size_t>(s)]};
        for (int i = 0; i < n_; ++i) {
          const double width = static_cast<double>(job_.len[static_cast<size_t>(i)]) +
                               static_cast<double>(job_.cut);
          value[static_cast<size_t>(i)] =
              pi[static_cast<size_t>(i)] > 0 ? pi[static_cast<size_t>(i)] + kWastePerLength * width * scale_ : 0.0;
        }
        floor = base + kWastePerLength * length * scale_ - y;
      } else {
        if (!(job_.min_offcut > 0.0f)) continue;
        const float room = static_cast<float>(length - static_cast<double>(job_.min_offcut));
        if (!(room > 0.0f)) continue;
        pricing.bar = {room};
        value = pi;
        floor = base + kNewOffcut - y;
      }
      floor += 1e-9 * std::max(1.0, std::fabs(floor));
      const PricingLimits quick{limits_.quick_nodes, 0, 200000};
      // Off every grid the exact search has no dynamic programming to hand over to, and
      // spends its nodes on proving the best where a column worth more than the floor is
      // all a round needs: fewer nodes first, all of them where a round finds none.
      const long nodes = off_grid_ && !full ? std::min(limits_.exact_nodes, limits_.exact_nodes_off_grid)
                                            : limits_.exact_nodes;
      const PricingLimits exact{nodes, 0, 200000};
      const BestPattern p = exact_round
                                ? best_pattern(pricing, 0, value, pricing.qty, floor, exact)
                                : quick_pattern(pricing, 0, value, pricing.qty, floor, quick);
      const size_t before = cols_.size();
      if (p.value > floor) add_pattern(s, p.count);
      for (const std::vector<int>& more : p.runners_up) add_pattern(s, more);
      added += static_cast<int>(cols_.size() - before);
    }
  }
}

void RackSolver::generate() {
  lp_.setLogLevel(0);
  lp_.messageHandler()->setLogLevel(0);
  lp_.setMaximumIterations(limits_.lp_iterations);
  lp_.resize(all_rows(), 0);
  for (int r = 0; r < rows(); ++r) {
    lp_.setRowLower(r, static_cast<double>(job_.qty[static_cast<size_t>(part_of_row_[static_cast<size_t>(r)])]));
    lp_.setRowUpper(r, COIN_DBL_MAX);
  }
  for (size_t k = 0; k < stock_of_row_.size(); ++k) {
    const int r = rows() + static_cast<int>(k);
    lp_.setRowLower(r, -COIN_DBL_MAX);
    lp_.setRowUpper(r, static_cast<double>(job_.on_hand[static_cast<size_t>(stock_of_row_[k])]));
  }
  // Start: the uncut pieces of each part, and as many pieces of one part as fit on each
  // length to buy. (The same on every rack length would be a hundred columns per length
  // that the LP hardly uses, and would fill the room for columns before any is priced.)
  for (int i : part_of_row_) {
    Col c{-1, i, {}, 0.0, uncut_cost(i)};
    cols_.push_back(c);
  }
  for (int i : part_of_row_) {
    for (int s = 0; s < static_cast<int>(job_.stock.size()); ++s) {
      if (!bought(s)) continue;
      std::vector<int> count(static_cast<size_t>(n_), 0);
      double leftover = 0.0;
      for (long k = 1; k <= job_.qty[static_cast<size_t>(i)]; ++k) {
        count[static_cast<size_t>(i)] = static_cast<int>(k);
        if (!exact_.fits(job_, s, count, leftover)) {
          count[static_cast<size_t>(i)] = static_cast<int>(k - 1);
          break;
        }
      }
      add_pattern(s, count);
    }
  }
  // The greedy plan of the whole demand: its patterns are columns from the start (the LP
  // starts near a plan that cuts what the stock can take), and it is a start of the
  // branch and bound too.
  greedy_uncut_ = repair(std::vector<long>(job_.qty.begin(), job_.qty.end()),
                         std::vector<long>(job_.on_hand.begin(), job_.on_hand.end()), greedy_);
  // Dual smoothing: each round prices at the duals halfway between those it priced at
  // last and the LP's, which damps the swings of the duals from round to round that make
  // a column generation tail off; where that finds nothing, the LP's own duals are
  // priced exactly, so the generation stops only when no column can lower the LP.
  constexpr double kSmoothing = 0.5;
  bool buys = false;
  for (int s = 0; s < static_cast<int>(job_.stock.size()); ++s) buys = buys || bought(s);
  const int max_columns = buys ? limits_.max_columns : limits_.max_columns_rack_alone;
  int quick_rounds = 0;
  std::vector<double> center;
  for (int round = 0; round < limits_.max_rounds; ++round) {
    sync_lp();
    lp_.primal();
    if (static_cast<int>(cols_.size()) >= max_columns) break;
    const double* dual = lp_.dualRowSolution();
    const std::vector<double> current(dual, dual + all_rows());
    std::vector<double> smoothed = current;
    if (!center.empty()) {
      for (size_t r = 0; r < smoothed.size(); ++r)
        smoothed[r] = kSmoothing * center[r] + (1.0 - kSmoothing) * current[r];
    }
    center = smoothed;
    int added = 0;
    if (quick_rounds < 4) {
      ++quick_rounds;
      price_round(false, smoothed, added);
      if (added > 0) continue;
    }
    quick_rounds = 0;
    // Where something must be bought, a long generation ends once the proven bound on
    // the length bought and the LP's bought length round up to the same lengths to buy,
    // the LP lying no further above the bound than half of what it leaves below the
    // rounded bound: the LP's optimum lies between the two, so no column can lower what
    // a plan must buy, and the room below the rounded bound is what the dive spends. The
    // tail it cuts off took more than half of the run at 100 part lengths; its columns
    // lower the waste a little, and the dive prices the patterns it needs.
    if (buys && static_cast<long>(cols_.size()) >= limits_.tail_columns) {
      const double in_lp = lp_bought_now();
      if (in_lp > 0.0) {
        // (Both conditions hold more easily the higher the bound.)
        auto ends = [&](double bound) {
          const double goal = round_up_to_stock(buy_, bound);
          return round_up_to_stock(buy_, in_lp) <= goal + 1e-9 * goal &&
                 in_lp - bound <= 0.5 * (goal - in_lp);
        };
        bought_bound_ = std::max(bought_bound_, bound_bought(Worth::kLoose));
        bool end = ends(bought_bound_);
        // Off every grid the looser bound decides where it ends the generation, and the
        // value from below where not even that would: the search per length runs only
        // between the two.
        if (!end && looser_) {
          const double above = bound_bought(Worth::kLooseUnder);
          if (above >= COIN_DBL_MAX || ends(std::max(bought_bound_, above))) {
            bought_bound_ = std::max(bought_bound_, bound_bought(Worth::kSearch));
            end = ends(bought_bound_);
          }
        }
        if (end) break;
      }
    }
    price_round(true, smoothed, added);
    if (added == 0) price_round(true, current, added);
    if (added == 0 && off_grid_) price_round(true, current, added, nullptr, true);
    if (added == 0) {
      converged_ = true;
      break;
    }
  }
  sync_lp();
  lp_.primal();
  lp_value_ = lp_.isProvenOptimal() ? lp_.objectiveValue() : -COIN_DBL_MAX;
  const double* dj = lp_.dualColumnSolution();
  reduced_.assign(dj, dj + cols_.size());
  lp_bought_ = lp_bought_now();
  bought_bound_ = std::max(bought_bound_, bound_bought(Worth::kLoose));
  // The looser bound, where it was one, gives way to the search per length only where
  // that could round up higher: not where it rounds up as the LP's bought length or the
  // value from the table from below do, which the search's bound does not exceed.
  if (looser_ && !buy_.empty()) {
    const double above =
        std::min(lp_bought_, std::max(bought_bound_, bound_bought(Worth::kLooseUnder)));
    if (round_up_to_stock(buy_, bought_bound_) <
        round_up_to_stock(buy_, above) - 1e-9 * std::max(1.0, above)) {
      bought_bound_ = std::max(bought_bound_, bound_bought(Worth::kSearch));
    }
  }
}

double RackSolver::lp_bought_now() const {
  const double* x = lp_.primalColumnSolution();
  double length = 0.0;
  for (size_t k = 0; k < cols_.size(); ++k) {
    if (cols_[k].stock >= 0 && bought(cols_[k].stock))
      length += x[k] * static_cast<double>(job_.stock[static_cast<size_t>(cols_[k].stock)]);
  }
  return length;
}

// A lower bound on the length bought by any plan that cuts every part, proven by a dual
// solution of the LP "buy the least length": cover the demand, rack lengths within their
// counts, bought lengths costing their length. Any values p[i] >= 0 of the parts for
// which no pattern of a bought length is worth more than the length, with m[s] the most
// a pattern of rack length s is worth, give the bound sum p[i] q[i] - sum on_hand[s] m[s]
// (the dual objective of that LP). The values come from the duals of the last LP, in
// length bought per piece, scaled down (Farley) until no bought pattern is worth more
// than its length; the most a pattern is worth is most_worth's table of every length at
// once, or else (loose) the looser table of most_worth_bound, or else the exact pricing's
// upper bound per length. Any upper bound of m serves: a larger m of a rack length takes
// more off, of a bought length scales down more. So the bound holds whether or not the
// column generation converged.
double RackSolver::bound_bought(Worth how) {
  const double* dual = lp_.dualRowSolution();
  std::vector<double> value(static_cast<size_t>(n_), 0.0);
  for (int r = 0; r < rows(); ++r) {
    value[static_cast<size_t>(part_of_row_[static_cast<size_t>(r)])] =
        std::max(0.0, dual[r]) / (kBoughtPerLength * scale_);
  }
  Job pricing;
  pricing.cut = job_.cut;
  pricing.len = job_.len;
  pricing.qty = job_.qty;
  const PricingLimits full{limits_.exact_nodes, 0, 200000};
  const int stocks = static_cast<int>(job_.stock.size());
  std::vector<double> most;
  looser_ = false;
  if (most_worth(job_, value, limits_.worth_cells, most)) {
  } else if (how != Worth::kSearch &&
             most_worth_bound(job_, value, limits_.worth_cells_coarse, most,
                              how == Worth::kLooseUnder)) {
    looser_ = true;
  } else if (how == Worth::kLooseUnder) {
    return COIN_DBL_MAX;
  } else {
    // The search per length, only for patterns worth more than the best column of the
    // length (which some valid pattern is worth), or than a length to buy itself (a
    // pattern worth no more leaves the ratio at 1); where it finds none, that floor is
    // the most.
    std::vector<double> known(static_cast<size_t>(stocks), 0.0);
    for (int s = 0; s < stocks; ++s) {
      if (bought(s)) known[static_cast<size_t>(s)] = static_cast<double>(job_.stock[static_cast<size_t>(s)]);
    }
    for (const Col& c : cols_) {
      if (c.stock < 0) continue;
      double worth = 0.0;
      for (int i = 0; i < n_; ++i) {
        if (c.count[static_cast<size_t>(i)] > 0)
          worth += value[static_cast<size_t>(i)] * c.count[static_cast<size_t>(i)];
      }
      double& k = known[static_cast<size_t>(c.stock)];
      k = std::max(k, worth);
    }
    most.assign(static_cast<size_t>(stocks), 0.0);
    for (int s = 0; s < stocks; ++s) {
      pricing.bar = {job_.stock[static_cast<size_t>(s)]};
      most[static_cast<size_t>(s)] =
          best_pattern(pricing, 0, value, pricing.qty, known[static_cast<size_t>(s)], full).upper;
    }
  }
  double ratio = 1.0;
  bool any_bought = false;
  for (int s = 0; s < stocks; ++s) {
    double& m = most[static_cast<size_t>(s)];
    m = std::max(0.0, m);
    if (!std::isfinite(m)) return 0.0;
    if (bought(s)) {
      any_bought = true;
      ratio = std::max(ratio, m / static_cast<double>(job_.stock[static_cast<size_t>(s)]));
    }
  }
  if (!any_bought) return 0.0;
  double bound = 0.0;
  for (int i = 0; i < n_; ++i)
    bound += value[static_cast<size_t>(i)] * static_cast<double>(job_.qty[static_cast<size_t>(i)]);
  for (int s = 0; s < stocks; ++s) {
    if (!bought(s))
      bound -= static_cast<double>(job_.on_hand[static_cast<size_t>(s)]) * most[static_cast<size_t>(s)];
  }
  bound /= ratio;
  // Float sums of the dual objective may err by a few units of their last place.
  bound -= 1e-9 * std::fabs(bound) + 1e-9;
  return std::max(0.0, bound);
}

std::vector<long> RackSolver::repair(std::vector<long> left, std::vector<long> rack_left,
                                     std::vector<std::pair<int, long>>& plan) {
  struct Open {
    int stock;
    std::vector<int> count;
  };
  std::vector<Open> open;
  const int stocks = static_cast<int>(job_.stock.size());
  for (int i = 0; i < n_; ++i) {
    while (left[static_cast<size_t>(i)] > 0) {
      // Best fit: the opened piece of stock the part leaves least of.
      int best = -1;
      double best_left = 0.0;
      for (size_t o = 0; o < open.size(); ++o) {
        std::vector<int> count = open[o].count;
        ++count[static_cast<size_t>(i)];
        double leftover = 0.0;
        if (exact_.fits(job_, open[o].stock, count, leftover) &&
            (best < 0 || leftover < best_left)) {
          best = static_cast<int>(o);
          best_left = leftover;
        }
      }
      if (best < 0) {
        // A new piece: the shortest rack piece that takes the part, else the longest
        // length to buy.
        int chosen = -1;
        std::vector<int> one(static_cast<size_t>(n_), 0);
        one[static_cast<size_t>(i)] = 1;
        for (int s = 0; s < stocks; ++s) {
          double leftover = 0.0;
          if (bought(s) || rack_left[static_cast<size_t>(s)] <= 0 ||
              !exact_.fits(job_, s, one, leftover))
            continue;
          if (chosen < 0 || job_.stock[static_cast<size_t>(s)] < job_.stock[static_cast<size_t>(chosen)]) chosen = s;
        }
        if (chosen < 0) {
          for (int s = 0; s < stocks; ++s) {
            double leftover = 0.0;
            if (!bought(s) || !exact_.fits(job_, s, one, leftover)) continue;
            if (chosen < 0 || job_.stock[static_cast<size_t>(s)] > job_.stock[static_cast<size_t>(chosen)]) chosen = s;
          }
        }
        if (chosen < 0) break;  // no stock takes this part: its pieces stay uncut
        if (!bought(chosen)) --rack_left[static_cast<size_t>(chosen)];
        open.push_back(Open{chosen, std::vector<int>(static_cast<size_t>(n_), 0)});
        best = static_cast<int>(open.size()) - 1;
      }
      ++open[static_cast<size_t>(best)].count[static_cast<size_t>(i)];
      --left[static_cast<size_t>(i)];
    }
  }
  for (const Open& o : open) {
    const int k = add_pattern(o.stock, o.count);
    if (k >= 0) plan.emplace_back(k, 1);
  }
  return left;
}

// A plan that buys no more than `goal`, by a dive on the LP of the demand left that
// backtracks: the residual LP (demand less what is taken, rack counts less the pieces
// taken) is solved, with exact pricing where the patterns at hand do not allow the goal,
// and a node is given up where what is bought so far and the LP's bought length, rounded
// up to the lengths to buy, lie above the goal. Where at most limits_.pack_pieces pieces
// are left, pack_rest tries to cut them within what the goal leaves to buy. Otherwise
// every pattern the LP cuts whole is taken as often; where it cuts none whole, one piece
// of stock of each of the patterns it cuts most is tried in turn, the c-th after the
// first spending c of the path's discrepancies. Within counts of nodes (LP solves),
// pricing rounds and packing nodes. Sets x (times per column; the columns it adds come
// after the others) and returns true when it found a plan cutting every part; the LP's
// rows are the whole job's again either way, its solution not.
bool RackSolver::dive(double goal, std::vector<double>& x) {
  struct Node {
    std::vector<long> left, rack_left;
    double bought = 0.0;
  };
  long nodes = 0;
  int pricing_rounds = 0;
  long pack_nodes_left = limits_.pack_nodes_in_all;
  std::vector<std::pair<int, long>> taken;
  auto within = [&](double length) {
    return round_up_to_stock(buy_, length) <= goal + 1e-9 * std::max(1.0, goal);
  };
  auto set_residual = [&](const Node& node) {
    for (int r = 0; r < rows(); ++r) {
      lp_.setRowLower(r, static_cast<double>(node.left[static_cast<size_t>(part_of_row_[static_cast<size_t>(r)])]));
    }
    for (size_t k = 0; k < stock_of_row_.size(); ++k) {
      lp_.setRowUpper(rows() + static_cast<int>(k),
                      static_cast<double>(node.rack_left[static_cast<size_t>(stock_of_row_[k])]));
    }
    for (size_t k = 0; k < cols_.size(); ++k) {
      if (cols_[k].stock < 0)
        lp_.setColumnUpper(static_cast<int>(k), static_cast<double>(node.left[static_cast<size_t>(cols_[k].part)]));
    }
  };
  auto lp_bought = [&]() {
    const double* v = lp_.primalColumnSolution();
    double b = 0.0;
    for (size_t k = 0; k < cols_.size(); ++k) {
      if (cols_[k].stock >= 0 && bought(cols_[k].stock))
        b += v[k] * static_cast<double>(job_.stock[static_cast<size_t>(cols_[k].stock)]);
    }
    return b;
  };
  auto lp_uncut = [&]() {
    const double* v = lp_.primalColumnSolution();
    double u = 0.0;
    for (size_t k = 0; k < cols_.size(); ++k) if (cols_[k].stock < 0) u += v[k];
    return u;
  };
  auto take = [&](Node& node, int k, long t) {
    const Col& c = cols_[static_cast<size_t>(k)];
    for (int i = 0; i < n_; ++i) {
      long& l = node.left[static_cast<size_t>(i)];
      l = std::max(0L, l - t * c.count[static_cast<size_t>(i)]);
    }
    if (bought(c.stock)) node.bought += static_cast<double>(t) * static_cast<double>(job_.stock[static_cast<size_t>(c.stock)]);
    else node.rack_left[static_cast<size_t>(c.stock)] -= t;
    taken.emplace_back(k, t);
  };
  std::function<bool(Node, int)> visit = [&](Node node, int discrepancies) -> bool {
    bool any = false;
    for (long l : node.left) any = any || l > 0;
    if (!any) return true;
    if (nodes >= limits_.dive_nodes) return false;
    ++nodes;
    sync_lp();
    set_residual(node);
    lp_.dual();
    if (!lp_.isProvenOptimal()) lp_.primal();
    if (!lp_.isProvenOptimal()) return false;
    while (!(within(node.bought + lp_bought()) && lp_uncut() < 1e-6)) {
      if (pricing_rounds >= limits_.dive_pricing_rounds) return false;
      ++pricing_rounds;
      const double* dual = lp_.dualRowSolution();
      const std::vector<double> current(dual, dual + all_rows());
      // The quick pricing first; the exact one where it finds nothing.
      int added = 0;
      price_round(false, current, added, &node.left);
      if (added == 0) price_round(true, current, added, &node.left, true);
      if (added == 0) return false;
      sync_lp();
      lp_.primal();
      if (!lp_.isProvenOptimal()) return false;
    }
    // A rest of a few dozen pieces is packed piece by piece within the budget the goal
    // leaves: the LP's fractions there no longer tell which whole patterns fit.
    long pieces_left = 0;
    for (long l : node.left) pieces_left += l;
    if (pieces_left <= limits_.pack_pieces && pack_nodes_left > 0) {
      std::vector<RackPattern> rest;
      long spent = 0;
      const bool packed = pack_rest(job_, exact_, node.left, node.rack_left, goal - node.bought,
                                    std::min(limits_.pack_nodes, pack_nodes_left), rest, &spent);
      pack_nodes_left -= spent;
      if (packed) {
        for (const RackPattern& p : rest) {
          const int k = add_pattern(p.stock, p.count);
          if (k < 0) return false;  // cannot happen
          taken.emplace_back(k, 1);
        }
        return true;
      }
    }
    const double* v = lp_.primalColumnSolution();
    const size_t mark = taken.size();
    std::vector<std::pair<double, int>> partial;
    Node next = node;
    for (size_t k = 0; k < cols_.size(); ++k) {
      if (cols_[k].stock < 0) continue;
      const double t = std::floor(v[k] + 1e-7);
      // The LP keeps each rack length within what is left of it, up to its tolerances:
      // what is taken is checked against the count all the same.
      const long whole = static_cast<long>(t);
      const long room = bought(cols_[k].stock) ? std::max(1L, whole)
                                               : next.rack_left[static_cast<size_t>(cols_[k].stock)];
      if (whole >= 1 && room > 0) take(next, static_cast<int>(k), std::min(room, whole));
      else if (whole < 1 && v[k] > 1e-9 && room > 0) partial.emplace_back(-v[k], static_cast<int>(k));
    }
    if (taken.size() > mark) {
      if (visit(std::move(next), discrepancies)) return true;
      taken.resize(mark);
      return false;
    }
    if (partial.empty()) return false;
    std::stable_sort(partial.begin(), partial.end());
    const int tries = std::min(static_cast<int>(partial.size()), limits_.dive_candidates);
    for (int c = 0; c < tries && c <= discrepancies; ++c) {
      Node one = node;
      take(one, partial[static_cast<size_t>(c)].second, 1);
      if (visit(std::move(one), discrepancies - c)) return true;
      taken.resize(mark);
      if (nodes >= limits_.dive_nodes) return false;
    }
    return false;
  };
  Node root{std::vector<long>(job_.qty.begin(), job_.qty.end()),
            std::vector<long>(job_.on_hand.begin(), job_.on_hand.end()), 0.0};
  const bool found = visit(root, limits_.dive_discrepancies);
  set_residual(root);  // the LP's rows back to the whole job
  if (!found) return false;
  x.assign(cols_.size(), 0.0);
  for (const auto& [k, t] : taken) x[static_cast<size_t>(k)] += static_cast<double>(t);
  return true;
}

std::vector<double> RackSolver::branch_and_bound(const std::vector<double>& start) {
  // Only columns that can be in a plan cheaper than the start take part: a column whose
  // reduced cost at the LP's optimum exceeds what the start costs above the LP value
  // would lift any plan using it above the start (reduced-cost fixing), and of the rest
  // the kCbcColumns cheapest by reduced cost; the start's columns, and those made after
  // the last solve, always.
  constexpr size_t kCbcColumns = 1500;
  double start_total = 0.0;
  for (size_t k = 0; k < cols_.size(); ++k) start_total += cols_[k].cost * start[k];
  const double gap = start_total - lp_value_ + 1e-9 * std::max(1.0, std::fabs(start_total));
  std::vector<std::pair<double, int>> candidates;
  std::vector<int> use;
  for (size_t k = 0; k < cols_.size(); ++k) {
    if (start[k] > 0 || k >= reduced_.size()) {
      use.push_back(static_cast<int>(k));
    } else if (reduced_[k] <= gap) {
      candidates.emplace_back(reduced_[k], static_cast<int>(k));
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t c = 0; c < candidates.size() && c < kCbcColumns; ++c) use.push_back(candidates[c].second);
  std::sort(use.begin(), use.end());
  const int ncols = static_cast<int>(use.size());
  CoinPackedMatrix matrix(true, 0, 0);
  matrix.setDimensions(all_rows(), 0);
  std::vector<double> lower(static_cast<size_t>(ncols), 0.0), upper(static_cast<size_t>(ncols)),
      objective(static_cast<size_t>(ncols));
  double start_cost = 0.0;
  for (int k = 0; k < ncols; ++k) {
    const Col& c = cols_[static_cast<size_t>(use[static_cast<size_t>(k)])];
    std::vector<int> rows;
    std::vector<double> elements;
    double most = 0.0;
    if (c.stock < 0) {
      rows.push_back(row_of_part_[static_cast<size_t>(c.part)]);
      elements.push_back(1.0);
      most = static_cast<double>(job_.qty[static_cast<size_t>(c.part)]);
    } else {
      for (int i = 0; i < n_; ++i) {
        const int r = row_of_part_[static_cast<size_t>(i)];
        if (c.count[static_cast<size_t>(i)] > 0 && r >= 0) {
          rows.push_back(r);
          elements.push_back(c.count[static_cast<size_t>(i)]);
          most = std::max(most, std::ceil(static_cast<double>(job_.qty[static_cast<size_t>(i)]) /
                                          c.count[static_cast<size_t>(i)]));
        }
      }
      if (!bought(c.stock)) {
        rows.push_back(row_of_stock_[static_cast<size_t>(c.stock)]);
        elements.push_back(1.0);
        most = std::min(most, static_cast<double>(job_.on_hand[static_cast<size_t>(c.stock)]));
      }
    }
    matrix.appendCol(static_cast<int>(rows.size()), rows.data(), elements.data());
    upper[static_cast<size_t>(k)] = most;
    objective[static_cast<size_t>(k)] = c.cost;
    start_cost += c.cost * start[static_cast<size_t>(use[static_cast<size_t>(k)])];
  }
  std::vector<double> row_lower(static_cast<size_t>(all_rows())), row_upper(static_cast<size_t>(all_rows()));
  for (int r = 0; r < rows(); ++r) {
    row_lower[static_cast<size_t>(r)] = static_cast<double>(job_.qty[static_cast<size_t>(part_of_row_[static_cast<size_t>(r)])]);
    row_upper[static_cast<size_t>(r)] = COIN_DBL_MAX;
  }
  for (size_t k = 0; k < stock_of_row_.size(); ++k) {
    row_lower[static_cast<size_t>(rows()) + k] = -COIN_DBL_MAX;
    row_upper[static_cast<size_t>(rows()) + k] =
        static_cast<double>(job_.on_hand[static_cast<size_t>(stock_of_row_[k])]);
  }
  OsiClpSolverInterface solver;
  solver.messageHandler()->setLogLevel(0);
  solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), row_lower.data(),
                     row_upper.data());
  for (int k = 0; k < ncols; ++k) solver.setInteger(k);
  solver.getModelPtr()->setMaximumIterations(limits_.lp_iterations);
  CbcModel model(solver);
  model.setLogLevel(0);
  model.messageHandler()->setLogLevel(0);
  model.setNumberThreads(0);
  model.setMaximumNodes(limits_.cbc_nodes);
  // The search looks for a plan near the LP among many near ones, not for a proof: each
  // node without strong branching costs about half as much.
  model.setNumberStrong(0);
  model.setNumberBeforeTrust(0);
  std::vector<double> start_used(static_cast<size_t>(ncols));
  for (int k = 0; k < ncols; ++k)
    start_used[static_cast<size_t>(k)] = start[static_cast<size_t>(use[static_cast<size_t>(k)])];
  model.setBestSolution(start_used.data(), ncols, start_cost, false);
  model.setAllowableGap(1e-7);
  model.branchAndBound();
  const double* solution = model.bestSolution();
  if (solution == nullptr) return start;
  std::vector<double> x(cols_.size(), 0.0);
  double cost = 0.0;
  for (int k = 0; k < ncols; ++k) {
    const size_t col = static_cast<size_t>(use[static_cast<size_t>(k)]);
    x[col] = std::floor(solution[k] + 0.5);
    cost += x[col] * cols_[col].cost;
  }
  // Only a plan that covers the demand within the counts, and costs less, replaces it.
  std::vector<double> covered(static_cast<size_t>(n_), 0.0), used(job_.stock.size(), 0.0);
  for (size_t k = 0; k < cols_.size(); ++k) {
    const Col& c = cols_[k];
    if (x[k] == 0) continue;
    if (c.stock < 0) {
      covered[static_cast<size_t>(c.part)] += x[k];
      continue;
    }
    used[static_cast<size_t>(c.stock)] += x[k];
    for (int i = 0; i < n_; ++i) covered[static_cast<size_t>(i)] += x[k] * c.count[static_cast<size_t>(i)];
  }
  for (int i = 0; i < n_; ++i) {
    if (covered[static_cast<size_t>(i)] < static_cast<double>(job_.qty[static_cast<size_t>(i)])) return start;
  }
  for (size_t s = 0; s < job_.stock.size(); ++s) {
    if (!bought(static_cast<int>(s)) && used[s] > static_cast<double>(job_.on_hand[s])) return start;
  }
  return cost < start_cost ? x : start;
}

// Pieces cut beyond a quantity (the cover lets a plan cut more than asked) go back where
// that costs least: the LP priced each pattern with its leftover, and a piece given back
// lengthens one. For each part, step by step, k pieces come off one copy of a pattern
// (split off from the others of it), the k and the pattern whose cost changes least per
// piece: a copy emptied is not cut at all, a leftover below MIN OFFCUT grows into an
// offcut, and an offcut already made grows before a second is made (ten parts of 1000
// from two bars of 6 x 1000 leave one offcut of 2000, not two of 1000). Each step checks
// at most a count of patterns; past that the rest goes back in bulk.
void RackSolver::give_back(std::vector<RackPattern>& entries, std::vector<long>& not_cut) const {
  constexpr long kGiveBackChecks = 200000;
  long checks = 0;
  auto cost_of = [&](int stock, const std::vector<int>& count, double leftover) {
    for (int c : count) {
      if (c > 0) return pattern_cost(stock, leftover);
    }
    return 0.0;  // nothing cut: the stock stays whole
  };
  std::vector<long> cut(static_cast<size_t>(n_), 0);
  for (const RackPattern& e : entries) {
    for (int i = 0; i < n_; ++i) cut[static_cast<size_t>(i)] += e.times * e.count[static_cast<size_t>(i)];
  }
  for (int i = 0; i < n_; ++i) {
    const size_t part = static_cast<size_t>(i);
    long extra = cut[part] - job_.qty[part];
    while (extra > 0 && checks < kGiveBackChecks) {
      int best = -1;
      int best_k = 0;
      double best_ratio = 0.0, best_leftover = 0.0;
      for (size_t e = entries.size(); e-- > 0;) {
        const RackPattern& p = entries[e];
        if (p.times == 0 || p.count[part] == 0) continue;
        const double old_cost = cost_of(p.stock, p.count, p.leftover);
        std::vector<int> count = p.count;
        const long most = std::min<long>(p.count[part], extra);
        for (long k = 1; k <= most; ++k) {
          --count[part];
          double leftover = 0.0;
          ++checks;
          if (!exact_.fits(job_, p.stock, count, leftover)) break;  // cannot happen
          const double ratio = (cost_of(p.stock, count, leftover) - old_cost) / static_cast<double>(k);
          if (best < 0 || ratio < best_ratio) {
            best = static_cast<int>(e);
            best_k = static_cast<int>(k);
            best_ratio = ratio;
            best_leftover = leftover;
          }
        }
      }
      if (best < 0) break;
      size_t lighter = static_cast<size_t>(best);
      if (entries[lighter].times > 1) {
        // One copy splits off and loses the pieces.
        RackPattern one = entries[lighter];
        one.times = 1;
        --entries[lighter].times;
        entries.push_back(std::move(one));
        lighter = entries.size() - 1;
      }
      entries[lighter].count[part] -= best_k;
      entries[lighter].leftover = best_leftover;
      extra -= best_k;
    }
    if (extra > 0) give_back_in_bulk(entries, i, extra);
    if (extra < 0) not_cut[part] = -extra;
  }
}

// The rest of the pieces of a part beyond its quantity, from the last patterns first:
// every copy of a pattern loses as many as it can where that is whole, else one copy is
// split off and loses what is left; pass after pass, as a split copy leaves the others
// of its pattern with their pieces.
void RackSolver::give_back_in_bulk(std::vector<RackPattern>& entries, int part, long extra) const {
  const size_t i = static_cast<size_t>(part);
  for (bool progress = true; extra > 0 && progress;) {
    progress = false;
    for (size_t e = entries.size(); e-- > 0 && extra > 0;) {
      RackPattern& p = entries[e];
      const int c = p.count[i];
      if (c == 0 || p.times == 0) continue;
      const long each = std::min<long>(c, extra / p.times);
      if (each > 0) {
        p.count[i] -= static_cast<int>(each);
        extra -= each * p.times;
        progress = true;
      }
      if (extra > 0 && p.count[i] > 0) {
        RackPattern one = p;
        one.times = 1;
        const long take = std::min<long>(one.count[i], extra);
        one.count[i] -= static_cast<int>(take);
        extra -= take;
        --p.times;
        entries.push_back(std::move(one));
        progress = true;
      }
    }
  }
}

RackPlan RackSolver::finish(const std::vector<double>& x) const {
  RackPlan plan;
  plan.not_cut.assign(static_cast<size_t>(n_), 0);
  std::vector<RackPattern> entries;
  for (size_t k = 0; k < cols_.size(); ++k) {
    const long times = static_cast<long>(x[k]);
    if (times <= 0) continue;
    if (cols_[k].stock < 0) continue;
    entries.push_back(RackPattern{cols_[k].stock, times, cols_[k].count, cols_[k].leftover});
  }
  give_back(entries, plan.not_cut);
  // Recount leftovers, drop empty patterns (their stock is not cut), merge equal ones.
  std::map<std::pair<int, std::vector<int>>, long> merged;
  for (const RackPattern& e : entries) {
    bool any = false;
    for (int c : e.count) any = any || c > 0;
    if (!any || e.times <= 0) continue;
    merged[{e.stock, e.count}] += e.times;
  }
  for (const auto& [key, times] : merged) {
    RackPattern p{key.first, times, key.second, 0.0};
    if (!exact_.fits(job_, p.stock, p.count, p.leftover)) continue;  // cannot happen
    plan.patterns.push_back(p);
  }
  // Longest stock first, rack before bought, then most pieces of stock.
  std::stable_sort(plan.patterns.begin(), plan.patterns.end(),
                   [&](const RackPattern& a, const RackPattern& b) {
                     const float la = job_.stock[static_cast<size_t>(a.stock)];
                     const float lb = job_.stock[static_cast<size_t>(b.stock)];
                     if (la != lb) return la > lb;
                     if (bought(a.stock) != bought(b.stock)) return !bought(a.stock);
                     if (a.times != b.times) return a.times > b.times;
                     return a.count > b.count;
                   });
  return plan;
}

RackSolution RackSolver::solve() {
  RackSolution solution;
  if (part_of_row_.empty()) {
    solution.plan.not_cut.assign(static_cast<size_t>(n_), 0);
    return solution;
  }
  generate();
  // The LP rounded down, and the repair of what it leaves.
  const double* lpx = lp_.primalColumnSolution();
  std::vector<double> start(cols_.size(), 0.0);
  std::vector<long> left(job_.qty.begin(), job_.qty.end());
  std::vector<long> rack_left(job_.on_hand.begin(), job_.on_hand.end());
  for (size_t k = 0; k < cols_.size(); ++k) {
    if (cols_[k].stock < 0) continue;
    const double t = std::floor(lpx[k] + 1e-7);
    if (t <= 0) continue;
    start[k] = t;
    if (!bought(cols_[k].stock)) rack_left[static_cast<size_t>(cols_[k].stock)] -= static_cast<long>(t);
    for (int i = 0; i < n_; ++i)
      left[static_cast<size_t>(i)] -= static_cast<long>(t) * cols_[k].count[static_cast<size_t>(i)];
  }
  for (long& l : left) l = std::max(0L, l);
  std::vector<std::pair<int, long>> repaired;
  const std::vector<long> uncut = repair(left, rack_left, repaired);
  start.resize(cols_.size(), 0.0);
  for (const auto& [k, t] : repaired) start[static_cast<size_t>(k)] += static_cast<double>(t);
  for (size_t k = 0; k < cols_.size(); ++k) {
    if (cols_[k].stock < 0) start[k] = static_cast<double>(uncut[static_cast<size_t>(cols_[k].part)]);
  }
  // The greedy plan of the whole demand where it costs less than the LP's rounding.
  std::vector<double> greedy(cols_.size(), 0.0);
  for (const auto& [k, t] : greedy_) greedy[static_cast<size_t>(k)] += static_cast<double>(t);
  for (size_t k = 0; k < cols_.size(); ++k) {
    if (cols_[k].stock < 0) greedy[k] = static_cast<double>(greedy_uncut_[static_cast<size_t>(cols_[k].part)]);
  }
  auto cost_of = [&](const std::vector<double>& v) {
    double c = 0.0;
    for (size_t k = 0; k < cols_.size(); ++k) c += v[k] * cols_[k].cost;
    return c;
  };
  if (cost_of(greedy) < cost_of(start)) start = greedy;
  // A start that buys more than the bound rounded up: the dive toward it, whose plan
  // starts the branch and bound where it costs less. A plan at the bound on a large LP
  // is kept as it stands (cbc_columns_at_bound).
  bool at_bound = false;
  if (!buy_.empty() && bought_bound_ > 0.0) {
    const double goal = round_up_to_stock(buy_, bought_bound_);
    auto bought_by = [&](const std::vector<double>& v) {
      double length = 0.0;
      for (size_t k = 0; k < v.size(); ++k) {
        if (cols_[k].stock >= 0 && bought(cols_[k].stock))
          length += v[k] * static_cast<double>(job_.stock[static_cast<size_t>(cols_[k].stock)]);
      }
      return length;
    };
    at_bound = bought_by(start) <= goal + 1e-9 * goal;
    std::vector<double> dived;
    const bool found = !at_bound && dive(goal, dived);
    start.resize(cols_.size(), 0.0);
    if (found) {
      dived.resize(cols_.size(), 0.0);
      if (cost_of(dived) < cost_of(start)) start = dived;
      at_bound = bought_by(start) <= goal + 1e-9 * goal;
    }
  }
  const std::vector<double> x =
      at_bound && static_cast<long>(cols_.size()) > limits_.cbc_columns_at_bound
          ? start
          : branch_and_bound(start);
  solution.plan = finish(x);
  solution.columns = static_cast<int>(cols_.size());
  solution.lp_bought = lp_bought_;
  solution.bought_bound = bought_bound_;
  solution.converged = converged_;
  for (const RackPattern& p : solution.plan.patterns) {
    if (bought(p.stock))
      solution.bought += static_cast<double>(job_.stock[static_cast<size_t>(p.stock)]) * static_cast<double>(p.times);
    solution.waste += waste_of(job_, exact_, p.leftover) * static_cast<double>(p.times);
  }
  return solution;
}

}  // namespace

RackSolution solve_rack(const RackJob& job, const RackLimits& limits) {
  RackSolver solver(job, limits);
  return solver.solve();
}

}  // namespace kestor::ls
