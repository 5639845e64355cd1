// Depth-first branch and bound over the parts from the longest to the shortest, the
// count of each part from the most that fits down to none. What is left of the bar is
// worked out exactly as the fit test does, so every pattern found is valid; the bound
// (the fractional knapsack on what is left, widened for the fit tolerance and for the
// float rounding of what is left) only decides which subtrees can be skipped.
#include "knapsack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestor::ls {

namespace {

constexpr double FIT_TOLERANCE = 0.001;

struct Search {
  const Job& job;
  std::vector<int> part;      // the parts that can take pieces, longest first
  std::vector<double> width;  // length + cut width of each, by position in `part`
  std::vector<double> val;
  std::vector<long> most;
  std::vector<int> by_density;  // positions in `part`, most value per length first
  double bar_length;
  double min_width;
  long nodes_left;
  bool stopped = false;

  std::vector<float> after;  // what is left after each count of the parts on the path
  std::vector<int> current;
  std::vector<int> best;
  double best_value;
  float best_residue = 0.0f;

  Search(const Job& j, double bar) : job(j), bar_length(bar), min_width(0), nodes_left(0),
                                     best_value(0) {}

  // The most the parts from position pos on can add to a bar with `left` remaining.
  double bound(size_t pos, double left) const {
    if (left + FIT_TOLERANCE <= 0.0) return 0.0;
    // The last piece needs only its length below what is left plus the tolerance, so
    // the widths fit into left + cut + tolerance; every float step can round up what is
    // left by half a unit in the last place of the bar length.
    const double pieces_at_most = (left + static_cast<double>(job.cut) + FIT_TOLERANCE) /
                                      min_width + 1.0;
    double room = left + static_cast<double>(job.cut) + FIT_TOLERANCE +
                  pieces_at_most * std::fabs(bar_length) * 1.2e-7;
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

  void visit(size_t pos, float left, double value) {
    if (stopped) return;
    if (--nodes_left < 0) {
      stopped = true;
      return;
    }
    if (value > best_value) {
      best_value = value;
      best = current;
      best_residue = left;
    }
    if (pos == part.size()) return;
    if (value + bound(pos, left) <= best_value) return;
    const int i = part[pos];
    // What is left after each further piece of part i, as the fit test works it out.
    const double piece = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
    const size_t base = after.size();
    after.push_back(left);
    float r = left;
    while (static_cast<long>(after.size() - base) - 1 < most[pos] &&
           static_cast<double>(job.len[i]) < static_cast<double>(r) + FIT_TOLERANCE) {
      r = static_cast<float>(static_cast<double>(r) - piece);
      after.push_back(r);
    }
    for (int c = static_cast<int>(after.size() - base) - 1; c >= 0; --c) {
      current[i] = c;
      visit(pos + 1, after[base + static_cast<size_t>(c)], value + c * val[pos]);
      if (stopped) break;
    }
    after.resize(base);
    current[i] = 0;
  }
};

}  // namespace

BestPattern best_pattern(const Job& job, int bar, const std::vector<double>& value,
                         const std::vector<long>& bound, double floor, long node_limit) {
  const int n = static_cast<int>(job.len.size());
  Search s(job, static_cast<double>(job.bar[bar]));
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
  s.min_width = *std::min_element(s.width.begin(), s.width.end());
  s.by_density.resize(s.part.size());
  std::iota(s.by_density.begin(), s.by_density.end(), 0);
  std::stable_sort(s.by_density.begin(), s.by_density.end(), [&](int a, int b) {
    return s.val[a] / s.width[a] > s.val[b] / s.width[b];
  });
  s.nodes_left = node_limit;
  s.current.assign(n, 0);
  s.best_value = floor;
  const double root_bound = s.bound(0, s.bar_length);
  s.visit(0, job.bar[bar], 0.0);
  result.exact = !s.stopped;
  if (s.best_value > floor && !s.best.empty()) {
    result.count = s.best;
    result.value = s.best_value;
    result.residue = s.best_residue;
  }
  result.upper = result.exact ? std::max(result.value, floor) : root_bound;
  return result;
}

}  // namespace kestor::ls
