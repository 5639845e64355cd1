// The patterns a solve works with, and the small sums over plans that every stage uses.
// A Column is a pattern as the LP and the integer search see it (a bar slot and the
// pieces of each part); an Entry is a pattern of a plan being built, with how many bars
// are cut that way. The patterns held in a ColumnSet are each held once, in the order
// they came, so that the LP's columns and the branch and bound's variables keep one
// order on every run: the order decides ties, and so the plan.
#pragma once

#include "least_stock.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace kestor::ls {

struct Column {
  int bar;
  std::vector<int> count;
};

struct Entry {
  int bar;
  std::vector<int> count;
  long times;
};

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
  int size() const { return static_cast<int>(columns_.size()); }

 private:
  std::map<std::pair<int, std::vector<int>>, int> index_;
  std::vector<Column> columns_;
};

// More bars than any pattern of a plan is cut (a job has at most 100 parts of at most
// 32767 pieces): what an LP or a branch and bound hands back is never read as more.
inline constexpr long MOST_TIMES = 1L << 30;

// The unit in which the LP and the branch and bound count stock: 1, or for bars of 2^50
// and more the power of two that brings the longest to about 2^40, since CLP refuses a
// cost of 1e25 or more. A power of two scales every cost exactly, and jobs of ordinary
// lengths keep their arithmetic as it is.
inline double stock_unit(const Job& job) {
  double longest = 0.0;
  for (float b : job.bar) longest = std::max(longest, static_cast<double>(b));
  if (!(longest >= 0x1p50)) return 1.0;
  int exp = 0;
  std::frexp(longest, &exp);
  return std::ldexp(1.0, exp - 41);
}

// The slack allowed for the LP's rounding when a stock is compared with a bound.
inline double tolerance_of(double stock) { return 1e-9 * std::max(1.0, std::fabs(stock)); }

inline double entries_stock(const Job& job, const std::vector<Entry>& entries) {
  double stock = 0.0;
  for (const Entry& e : entries) {
    stock += static_cast<double>(job.bar[e.bar]) * static_cast<double>(e.times);
  }
  return stock;
}

// Pieces of each part that a plan cuts.
inline std::vector<long> pieces_cut(const Job& job, const std::vector<Entry>& plan) {
  std::vector<long> cut(job.len.size(), 0);
  for (const Entry& e : plan) {
    for (size_t i = 0; i < cut.size(); ++i) cut[i] += e.times * e.count[i];
  }
  return cut;
}

// The demand that a plan cutting `cut` leaves uncut.
inline std::vector<long> demand_left(const std::vector<long>& demand,
                                     const std::vector<long>& cut) {
  std::vector<long> left(demand.size());
  for (size_t i = 0; i < demand.size(); ++i) left[i] = std::max(0L, demand[i] - cut[i]);
  return left;
}

inline bool anything(const std::vector<long>& demand) {
  for (long q : demand) {
    if (q > 0) return true;
  }
  return false;
}

inline void append(std::vector<Entry>& to, const std::vector<Entry>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace kestor::ls
