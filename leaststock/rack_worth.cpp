// Upper bounds on what a pattern is worth on each stock length at once (rack.h,
// most_worth, most_worth_bound): one table over the room of the longest length, where the
// k-th entry is the most the parts can be worth with widths of at most k steps.
//
// Why it bounds: a pattern fits its stock when the widths of its pieces (length + cut)
// add up to at most the stock length + one cut + the tolerance. Each width rounded down
// to whole steps and each room (length + cut + tolerance) rounded down to whole steps
// after that keep every pattern that fits within its room in steps (a sum of widths
// rounded down is at most the sum rounded down), so the entry of a length's room is at
// least the most any pattern that fits is worth. Where every length and the cut width are
// whole multiples of the grid, the widths lose nothing and the room (the tolerance is
// below one step) holds exactly the patterns that fit: the table is exact (most_worth).
// Off every such grid, a grid fine enough for the numbers but coarse enough for a small
// table gives a looser bound (most_worth_bound); each piece of a pattern gains less than
// one step of room. Widths rounded up and rooms down instead hold only patterns that fit,
// which bounds the most from below (most_worth_bound's `under`). One table serves every length: it costs the pieces' binary splits
// times the longest room in steps, where a search per length costs its nodes for each.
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

// (len + cut) / grid rounded down to whole steps, exactly: the sum of two floats in a
// double can round up past a whole step that the exact sum lies just below.
double steps_down(double len, double cut, double grid) {
  const double sum = len + cut;
  const double back = sum - len;
  const double error = (len - (sum - back)) + (cut - back);  // sum + error is exact
  const double steps = std::floor(sum / grid);
  return error < 0.0 && steps == sum / grid ? steps - 1.0 : steps;
}

// The table on `grid`; false where a piece has no width in steps or the table would
// hold more than max_cells cells.
bool worth_on_grid(const RackJob& job, const std::vector<double>& value, double grid,
                   long max_cells, std::vector<double>& most, bool under = false) {
  const double cut = static_cast<double>(job.cut);
  double top = 0.0;
  std::vector<size_t> room(job.stock.size());
  for (size_t s = 0; s < job.stock.size(); ++s) {
    // Rounded up a little beyond the double's own rounding, which a whole number of steps
    // plus the tolerance's fraction of one lies far from.
    const double steps = (static_cast<double>(job.stock[s]) + cut + opt::TOLERANCE) / grid;
    if (!(steps >= 0.0) || steps > static_cast<double>(max_cells)) return false;
    // (Under: rounded down as far, so that every room in steps lies within its length.)
    room[s] = under ? static_cast<size_t>(std::max(0.0, std::floor(steps * (1.0 - 1e-12) - 1e-9)))
                    : static_cast<size_t>(std::floor(steps * (1.0 + 1e-12) + 1e-9));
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
    const double w =
        under ? std::ceil((static_cast<double>(job.len[i]) + cut) / grid * (1.0 + 1e-12) + 1e-9)
              : steps_down(static_cast<double>(job.len[i]), cut, grid);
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

}  // namespace

double rack_grid(const RackJob& job) { return grid_of(job); }

bool most_worth(const RackJob& job, const std::vector<double>& value, long max_cells,
                std::vector<double>& most) {
  const double grid = grid_of(job);
  if (grid == 0.0) return false;
  return worth_on_grid(job, value, grid, max_cells, most);
}

bool most_worth_bound(const RackJob& job, const std::vector<double>& value, long max_cells,
                      std::vector<double>& most, bool under) {
  // The finest power of two whose table stays within max_cells: start where the longest
  // room alone takes all the cells, and double the step until the table fits.
  double longest = 0.0;
  for (float s : job.stock) longest = std::max(longest, static_cast<double>(s));
  const double room = longest + static_cast<double>(job.cut) + opt::TOLERANCE;
  if (!(room > 0.0) || !std::isfinite(room) || max_cells < 1) return false;
  int exponent = 0;
  std::frexp(room / static_cast<double>(max_cells), &exponent);
  for (int tries = 0; tries < 64; ++tries, ++exponent) {
    const double grid = std::ldexp(1.0, exponent);
    if (worth_on_grid(job, value, grid, max_cells, most, under)) return true;
    // A piece narrower than a step: a coarser grid only makes that worse.
    bool narrow = false;
    for (size_t i = 0; i < job.len.size(); ++i) {
      narrow = narrow || (value[i] > 0.0 && job.qty[i] > 0 &&
                          steps_down(static_cast<double>(job.len[i]), static_cast<double>(job.cut), grid) < 1.0);
    }
    if (narrow) return false;
  }
  return false;
}

}  // namespace kestor::ls
