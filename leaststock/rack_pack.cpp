// The pieces left of a rack plan packed one by one into what stock is left (rack.h,
// pack_rest): a depth-first search over the pieces, longest first, each into a piece of
// stock already opened or into a new one (a rack piece still on hand, or a length to
// buy while the length bought stays within the budget).
//
// It is meant for the end of a plan, where a few dozen pieces and a few pieces of stock
// are left and the LP's fractions no longer say which whole patterns fit; there it
// settles quickly whether the rest can be cut within the budget. Its cuts:
//   - pieces of one part go into opened stock in the order they were opened (the pieces
//     are alike, so any other order gives the same patterns);
//   - of the pieces of stock not yet opened, one of each length is tried (they are alike);
//   - a node is given up where the widths of the pieces left exceed the room left: the
//     room of opened stock that can still take the shortest piece left, the rack not yet
//     opened, and the budget's bars (each bar's length plus one cut, as the fit allows).
// Why its patterns are sound: a piece goes onto stock only where RackArithmetic::fits
// passes for the pattern with it (a double sum decides only where it lies far from the
// limit of the fit), and no rack length is opened more often than it is on hand.
#include "rack.h"

#include "fit_rule.h"

#include <algorithm>
#include <cmath>

namespace kestor::ls {

namespace {

class Packer {
 public:
  Packer(const RackJob& job, const RackArithmetic& exact, const std::vector<long>& left,
         const std::vector<long>& rack_left, double budget, long node_limit)
      : job_(job), exact_(exact), rack_left_(rack_left), budget_(budget), nodes_left_(node_limit) {
    const size_t n = job.len.size();
    width_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      width_[i] = static_cast<double>(job.len[i]) + static_cast<double>(job.cut);
    }
    // Longest first, the parts' order breaking ties.
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return job.len[static_cast<size_t>(a)] > job.len[static_cast<size_t>(b)]; });
    for (int i : order) {
      for (long k = 0; k < left[static_cast<size_t>(i)]; ++k) items_.push_back(i);
    }
    rest_.assign(items_.size() + 1, 0.0);
    for (size_t t = items_.size(); t-- > 0;) rest_[t] = rest_[t + 1] + width_[static_cast<size_t>(items_[t])];
    for (size_t s = 0; s < job.stock.size(); ++s) {
      if (job.on_hand[s] == RackJob::kBought) {
        buy_.push_back(static_cast<int>(s));
        if (shortest_buy_ == 0.0 || job.stock[s] < shortest_buy_) shortest_buy_ = job.stock[s];
      } else {
        rack_.push_back(static_cast<int>(s));
      }
    }
    // New rack pieces shortest first: the rack is free to cut, and a short piece that
    // takes the piece leaves the long ones for what is longer.
    std::stable_sort(rack_.begin(), rack_.end(), [&](int a, int b) {
      return job.stock[static_cast<size_t>(a)] < job.stock[static_cast<size_t>(b)];
    });
    std::stable_sort(buy_.begin(), buy_.end(), [&](int a, int b) {
      return job.stock[static_cast<size_t>(a)] > job.stock[static_cast<size_t>(b)];
    });
    unopened_rack_ = 0.0;
    for (int s : rack_) {
      unopened_rack_ += static_cast<double>(rack_left_[static_cast<size_t>(s)]) * piece_room(s);
    }
    bin_of_.assign(items_.size(), 0);
  }

  // The nodes the search took of its limit.
  long nodes(long node_limit) const { return node_limit - std::max(0L, nodes_left_); }

  bool run(std::vector<RackPattern>& out) {
    if (!visit(0)) return false;
    out.clear();
    for (const Bin& b : bins_) {
      if (b.pieces == 0) continue;
      RackPattern p{b.stock, 1, b.count, 0.0};
      if (!exact_.fits(job_, p.stock, p.count, p.leftover)) return false;  // cannot happen
      out.push_back(std::move(p));
    }
    return true;
  }

 private:
  struct Bin {
    int stock;
    double room;  // stock length + one cut - the widths on it
    std::vector<int> count;
    long pieces = 0;
  };

  // Whether part i fits onto bin b as it stands. The double sums decide where they lie
  // farther from the limit than their rounding can reach (a relative 1e-9 of the stock
  // length covers thousands of pieces); nearer, the exact sum does.
  bool fits(Bin& b, int i) {
    const double after = b.room - width_[static_cast<size_t>(i)];
    const double margin = 1e-6 + 1e-9 * stock_room(b.stock);
    if (after > -opt::TOLERANCE + margin) return true;
    if (after < -opt::TOLERANCE - margin) return false;
    ++b.count[static_cast<size_t>(i)];
    double leftover = 0.0;
    const bool ok = exact_.fits(job_, b.stock, b.count, leftover);
    --b.count[static_cast<size_t>(i)];
    return ok;
  }

  void place(Bin& b, int i) {
    b.room -= width_[static_cast<size_t>(i)];
    ++b.count[static_cast<size_t>(i)];
    ++b.pieces;
  }
  void unplace(Bin& b, int i) {
    b.room += width_[static_cast<size_t>(i)];
    --b.count[static_cast<size_t>(i)];
    --b.pieces;
  }

  double stock_room(int s) const {
    return static_cast<double>(job_.stock[static_cast<size_t>(s)]) + static_cast<double>(job_.cut);
  }

  // The most the widths on a piece of stock s can add up to.
  double piece_room(int s) const { return stock_room(s) + opt::TOLERANCE; }

  // Whether the pieces from t on can still fit by their widths.
  bool room_enough(size_t t) const {
    const double shortest = width_[static_cast<size_t>(items_.back())];
    double room = unopened_rack_;
    for (const Bin& b : bins_) {
      if (b.room + opt::TOLERANCE >= shortest) room += b.room + opt::TOLERANCE;
    }
    if (!buy_.empty() && budget_ - bought_ > -1e-6) {
      const double bars = std::floor((budget_ - bought_) / shortest_buy_ + 1e-9);
      room += budget_ - bought_ + bars * (static_cast<double>(job_.cut) + opt::TOLERANCE);
    }
    return rest_[t] <= room + 1e-6 + 1e-9 * room;
  }

  bool visit(size_t t) {
    if (t == items_.size()) return true;
    if (--nodes_left_ < 0) return false;
    if (!room_enough(t)) return false;
    const int i = items_[t];
    const size_t first = t > 0 && items_[t - 1] == i ? bin_of_[t - 1] : 0;
    for (size_t b = first; b < bins_.size(); ++b) {
      if (!fits(bins_[b], i)) continue;
      place(bins_[b], i);
      bin_of_[t] = b;
      const bool done = visit(t + 1);
      unplace(bins_[b], i);
      if (done) {
        place(bins_[b], i);  // keep the plan found
        return true;
      }
      if (nodes_left_ < 0) return false;
    }
    // A new piece of stock: each rack length on hand, then each length to buy.
    auto open = [&](int s, bool from_rack) -> int {
      bins_.push_back(Bin{s, stock_room(s), std::vector<int>(job_.len.size(), 0), 0});
      if (!fits(bins_.back(), i)) {
        bins_.pop_back();
        return 0;
      }
      if (from_rack) {
        --rack_left_[static_cast<size_t>(s)];
        unopened_rack_ -= piece_room(s);
      } else {
        bought_ += static_cast<double>(job_.stock[static_cast<size_t>(s)]);
      }
      place(bins_.back(), i);
      bin_of_[t] = bins_.size() - 1;
      if (visit(t + 1)) return 1;
      bins_.pop_back();
      if (from_rack) {
        ++rack_left_[static_cast<size_t>(s)];
        unopened_rack_ += piece_room(s);
      } else {
        bought_ -= static_cast<double>(job_.stock[static_cast<size_t>(s)]);
      }
      return nodes_left_ < 0 ? -1 : 0;
    };
    for (int s : rack_) {
      if (rack_left_[static_cast<size_t>(s)] <= 0) continue;
      const int r = open(s, true);
      if (r != 0) return r > 0;
    }
    for (int s : buy_) {
      const double length = static_cast<double>(job_.stock[static_cast<size_t>(s)]);
      if (bought_ + length > budget_ + 1e-9 * std::max(1.0, budget_)) continue;
      const int r = open(s, false);
      if (r != 0) return r > 0;
    }
    return false;
  }

  const RackJob& job_;
  const RackArithmetic& exact_;
  std::vector<long> rack_left_;
  double budget_;
  long nodes_left_;
  std::vector<double> width_;
  std::vector<int> items_;
  std::vector<double> rest_;  // widths of the pieces from each on
  std::vector<int> rack_, buy_;
  double shortest_buy_ = 0.0;
  double unopened_rack_ = 0.0;
  double bought_ = 0.0;
  std::vector<Bin> bins_;
  std::vector<size_t> bin_of_;
};

}  // namespace

bool pack_rest(const RackJob& job, const RackArithmetic& exact, const std::vector<long>& left,
               const std::vector<long>& rack_left, double budget, long node_limit,
               std::vector<RackPattern>& plan, long* nodes) {
  Packer packer(job, exact, left, rack_left, budget, node_limit);
  const bool found = packer.run(plan);
  if (nodes != nullptr) *nodes = packer.nodes(node_limit);
  return found;
}

}  // namespace kestor::ls
