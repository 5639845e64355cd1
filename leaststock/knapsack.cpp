// The pricing problem: the most valuable valid pattern on one bar for the duals.
//
// Two searches, both depth-first branch and bound. The relaxed one (Relaxed) runs over the
// parts in order of value per length on the sum of the widths (length + cut width):
// pieces fit while their widths take less than the bar plus the cut width and the
// tolerance, which is exactly the fit in real numbers (the last piece needs no cut after
// it); it is worked out in double, with a room widened by far more than the rounding of
// its hundred steps, and its best is checked exactly (fits_exactly). Where that best
// fails the check (a pattern within a rounding of the bar's end), the plain search
// (Search) over the parts from the longest to the shortest, each from the most that fits
// down to none, keeps only patterns that pass it. Either way every pattern handed back is
// valid, and since the widened room holds every valid pattern, the best of a search run
// to its end, and the bound at its root, bound what any valid pattern is worth.
#include "knapsack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace kestor::ls {

namespace {

constexpr double FIT_TOLERANCE = opt::TOLERANCE;

// The room a search works with for a bar: the bar plus the cut width and the tolerance,
// widened by far more than the rounding in double of a hundred steps from it.
double widened(double room) { return room + 1e-12 * std::fabs(room) + 1e-12; }

struct Search {
  const Job& job;
  std::vector<int> part;      // the parts that can take pieces, longest first
  std::vector<double> width;  // length + cut width of each, by position in `part`
  std::vector<double> val;
  std::vector<long> most;
  std::vector<int> by_density;  // positions in `part`, most value per length first
  double bar_length;
  long nodes_left;
  bool stopped = false;

  std::vector<int> current;
  std::vector<int> best;
  double best_value;
  float best_residue = 0.0f;

  int bar = 0;

  Search(const Job& j, int b)
      : job(j), bar_length(static_cast<double>(j.bar[b])), nodes_left(0), best_value(0),
        bar(b) {}

  // The most the parts from position pos on can add to a bar with `left` remaining: the
  // last piece needs only its length below what is left plus the tolerance, so the
  // widths fit into left + cut + tolerance.
  double bound(size_t pos, double left) const {
    double room = widened(left + static_cast<double>(job.cut) + FIT_TOLERANCE);
    if (room <= 0.0) return 0.0;
    double total = 0.0;
    for (int q : by_density) {
      if (static_cast<size_t>(q) < pos) continue;
      const double w = width[q];
      const double take = std::min(static_cast<double>(most[q]), room / w);
      if (take <= 0.0) continue;
      total += take * val[q];
      room -= take * w;
      if (room <= 0.0) break;
    }
    return total;
  }

  void visit(size_t pos, double left, double value) {
    if (stopped) return;
    if (--nodes_left < 0) {
      stopped = true;
      return;
    }
    if (value > best_value) {
      // Where the pieces so far do not fit in real numbers, no more pieces do either.
      float residue = 0.0f;
      if (!fits_exactly(job, bar, current, residue)) return;
      best_value = value;
      best = current;
      best_residue = residue;
    }
    if (pos == part.size()) return;
    if (value + bound(pos, left) <= best_value) return;
    const int i = part[pos];
    // The pieces of part i that fit: the last of c pieces needs its length below what the
    // c - 1 before it leave plus the tolerance.
    const double piece = width[pos];
    const double room = widened(left + FIT_TOLERANCE) - static_cast<double>(job.len[i]);
    const long top = room > 0.0 ? whole_count_within(room / piece + 1.0, most[pos]) : 0;
    for (long c = top; c >= 0; --c) {
      current[i] = static_cast<int>(c);
      visit(pos + 1, left - static_cast<double>(c) * piece, value + static_cast<double>(c) * val[pos]);
      if (stopped) break;
    }
    current[i] = 0;
  }
};

}  // namespace

namespace {

double exact_grid(const Job& job, int bar);

// The same problem with the fit test replaced by its sum: pieces fit while their widths
// add up to no more than the bar length plus the cut width and the tolerance, widened
// by what float rounding of what is left can give back. Every valid pattern passes this,
// so its best is an upper bound, and the best itself when that pattern is valid. Searched
// in order of value per length, where the bound is tight.
struct Relaxed {
  std::vector<int> part;
  std::vector<double> width, val, density;
  std::vector<long> most;
  std::vector<int> current, best;
  std::vector<std::vector<int>> earlier;  // the last few bests before `best`
  double best_value = 0.0;
  long nodes_left = 0;
  bool stopped = false;
  bool cut_siblings = true;

  // Where every width is a whole number of grid steps: for each position k, the sums
  // (in steps, up to `steps`) that the parts from k on can make, as a bit set of
  // `words` words. The most such a sum can be within the room bounds the room the
  // pieces can fill, which the fractional knapsack then bounds: much tighter where the
  // values lie close to proportional to the widths, as the duals often do, and only the
  // pieces' leftover room is then what decides.
  double grid = 0.0;
  size_t steps = 0;
  size_t words = 0;
  std::vector<uint64_t> sums;
  double room_top = 0.0;  // the room at the root

  void make_sums(double step, long max_steps) {
    const double top = room_top / step;
    if (!(top > 0.0) || top > static_cast<double>(max_steps)) return;
    grid = step;
    steps = static_cast<size_t>(top);
    words = steps / 64 + 1;
    const size_t n = part.size();
    sums.assign((n + 1) * words, 0);
    sums[n * words] = 1;  // the empty sum
    for (size_t k = n; k-- > 0;) {
      uint64_t* to = &sums[k * words];
      const uint64_t* from = &sums[(k + 1) * words];
      std::copy(from, from + words, to);
      const size_t w = static_cast<size_t>(std::llround(width[k] / step));
      if (w == 0 || w > steps) continue;
      long copies = std::min<long>(most[k], static_cast<long>(steps / w));
      // Bounded copies by binary splitting: chunks of 1, 2, 4 ... pieces.
      for (long chunk = 1; copies > 0; chunk *= 2) {
        const long take = std::min(chunk, copies);
        copies -= take;
        const size_t shift = w * static_cast<size_t>(take);
        if (shift > steps) break;
        const size_t word_shift = shift / 64;
        const unsigned bit_shift = static_cast<unsigned>(shift % 64);
        for (size_t j = words; j-- > word_shift;) {
          uint64_t moved = to[j - word_shift] << bit_shift;
          if (bit_shift != 0 && j > word_shift) moved |= to[j - word_shift - 1] >> (64 - bit_shift);
          to[j] |= moved;
        }
      }
      // Sums above the room are never asked for; clear the bits beyond `steps`.
      const size_t extra = words * 64 - (steps + 1);
      if (extra > 0) to[words - 1] &= ~uint64_t{0} >> extra;
    }
  }


  // The most the parts from position k on can fill of `room`: the largest sum they can
  // make within it, or `room` itself without the sum tables.
  double fill(size_t k, double room) const {
    if (grid == 0.0 || room <= 0.0) return room;
    const double at = std::floor(room / grid);
    if (at >= static_cast<double>(steps)) return room;
    size_t i = static_cast<size_t>(at);
    const uint64_t* set = &sums[k * words];
    size_t word = i / 64;
    uint64_t bits = set[word] & (~uint64_t{0} >> (63 - i % 64));
    while (bits == 0) {
      if (word == 0) return 0.0;
      bits = set[--word];
    }
    const size_t top = word * 64 + 63 - static_cast<size_t>(__builtin_clzll(bits));
    return static_cast<double>(top) * grid;
  }

  // The fractional knapsack over the parts from position k on. Parts taken whole add
  // their products worked out once (most_width, most_value); only the part taken in part
  // divides.
  std::vector<double> most_width, most_value;

  void make_products() {
    most_width.resize(part.size());
    most_value.resize(part.size());
    for (size_t q = 0; q < part.size(); ++q) {
      most_width[q] = static_cast<double>(most[q]) * width[q];
      most_value[q] = static_cast<double>(most[q]) * val[q];
    }
  }

  double bound(size_t k, double room) const {
    double total = 0.0;
    for (size_t q = k; q < part.size() && room > 0.0; ++q) {
      if (most_width[q] <= room) {
        total += most_value[q];
        room -= most_width[q];
        continue;
      }
      const double take = room / width[q];
      total += take * val[q];
      room -= take * width[q];
    }
    return total;
  }

  // Returns true when the bound cut the node off. The parts are in order of value per
  // length, so with fewer pieces of part k the bound of a child can only fall: once one
  // child is cut off, so are the ones after it (skipped with cut_siblings; the quick
  // search keeps visiting them, which only spends nodes, as its columns came out better
  // that way on the benchmark).
  bool visit(size_t k, double room, double value) {
    if (--nodes_left < 0) {
      stopped = true;
      return false;
    }
    if (value > best_value) {
      if (!best.empty()) {
        earlier.insert(earlier.begin(), best);
        if (earlier.size() > 8) earlier.pop_back();
      }
      best_value = value;
      best = current;
    }
    if (k == part.size()) return false;
    if (value + bound(k, room) <= best_value) return true;
    // The bound on the room the pieces can fill does not fall steadily with fewer pieces
    // of the part before, so it cuts off this node only.
    if (grid != 0.0 && value + bound(k, fill(k, room)) * (1.0 + 1e-12) <= best_value) return false;
    const long top = whole_count_within(room / width[k], most[k]);
    for (long c = top; c >= 0 && !stopped; --c) {
      current[part[k]] = static_cast<int>(c);
      if (visit(k + 1, room - static_cast<double>(c) * width[k],
                value + static_cast<double>(c) * val[k]) && cut_siblings) {
        break;
      }
    }
    current[part[k]] = 0;
    return false;
  }
};

// Lengths, bar lengths and cut width that are all whole multiples of a power of two from
// 1/8 up make the fit test exact arithmetic: what is left is never rounded, a piece fits
// when its length is at most what is left, and a pattern is valid exactly when the
// widths of its pieces add up to at most the bar length plus the cut width. The
// grid, or 0 when there is none.
double exact_grid(const Job& job, int bar) {
  for (double grid : {1.0, 0.5, 0.25, 0.125}) {
    auto on = [&](double v) {
      const double steps = v / grid;
      return std::floor(steps) == steps && std::fabs(steps) <= 4194304.0;
    };
    bool all = on(static_cast<double>(job.bar[bar])) && on(static_cast<double>(job.cut));
    for (size_t i = 0; all && i < job.len.size(); ++i) all = on(static_cast<double>(job.len[i]));
    if (all) return grid;
  }
  return 0.0;
}

// The best pattern by dynamic programming over the capacity in grid steps (bounded
// knapsack, each part's bound split into powers of two). Used where the search runs out
// of nodes; exact, as the grid makes the fit test a sum.
bool grid_best_pattern(const Job& job, int bar, const std::vector<double>& value,
                       const std::vector<long>& bound, double floor,
                       const PricingLimits& limits, BestPattern& result) {
  const long max_steps = limits.grid_steps;
  const double grid = exact_grid(job, bar);
  if (grid == 0.0) return false;
  const double cap_steps =
      (static_cast<double>(job.bar[bar]) + static_cast<double>(job.cut)) / grid;
  if (cap_steps < 0.0 || cap_steps > static_cast<double>(max_steps)) return false;
  const size_t cap = static_cast<size_t>(cap_steps);
  struct Item {
    int part;
    long copies;
    size_t weight;
    double val;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < job.len.size(); ++i) {
    if (value[i] <= 0.0 || bound[i] <= 0) continue;
    const double w = (static_cast<double>(job.len[i]) + static_cast<double>(job.cut)) / grid;
    if (w <= 0.0 || w > cap_steps) continue;
    const size_t weight = static_cast<size_t>(w);
    long left = std::min<long>(bound[i], static_cast<long>(cap / weight));
    for (long chunk = 1; left > 0; chunk *= 2) {
      const long take = std::min(chunk, left);
      items.push_back(Item{static_cast<int>(i), take, weight * static_cast<size_t>(take),
                           value[i] * static_cast<double>(take)});
      left -= take;
    }
  }
  // The table has a cell per item and capacity: too many, and the search's answer stands.
  if (static_cast<double>(items.size()) * static_cast<double>(cap + 1) >
      static_cast<double>(limits.grid_cells)) {
    return false;
  }
  std::vector<double> best(cap + 1, 0.0);
  std::vector<std::vector<bool>> taken(items.size(), std::vector<bool>(cap + 1, false));
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    for (size_t c = cap; c >= it.weight; --c) {
      const double with = best[c - it.weight] + it.val;
      if (with > best[c]) {
        best[c] = with;
        taken[k][c] = true;
      }
      if (c == it.weight) break;
    }
  }
  result = BestPattern{};
  result.count.assign(job.len.size(), 0);
  result.exact = true;
  result.nodes = static_cast<long>(items.size() * (cap + 1) / 64);
  result.upper = std::max(best[cap], floor);
  if (!(best[cap] > floor)) return true;
  size_t c = cap;
  for (size_t k = items.size(); k-- > 0;) {
    if (taken[k][c]) {
      result.count[static_cast<size_t>(items[k].part)] += static_cast<int>(items[k].copies);
      c -= items[k].weight;
    }
  }
  float residue = 0.0f;
  if (!place_pattern(job, bar, result.count, residue)) {
    // Cannot happen on an exact grid; the caller falls back to the search.
    return false;
  }
  result.value = 0.0;
  for (size_t i = 0; i < job.len.size(); ++i) result.value += value[i] * result.count[i];
  result.residue = residue;
  return true;
}

}  // namespace

namespace {

// How the relaxed search runs: the exact pricing cuts off the siblings after a child the
// bound cut off and uses the sum tables; the quick one does neither (see Relaxed::visit).
enum class Course { exact, quick };

// The relaxed search for `bar`, set up and run with `node_limit` nodes.
Relaxed relaxed_search(const Job& job, int bar, const std::vector<double>& value,
                       const std::vector<long>& bound, double floor, long node_limit,
                       long max_steps, double& room_wide, Course course) {
  const bool cut_siblings = course == Course::exact;
  const int n = static_cast<int>(job.len.size());
  Relaxed r;
  r.cut_siblings = cut_siblings;
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    if (value[i] > 0.0 && bound[i] > 0) order.push_back(i);
  }
  if (order.empty()) return r;
  auto width_of = [&](int i) {
    return static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return value[a] / width_of(a) > value[b] / width_of(b);
  });
  const double bar_length = static_cast<double>(job.bar[bar]);
  room_wide = widened(bar_length + static_cast<double>(job.cut) + FIT_TOLERANCE);
  for (int i : order) {
    r.part.push_back(i);
    r.width.push_back(width_of(i));
    r.val.push_back(value[i]);
    r.density.push_back(value[i] / width_of(i));
    r.most.push_back(bound[i]);
  }
  r.make_products();
  r.current.assign(n, 0);
  r.best_value = floor;
  r.nodes_left = node_limit;
  r.room_top = room_wide;
  // The sum tables for the exact search only: the quick one keeps its own course, whose
  // columns came out better on the benchmark.
  const double grid = cut_siblings ? exact_grid(job, bar) : 0.0;
  if (grid != 0.0) r.make_sums(grid, max_steps);
  r.visit(0, room_wide, 0.0);
  return r;
}

}  // namespace

BestPattern quick_pattern(const Job& job, int bar, const std::vector<double>& value,
                          const std::vector<long>& bound, double floor,
                          const PricingLimits& limits) {
  double room_wide = 0.0;
  const Relaxed r = relaxed_search(job, bar, value, bound, floor, limits.nodes,
                                   limits.grid_steps, room_wide, Course::quick);
  BestPattern result;
  result.count.assign(job.len.size(), 0);
  result.exact = false;
  result.upper = std::numeric_limits<double>::infinity();
  result.nodes = limits.nodes - std::max(0L, r.nodes_left);
  for (size_t k = 0; k <= r.earlier.size(); ++k) {
    const std::vector<int>& p = k == 0 ? r.best : r.earlier[k - 1];
    float residue = 0.0f;
    if (p.empty() || !place_pattern(job, bar, p, residue)) continue;
    if (result.value == 0.0 && k == 0) {
      result.count = p;
      result.value = r.best_value;
      result.residue = residue;
    } else {
      result.runners_up.push_back(p);
    }
  }
  return result;
}

namespace {

BestPattern best_pattern_within(const Job& job, int bar, const std::vector<double>& value,
                         const std::vector<long>& bound, double floor,
                         const PricingLimits& limits, long& nodes) {
  const long node_limit = limits.nodes;
  const long grid_node_limit = limits.grid_nodes;
  const int n = static_cast<int>(job.len.size());
  BestPattern result;
  result.count.assign(n, 0);
  double room_wide = 0.0;
  const long search_nodes = grid_node_limit > 0 && exact_grid(job, bar) != 0.0
                                ? std::min(node_limit, grid_node_limit)
                                : node_limit;
  const Relaxed r = relaxed_search(job, bar, value, bound, floor, search_nodes,
                                   limits.grid_steps, room_wide, Course::exact);
  nodes = search_nodes - std::max(0L, r.nodes_left);
  if (r.part.empty()) return result;
  const double root_bound = r.bound(0, room_wide);
  if (r.stopped) {
    BestPattern by_grid;
    if (grid_best_pattern(job, bar, value, bound, floor, limits, by_grid)) {
      nodes += by_grid.nodes;
      return by_grid;
    }
  }
  if (r.stopped) {
    // Out of nodes: the best found so far is still a column worth adding when valid. The
    // relaxed search holds every valid pattern, so the plain search would only spend the
    // same nodes again on fewer; it comes in only for a best that fails the exact check.
    result.exact = false;
    result.upper = root_bound;
    if (r.best.empty()) return result;
    float residue = 0.0f;
    if (place_pattern(job, bar, r.best, residue)) {
      result.count = r.best;
      result.value = r.best_value;
      result.residue = residue;
      result.exact = false;
      result.upper = root_bound;
      return result;
    }
  }
  if (!r.stopped) {
    if (r.best.empty()) {
      // Nothing is worth more than floor, even without the fit test.
      result.upper = floor;
      return result;
    }
    float residue = 0.0f;
    if (place_pattern(job, bar, r.best, residue)) {
      result.count = r.best;
      result.value = r.best_value;
      result.residue = residue;
      result.upper = r.best_value;
      for (const std::vector<int>& p : r.earlier) {
        float ignored = 0.0f;
        if (place_pattern(job, bar, p, ignored)) result.runners_up.push_back(p);
      }
      return result;
    }
  }
  // The best by the sum does not pass the fit test: search by the fit test itself.
  BestPattern exact = exact_best_pattern(job, bar, value, bound, floor, node_limit);
  nodes += exact.nodes;
  exact.upper = std::min(exact.upper, r.stopped ? root_bound : r.best_value);
  return exact;
}

}  // namespace

BestPattern best_pattern(const Job& job, int bar, const std::vector<double>& value,
                         const std::vector<long>& bound, double floor,
                         const PricingLimits& limits) {
  long nodes = 0;
  BestPattern result = best_pattern_within(job, bar, value, bound, floor, limits, nodes);
  result.nodes = nodes;
  return result;
}

BestPattern exact_best_pattern(const Job& job, int bar, const std::vector<double>& value,
                               const std::vector<long>& bound, double floor, long node_limit) {
  const int n = static_cast<int>(job.len.size());
  Search s(job, bar);
  for (int i = 0; i < n; ++i) {
    if (value[i] <= 0.0 || bound[i] <= 0) continue;
    s.part.push_back(i);
    s.width.push_back(static_cast<double>(job.len[i]) + static_cast<double>(job.cut));
    s.val.push_back(value[i]);
    s.most.push_back(bound[i]);
  }
  BestPattern result;
  result.count.assign(n, 0);
  if (s.part.empty()) {
    result.upper = 0.0;
    return result;
  }
  s.by_density.resize(s.part.size());
  std::iota(s.by_density.begin(), s.by_density.end(), 0);
  std::stable_sort(s.by_density.begin(), s.by_density.end(), [&](int a, int b) {
    return s.val[a] / s.width[a] > s.val[b] / s.width[b];
  });
  s.nodes_left = node_limit;
  s.current.assign(n, 0);
  s.best_value = floor;
  const double root_bound = s.bound(0, s.bar_length);
  s.visit(0, s.bar_length, 0.0);
  result.exact = !s.stopped;
  result.nodes = node_limit - std::max(0L, s.nodes_left);
  if (s.best_value > floor && !s.best.empty()) {
    result.count = s.best;
    result.value = s.best_value;
    result.residue = s.best_residue;
  }
  result.upper = result.exact ? std::max(result.value, floor) : root_bound;
  return result;
}

}  // namespace kestor::ls
