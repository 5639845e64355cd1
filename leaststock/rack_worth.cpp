// Upper bounds on what a pattern is worth on each stock length at once (rack.h,
// most_worth): one table over the room of the longest length, where the k-th entry is
// the most the parts can be worth with widths of at most k steps.
//
// Why it is exact: a pattern fits its stock when the widths of its pieces (length + cut)
// add up to at most the stock length + one cut + the tolerance. Where every length and
// the cut width are whole multiples of the grid, each width is a whole number of steps
// and the room, rounded down to whole steps (the tolerance is below one), holds exactly
// the patterns that fit; so the entry of a length's room is the most any of them is
// worth. (Off every grid the table is not made: widths rounded onto one would only bound
// the most, and more loosely than the search per length does.) One table serves every
// length: it costs the pieces' binary splits times the longest room in steps, where a
// search per length costs its nodes for each.
#include "rack.h"

#include "fit_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestor::ls {

namespace {

// The coarsest grid of 1, 1/2, 1/4 or 1/8 that every stock length, part length and the
// cut width lie on, or 0 where none does.
double grid_of(const RackJob& job) {
  for (double grid : {1.0, 0.5, 0.25, 0.125}) {
    auto on = [&](float v) {
      const double steps = static_cast<double>(v) / grid;
      return std::floor(steps) == steps;
    };
    bool all = on(job.cut);
    for (float v : job.stock) all = all && on(v);
    for (float v : job.len) all = all && on(v);
    if (all) return grid;
  }
  return 0.0;
}

}  // namespace

bool most_worth(const RackJob& job, const std::vector<double>& value, long max_cells,
                std::vector<double>& most) {
  const double grid = grid_of(job);
  if (grid == 0.0) return false;
  const double cut = static_cast<double>(job.cut);
  double top = 0.0;
  std::vector<size_t> room(job.stock.size());
  for (size_t s = 0; s < job.stock.size(); ++s) {
    // Rounded up a little beyond the double's own rounding, which a whole number of steps
    // plus the tolerance's fraction of one lies far from.
    const double steps = (static_cast<double>(job.stock[s]) + cut + opt::TOLERANCE) / grid;
    if (!(steps >= 0.0) || steps > static_cast<double>(max_cells)) return false;
    room[s] = static_cast<size_t>(std::floor(steps * (1.0 + 1e-12) + 1e-9));
    top = std::max(top, static_cast<double>(room[s]));
  }
  const size_t cap = static_cast<size_t>(top);
  struct Item {
    size_t weight;
    double worth;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < job.len.size(); ++i) {
    if (!(value[i] > 0.0) || job.qty[i] <= 0) continue;
    const double w = std::floor((static_cast<double>(job.len[i]) + cut) / grid);
    if (!(w >= 1.0)) return false;  // a piece of no width: no table
    if (w > static_cast<double>(cap)) continue;
    const size_t weight = static_cast<size_t>(w);
    long left = std::min<long>(job.qty[i], static_cast<long>(cap / weight));
    for (long chunk = 1; left > 0; chunk *= 2) {
      const long take = std::min(chunk, left);
      items.push_back(Item{weight * static_cast<size_t>(take), value[i] * static_cast<double>(take)});
      left -= take;
    }
  }
  if (static_cast<double>(items.size()) * static_cast<double>(cap + 1) > static_cast<double>(max_cells))
    return false;
  std::vector<double> best(cap + 1, 0.0);
  for (const Item& it : items) {
    for (size_t c = cap; c >= it.weight; --c) {
      best[c] = std::max(best[c], best[c - it.weight] + it.worth);
      if (c == it.weight) break;
    }
  }
  most.assign(job.stock.size(), 0.0);
  for (size_t s = 0; s < job.stock.size(); ++s) most[s] = best[room[s]];
  return true;
}

}  // namespace kestor::ls
