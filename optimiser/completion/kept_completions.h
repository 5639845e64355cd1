// Completions kept for states that come again, and limits that no completion got below.
//
// The completion of a plain level (one that gives back only pieces it placed itself, with
// the quantities from its start part on still those at the start of the search) depends
// only on its start part, the remaining length, how many pieces the pattern holds, those
// quantities, the lengths and the cut width. So a completion kept for the same state is
// the one the search would find again, and a limit that no completion got below holds for
// every lower limit too. Nothing is rounded and nothing assumed: a state matches bit for
// bit (the remaining length by the bits of its float), and every slot carries the stamps
// of the lengths, of the quantities and of the _calc call.
//
// It speeds up the plan builds of one call, which meet the same levels again and again
// (the continuation of a first-fit run inside a best-bar search, the early patterns that
// the builds of different start indexes share), and lengths that fall steeply, where
// other pieces lead to the same float.
#pragma once

#include "search_state.h"

#include <bit>

namespace kestor::opt {
namespace {

// Completions of big plain subtrees. A level that can only take away pieces it places
// itself, with the quantities from its start part on still those at the start of the
// search, finds a completion that depends only on that part, those quantities, the
// remaining length, how many pieces the pattern holds, and the lengths and the cut width.
// The plan builds of one call meet the same such level again and again: the completion
// of a first-fit run of parts below the start index is often the continuation inside a
// best-bar search, and the searches of different plan builds share their early patterns.
// So where a level's every completion counts (its limit lies above what is here) and its
// subtree was big, its completion is kept: the pieces it adds and what it leaves.
constexpr int COMPLETIONS = 512;
constexpr uint64_t BIG_SUBTREE = 256;  // levels
struct Completion {
  uint32_t stamp = 0;          // 0: empty
  uint32_t lengths_stamp = 0;
  uint32_t hash = 0;
  int16_t start = 0;
  int16_t pieces = 0;
  int16_t n = 0;
  int16_t added = 0;
  float remaining = 0.0f;
  float left = 0.0f;
  int16_t qty[TABLE_SLOTS] = {};  // of parts start to n
  int16_t piece[MAX_PIECES] = {};
};
struct KeptCompletions {
  // Kept completions and states shown with another stamp are forgotten; 0 before the
  // engine's first search (see forget_kept_states).
  uint32_t stamp = 0;
  Completion slots[COMPLETIONS] = {};
};
// The kept completions of the calling thread's engine (search_engine.h).
inline KeptCompletions& kept_completions();

uint32_t completion_hash(int s) {
  const Search& S = search_state();
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int i = s; i <= S.n; ++i) {
    h ^= static_cast<uint16_t>(S.qty[i]);
    h *= 0x100000001b3ULL;
  }
  h ^= std::bit_cast<uint32_t>(S.remaining);
  h *= 0x100000001b3ULL;
  h ^= static_cast<uint64_t>(s) << 8 | static_cast<uint64_t>(S.pieces);
  h *= 0x100000001b3ULL;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

template <bool Exact, bool Asks>
bool level(int s, double limit, float& left, bool fresh = true, bool remembered = true,
           bool bounded = false);

// What the kept completions say of a plain level at s in the current state: nothing, a
// completion (appended to the state, what it leaves in `left`), or that the completion
// kept leaves `limit` or more; hash is completion_hash(s).
enum class KeptAnswer : uint8_t { none, found, none_below };
inline KeptAnswer kept_completion_answer(uint32_t hash, int s, double limit, float& left) {
  Search& S = search_state();
  KeptCompletions& completions = kept_completions();
  const int n = S.n;
  const Completion& kept = completions.slots[hash % COMPLETIONS];
  const size_t qty_bytes = sizeof(int16_t) * static_cast<size_t>(n - s + 1);
  if (kept.stamp == completions.stamp && kept.lengths_stamp == S.lengths_stamp &&
      kept.hash == hash && kept.start == s &&
      kept.pieces == S.pieces && kept.n == n &&
      std::memcmp(&kept.remaining, &S.remaining, sizeof(float)) == 0 &&
      std::memcmp(kept.qty, S.qty + s, qty_bytes) == 0) {
    if (!(limit == NO_LIMIT || static_cast<double>(kept.left) < limit)) return KeptAnswer::none_below;
    append(kept.piece, kept.added);
    S.remaining = kept.left;
    left = kept.left;
    return KeptAnswer::found;
  }
  return KeptAnswer::none;
}

// Keeps the completion now in the state for the plain level at s that began with
// `pieces` pieces, `remaining` left and the quantities qty (of parts s to n); hash is
// completion_hash(s) of that state.
inline void keep_completion(uint32_t hash, int s, int pieces, float remaining, const int16_t* qty) {
  const Search& S = search_state();
  KeptCompletions& completions = kept_completions();
  const int n = S.n;
  Completion& kept = completions.slots[hash % COMPLETIONS];
  kept.stamp = completions.stamp;
  kept.lengths_stamp = S.lengths_stamp;
  kept.hash = hash;
  kept.start = static_cast<int16_t>(s);
  kept.pieces = static_cast<int16_t>(pieces);
  kept.n = static_cast<int16_t>(n);
  kept.remaining = remaining;
  kept.left = S.remaining;
  kept.added = static_cast<int16_t>(S.pieces - pieces);
  std::memcpy(kept.qty, qty, sizeof(int16_t) * static_cast<size_t>(n - s + 1));
  std::memcpy(kept.piece, S.piece + pieces, sizeof(int16_t) * static_cast<size_t>(kept.added));
}

// level(s, limit, left) for a plain level at s whose quantities from s on are those at
// the start, through the kept completions. Few levels come here: kept out of level, it
// leaves level's own code smaller.
template <bool Exact, bool Asks>
[[gnu::noinline]] bool remembered_level(int s, double limit, float& left) {
  Search& S = search_state();
  const uint32_t hash = completion_hash(s);
  const KeptAnswer answer = kept_completion_answer(hash, s, limit, left);
  if (answer != KeptAnswer::none) return answer == KeptAnswer::found;
  const int n = S.n;
  int16_t qty[TABLE_SLOTS];
  std::memcpy(qty, S.qty + s, sizeof(int16_t) * static_cast<size_t>(n - s + 1));
  const float remaining = S.remaining;
  const int pieces = S.pieces;
  const uint64_t levels = S.levels;
  const bool found = level<Exact, Asks>(s, limit, left, true, false);
  if (found && S.levels - levels >= BIG_SUBTREE) keep_completion(hash, s, pieces, remaining, qty);
  return found;
}

// What plain levels were shown to leave. A plain level's completion depends only on its
// state (see the kept completions above): the start part, the remaining length, the piece
// count and the quantities from the start part on, which at a plain level are those at
// the start of the search. The same state often comes again along other paths (other
// pieces that leave the same float), with this limit or another. So each slot keeps, for
// one state, either the completion found (when it adds few pieces) or the largest limit
// that no completion got below; either answers the state again at once for the limits it
// covers. Slots are keyed to the quantities at the start and to the _calc call.
//
// The slots come in pairs (one cache line each): a state may take either, and a new state
// takes the one that holds the cheaper subtree (the levels it took to find), so that the
// big subtrees stay while the many small ones come and go. The other slot's cost halves,
// so that a big subtree of long ago gives way in the end.
constexpr int SHOWN_BITS_MOST = 19;
constexpr int SHOWN_BITS_FIRST = 15;
constexpr int SHOWN_SETS = 1 << SHOWN_BITS_MOST;
constexpr int SHOWN_PIECES = 12;
struct alignas(64) Shown {
  uint32_t remaining = 0;  // the bits of the float
  uint32_t version = 0;    // quantities_version
  uint32_t stamp = 0;      // completions_stamp; 0: empty
  uint32_t cost = 0;       // levels the search below took, at most 2^32 - 1
  int16_t start = 0;
  int16_t pieces = 0;
  int16_t added = 0;       // pieces the completion adds; -1: only `limit` is known
  float left = 0.0f;       // what the completion leaves
  double limit = 0;        // with added = -1: no completion leaves less than this
  int16_t piece[SHOWN_PIECES] = {};
};
static_assert(sizeof(Shown) == 64);
// A _calc call uses the first 2^SHOWN_BITS_FIRST pairs, and twice as many each time it has
// asked sixteen times as often as there are pairs in use: a short call touches a few MiB
// that stay in the cache, a long one with many states gets room for them. A state is
// found wherever its slot lies, since each slot carries its whole key.
struct ShownStates {
  Shown pairs[SHOWN_SETS][2] = {};
  int bits = 0;         // of the pairs in use (set by forget_kept_states)
  uint64_t asks = 0;    // since bits last grew
  int most_bits = 0;    // bits grows up to this (0: SHOWN_BITS_MOST), see use_search_engine
};
// The states shown of the calling thread's engine (search_engine.h).
inline ShownStates& shown_states();

// Whether asking the slots pays, per start part: a level near the top of the search has a
// big subtree that an answer saves, one near the end has a few levels that cost less than
// the ask (a cache miss, mostly). Each start part has a credit in levels: an ask costs
// ask_cost() (below), an answer earns the levels that the subtree took when it was
// searched. A start part that runs out of credit is not asked (nor are its states kept)
// for a while; at the start of a search after that wait it gets PROBE_CREDIT to find out
// afresh. The wait doubles each time it runs out again, up to LONGEST_WAIT, and starts
// from FIRST_WAIT again once the slots have paid there, so that where they never pay the
// probing costs next to nothing. Searches in which no step rounds (Exact) do without the
// slots.
// Asks cost more than they save until a call has searched for a while: a call of a few
// million levels (100 lengths of the common kind, one thread) meets too few states again
// to pay for the cache misses of its asks and for the code that decides when to ask. So
// a call asks only once its searches have entered SHOWN_AFTER levels; until then they
// run a copy of the level without the asks (fill_pattern_below).
constexpr uint64_t SHOWN_AFTER = 4000000;
constexpr int64_t ASK_COST = 8;
constexpr int64_t PROBE_CREDIT = 8192;
constexpr int64_t MOST_CREDIT = int64_t{1} << 40;
constexpr uint64_t FIRST_WAIT = uint64_t{1} << 20;  // levels
constexpr uint64_t LONGEST_WAIT = uint64_t{1} << 28;
// What an ask costs, in levels: ASK_COST where it misses the cache and, mostly, the
// address translation buffer; while the pairs in use fit the cache (up to 8 MiB), far
// less.
constexpr int SHOWN_BITS_CACHED = 16;
constexpr int64_t CACHED_ASK_COST = 2;
inline int64_t ask_cost() {
  return shown_states().bits <= SHOWN_BITS_CACHED ? CACHED_ASK_COST : ASK_COST;
}
struct ShownUse {
  uint32_t lengths_stamp = 0;
  int64_t credit[TABLE_SLOTS + 1] = {};
  uint64_t rearm_at[TABLE_SLOTS + 1] = {};
  uint64_t wait[TABLE_SLOTS + 1] = {};
  uint64_t next_rearm = 0;  // no start part out of credit is due before this

  void start_search() {
    const Search& S = search_state();
    if (lengths_stamp != S.lengths_stamp) {
      *this = ShownUse{};
      lengths_stamp = S.lengths_stamp;
      for (int64_t& c : credit) c = PROBE_CREDIT;
      for (uint64_t& w : wait) w = FIRST_WAIT;
      next_rearm = UINT64_MAX;
      return;
    }
    if (S.levels < next_rearm) return;
    next_rearm = UINT64_MAX;
    for (int s = 0; s <= TABLE_SLOTS; ++s) {
      if (credit[s] > 0) continue;
      if (S.levels >= rearm_at[s]) {
        credit[s] = PROBE_CREDIT;
      } else {
        next_rearm = std::min(next_rearm, rearm_at[s]);
      }
    }
  }
  bool now(int s) const { return credit[s] > 0; }
  void asked(int s) {
    if ((credit[s] -= ask_cost()) > 0) return;
    rearm_at[s] = search_state().levels + wait[s];
    next_rearm = std::min(next_rearm, rearm_at[s]);
    wait[s] = std::min(wait[s] * 2, LONGEST_WAIT);
  }
  void answered(int s, uint32_t saved) {
    credit[s] = std::min(credit[s] + static_cast<int64_t>(saved), MOST_CREDIT);
    if (credit[s] > 4 * PROBE_CREDIT) wait[s] = FIRST_WAIT;
  }
};
// The credits of the calling thread's engine (search_engine.h).
inline ShownUse& shown_use_of_thread();

inline Shown* shown_set(uint32_t bits, int s, int pieces) {
  ShownStates& shown = shown_states();
  const uint64_t h = (static_cast<uint64_t>(bits) << 16 ^ static_cast<uint64_t>(s) << 7 ^
                      static_cast<uint64_t>(pieces)) *
                     0x9e3779b97f4a7c15ULL;
  return shown.pairs[h >> (64 - shown.bits)];
}

// Whether a slot holds a state of the current search at all.
inline bool shown_live(const Shown& e) {
  return e.stamp == kept_completions().stamp && e.version == search_state().quantities_version;
}

inline bool shown_matches(const Shown& e, uint32_t bits, int s, int pieces) {
  return shown_live(e) && e.remaining == bits && e.start == s && e.pieces == pieces;
}

// The slot of the pair that holds the state, or -1.
inline int shown_way(const Shown* set, uint32_t bits, int s, int pieces) {
  if (shown_matches(set[0], bits, s, pieces)) return 0;
  return shown_matches(set[1], bits, s, pieces) ? 1 : -1;
}

// Starts to fetch the pair of slots of a state, so that the bounds of the level can be
// worked out while it comes.
inline void prefetch_shown(int s) {
  const Search& S = search_state();
  __builtin_prefetch(shown_set(std::bit_cast<uint32_t>(S.remaining), s, S.pieces));
}

// Forgets every kept completion and state shown: a new _calc call begins. The stamp
// changes, so no slot counts any more; when it wraps round, the slots are cleared so that
// none can carry the new stamp from long ago.
inline void forget_kept_states() {
  KeptCompletions& completions = kept_completions();
  ShownStates& shown = shown_states();
  shown.bits = SHOWN_BITS_FIRST;
  shown.asks = 0;
  if (++completions.stamp == 0) {
    for (Completion& kept : completions.slots) kept.stamp = 0;
    for (auto& set : shown.pairs)
      for (Shown& e : set) e.stamp = 0;
    completions.stamp = 1;
  }
}

// level(s, limit, left) for a plain level at s with a limit, through what was shown before;
// the level has found that its bounds do not decide it.
template <bool Exact>
[[gnu::noinline]] bool shown_level(int s, double limit, float& left) {
  Search& S = search_state();
  ShownStates& shown = shown_states();
  ShownUse& shown_use = shown_use_of_thread();
  const uint32_t bits = std::bit_cast<uint32_t>(S.remaining);
  const int pieces = S.pieces;
  shown_use.asked(s);
  if (++shown.asks > (uint64_t{16} << shown.bits) &&
      shown.bits < (shown.most_bits != 0 ? shown.most_bits : SHOWN_BITS_MOST)) {
    ++shown.bits;
    shown.asks = 0;
  }
  Shown* set = shown_set(bits, s, pieces);
  int way = shown_way(set, bits, s, pieces);
  if (way >= 0) {
    const Shown& e = set[way];
    if (e.added >= 0) {
      shown_use.answered(s, e.cost);
      if (!(static_cast<double>(e.left) < limit)) return false;
      append(e.piece, e.added);
      S.remaining = e.left;
      left = e.left;
      return true;
    }
    if (limit <= e.limit) {
      shown_use.answered(s, e.cost);
      return false;
    }
  }
  const uint64_t levels = S.levels;
  const bool found = level<Exact, true>(s, limit, left, true, false, true);
  const uint64_t took = S.levels - levels;
  const uint32_t cost = took > 0xffffffffULL ? 0xffffffffU : static_cast<uint32_t>(took);
  // The search below may have moved the state to the other slot of the pair, or taken
  // its slot for another state.
  way = shown_way(set, bits, s, pieces);
  if (way < 0) {
    if (!shown_live(set[0])) {
      way = 0;
    } else if (!shown_live(set[1])) {
      way = 1;
    } else {
      way = set[0].cost <= set[1].cost ? 0 : 1;
      set[1 - way].cost /= 2;
    }
    Shown& e = set[way];
    e = Shown{};
    e.remaining = bits;
    e.version = S.quantities_version;
    e.stamp = kept_completions().stamp;
    e.start = static_cast<int16_t>(s);
    e.pieces = static_cast<int16_t>(pieces);
    e.added = -1;
    e.limit = -NO_LIMIT;
  }
  Shown& e = set[way];
  e.cost = std::max(e.cost, cost);
  if (found) {
    const int added = S.pieces - pieces;
    if (added <= SHOWN_PIECES) {
      e.added = static_cast<int16_t>(added);
      e.left = S.remaining;
      copy_pieces(e.piece, S.piece + pieces, added);
    }
  } else if (e.added < 0) {
    e.limit = std::max(e.limit, limit);
  }
  return found;
}

}  // namespace
}  // namespace kestor::opt
