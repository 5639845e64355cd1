// Seeded rack runs for the tests and the benchmark: racks of offcuts with lengths to buy,
// racks alone that were made by cutting the rack itself into the parts (so that a plan
// cutting every part is known to exist), and racks too small for their parts. Lengths are
// whole millimetres, or made from those off every binary grid (in_metres, parts_plus), so
// that every printed length names one part or one stock length.
#pragma once

#include "rack.h"
#include "rack_checker.h"

#include <map>
#include <random>
#include <set>

namespace kestor::ls::jobs {

using testing::RackCall;

// The job the rack entry makes of a call's tables (parts from slot 1).
inline RackJob job_of(const RackCall& call) {
  RackJob job;
  job.stock = call.stock;
  job.on_hand.assign(call.on_hand.begin(), call.on_hand.end());
  job.min_offcut = call.min_offcut;
  job.cut = call.cut;
  job.len.assign(call.len.begin() + 1, call.len.end());
  job.qty.assign(call.qty.begin() + 1, call.qty.end());
  return job;
}

// Parts from a multiset of lengths, longest first.
inline void set_parts(RackCall& call, const std::map<float, long, std::greater<float>>& pieces) {
  call.len.assign(1, 0.0f);
  call.qty.assign(1, 0);
  for (const auto& [len, qty] : pieces) {
    call.len.push_back(len);
    call.qty.push_back(static_cast<int16_t>(std::min<long>(qty, 32767)));
  }
}

// Distinct rack lengths from `low` to `high`, none equal to a length in `taken`.
inline std::vector<float> rack_lengths(std::mt19937& rng, int count, int low, int high,
                                       std::set<float>& taken) {
  std::uniform_int_distribution<int> length(low, high);
  std::vector<float> out;
  while (static_cast<int>(out.size()) < count) {
    const float l = static_cast<float>(length(rng));
    if (taken.insert(l).second) out.push_back(l);
  }
  return out;
}

// A rack of `lengths` offcut lengths (500 to 5900 mm, 1 to 4 pieces each), bars of 6000
// (and 12000 when two) to buy, `parts` part lengths of 150 to 2900 mm, quantities 1 to
// 12, cut width 3, MIN OFFCUT 300.
inline RackCall offcut_rack(unsigned seed, int lengths, int buy, int parts) {
  std::mt19937 rng(seed);
  RackCall call;
  call.cut = 3.0f;
  call.min_offcut = 300.0f;
  std::set<float> taken{6000.0f, 12000.0f};
  std::uniform_int_distribution<int> pieces(1, 4);
  for (float l : rack_lengths(rng, lengths, 500, 5900, taken)) {
    call.stock.push_back(l);
    call.on_hand.push_back(static_cast<int16_t>(pieces(rng)));
  }
  call.stock.push_back(6000.0f);
  call.on_hand.push_back(-1);
  if (buy > 1) {
    call.stock.push_back(12000.0f);
    call.on_hand.push_back(-1);
  }
  std::set<float> part_lengths;
  std::uniform_int_distribution<int> part(150, 2900), qty(1, 12);
  std::map<float, long, std::greater<float>> demand;
  while (static_cast<int>(demand.size()) < parts) demand[static_cast<float>(part(rng))] = qty(rng);
  set_parts(call, demand);
  return call;
}

// A rack alone, made by cutting each of its pieces into parts from a pool of `parts`
// lengths (first fit of random parts, cut width 3), the rest left over: every part can be
// cut, since the rack was cut so. MIN OFFCUT 400.
inline RackCall cut_rack(unsigned seed, int lengths, int parts) {
  std::mt19937 rng(seed);
  RackCall call;
  call.cut = 3.0f;
  call.min_offcut = 400.0f;
  std::set<float> taken;
  std::uniform_int_distribution<int> pieces(1, 6);
  for (float l : rack_lengths(rng, lengths, 1500, 12000, taken)) {
    call.stock.push_back(l);
    call.on_hand.push_back(static_cast<int16_t>(pieces(rng)));
  }
  std::vector<float> pool;
  std::set<float> in_pool;
  std::uniform_int_distribution<int> part(100, 1400);
  while (static_cast<int>(pool.size()) < parts) {
    const float l = static_cast<float>(part(rng));
    if (in_pool.insert(l).second) pool.push_back(l);
  }
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  std::map<float, long, std::greater<float>> demand;
  for (size_t s = 0; s < call.stock.size(); ++s) {
    for (int k = 0; k < call.on_hand[s]; ++k) {
      double left = call.stock[s];
      for (int tries = 0; tries < 40; ++tries) {
        const float l = pool[pick(rng)];
        // Exactly as the fit: the piece within what is left + its own cut's room.
        if (static_cast<double>(l) <= left) {
          demand[l] += 1;
          left -= static_cast<double>(l) + 3.0;
        }
      }
    }
  }
  set_parts(call, demand);
  return call;
}

// A rack alone whose pieces hold about `share` of the parts' length.
inline RackCall small_rack(unsigned seed, int lengths, int parts, double share) {
  RackCall call = offcut_rack(seed, lengths, 1, parts);
  // Drop what can be bought, then thin the rack to the share.
  call.stock.pop_back();
  call.on_hand.pop_back();
  double need = 0.0, have = 0.0;
  for (int i = 1; i <= call.n(); ++i) need += (call.len[static_cast<size_t>(i)] + 3.0) * call.qty[static_cast<size_t>(i)];
  for (size_t s = 0; s < call.stock.size(); ++s) have += static_cast<double>(call.stock[s]) * call.on_hand[s];
  for (size_t s = 0; s < call.stock.size() && have > share * need; ++s) {
    while (call.on_hand[s] > 1 && have > share * need) {
      --call.on_hand[s];
      have -= call.stock[s];
    }
  }
  return call;
}

// The call with every length in metres (mm / 1000 as a float: three decimals, on no
// binary grid), the cut width and MIN OFFCUT too.
inline RackCall in_metres(RackCall call) {
  auto metres = [](float mm) { return static_cast<float>(static_cast<double>(mm) / 1000.0); };
  for (float& l : call.stock) l = metres(l);
  for (size_t i = 1; i < call.len.size(); ++i) call.len[i] = metres(call.len[i]);
  call.cut = metres(call.cut);
  call.min_offcut = metres(call.min_offcut);
  return call;
}

// The call with `extra` added to every part length (0.3: tenths of a millimetre).
inline RackCall parts_plus(RackCall call, float extra) {
  for (size_t i = 1; i < call.len.size(); ++i) call.len[i] += extra;
  return call;
}

}  // namespace kestor::ls::jobs
