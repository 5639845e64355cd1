// The state of one completion search, and the operations that change it.
//
// One pattern, one remaining length and one quantity table are changed in place as the
// search goes down and put back as it comes up, instead of being copied at every level.
// Each change is the plain search's own arithmetic: a placement forms what is left less
// the part length and the cut width in double from the float operands and rounds it to
// float once (as place_piece does); a give-back forms length and cut plus what is left
// and rounds once (left_before of fit_rule.h); a continuation that is put back restores
// the float it left. So the values met are exactly those of the plain search, and the
// bounds of the other units may reason about them as such.
//
// Also here: the sizes of the parts, what the quantities at the start of a search are
// (the next part with quantity, the shortest part left, the totals from each part on),
// and the stamps by which the other units' tables know whether they still serve.
#pragma once

#include "optimiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/mman.h>

namespace kestor::opt {
namespace {

constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();

// Asks the system for huge pages (2 MiB) under the whole pages of a big table that the
// search reads at random: with pages of 4 KiB nearly every such read misses the address
// translation buffer as well as the cache. Where the system lends them only on request
// this is the request; elsewhere it changes nothing. Nothing depends on the answer but
// the time.
inline void advise_huge_pages(const void* table, size_t bytes) {
  constexpr uintptr_t HUGE_PAGE = uintptr_t{1} << 21;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(table);
  const uintptr_t from = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const uintptr_t to = (begin + bytes) & ~(HUGE_PAGE - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// The state of one completion search. Each thread that searches has its own (in its
// engine, see search_engine.h), and one search runs at a time on a thread (the search
// never calls itself from outside).
struct Search {
  int16_t* qty = nullptr;
  const float* len = nullptr;
  int16_t* piece = nullptr;  // the pattern's piece words, from FIRST_PIECE_WORD on
  int pieces = 0;
  float remaining = 0.0f;
  int n = 0;
  double cut = 0.0;
  double size[TABLE_SLOTS + 1] = {};   // part length plus cut width, per part
  double avail[TABLE_SLOTS + 2] = {};  // total size of the pieces of parts from s on
  bool avail_ready = false;            // avail holds for the quantities of this search
  // The terms of cannot_reach's bound on the total of the pieces left, per part s, so that
  // a level only looks them up: avail[s] * (1 + 1e-12), and the rounding of as many steps
  // as a subtree from s can take, (MAX_PIECES + 4 + 2 (n - s + 2)) * error_per_step (the
  // latter for the error_per_step it was worked out with, reach_error_of).
  double avail_scaled[TABLE_SLOTS + 2] = {};
  double steps_error[TABLE_SLOTS + 2] = {};
  double reach_error_of = 0.0;
  bool reach_ready = false;  // both hold for avail and error_per_step as they stand
  const int16_t* start_qty = nullptr;  // the quantities at the start (see known_qty)
  int16_t next_left[TABLE_SLOTS + 2] = {};  // first part from s on with quantity left at the start
  int shortest_left = 0;  // the last part with quantity at the start (0: none)
  double shortest_length = 0;  // its length, or infinity (none)
  bool ordered = false;                // lengths strictly descending, quantities not negative
  double floor_left = 0.0;             // no placed piece leaves less than this
  double error_per_step = 0.0;         // bound on the rounding of one step; 0 when exact
  uint64_t levels = 0;                 // levels entered so far, over all searches
  uint64_t asks_from = 0;  // levels from which this search asks the states kept
  uint64_t level_stop = 0;  // a search stops at this many levels (0: never; limit_levels)
  // The level counts at which a level must look further, as levels before it is entered:
  // stop_from = level_stop - 1 (wrapping to never for 0), and watch_from, the lower of
  // that and asks_from, for the copy of the level that does not ask yet.
  uint64_t stop_from = 0;
  uint64_t watch_from = 0;
  bool lengths_descending = false;     // see lengths_descend
  bool sizes_positive = false;         // every part length plus the cut width is above 0
  bool sizes_finite = false;           // and finite
  uint32_t lengths_stamp = 0;       // changes whenever study_lengths sees new lengths
  uint32_t quantities_version = 0;  // changes whenever a search starts from other quantities
  // The quantities at the start of the last search (see study_quantities).
  int16_t known_qty[TABLE_SLOTS] = {};
  int known_qty_n = 0;
  uint32_t known_qty_stamp = 0;  // lengths_stamp they were studied under; 0: none yet
  bool quantities_ok = false;
  int next_from = 0;  // next_left holds from this part on
};

// The search state of the calling thread's engine (search_engine.h).
inline Search& search_state();

// The totals in avail are worked out when a bound first needs them: searches whose
// bounds come from the sum tables seldom do.
void ensure_avail() {
  Search& S = search_state();
  if (S.avail_ready) return;
  const int n = S.n;
  const int16_t* qty = S.start_qty;
  S.avail[n + 1] = 0;
  double avail = 0;
  for (int i = n; i >= 1; --i) {
    if (qty[i] > 0) avail += qty[i] * S.size[i];
    S.avail[i] = avail;
  }
  S.avail[0] = S.avail[1];
  S.avail_ready = true;
}

// The looked-up terms of cannot_reach's bound, worked out for all parts at once when a
// search first needs them and the totals or error_per_step changed; each is the same
// double the bound would form in place.
inline void ensure_reach_terms() {
  Search& S = search_state();
  if (S.reach_ready) return;
  ensure_avail();
  const int n = S.n;
  const double error = S.error_per_step;
  for (int s = 0; s <= n + 1; ++s) {
    S.avail_scaled[s] = S.avail[s] * (1 + 1e-12);
    S.steps_error[s] = (MAX_PIECES + 4 + 2.0 * (n - s + 2)) * error;
  }
  S.reach_error_of = error;
  S.reach_ready = true;
}

// The operations below take the state where a caller holds it already (the level keeps
// its engine's state in a register across the calls it makes, instead of reading the
// thread's engine again after each); the forms without it read the thread's own.
inline bool fits(const Search& S, int j) {
  return S.pieces < MAX_PIECES && fits_into(S.len[j], S.remaining);
}

inline void place(Search& S, int j) {
  S.remaining = left_after(S.remaining, S.size[j]);
  S.piece[S.pieces++] = static_cast<int16_t>(j);
  --S.qty[j];
}

// Takes pieces off the end until `keep` remain; the remaining length is set by the caller.
inline void cut_back_to(Search& S, int keep) {
  int16_t* const qty = S.qty;
  const int16_t* const piece = S.piece;
  for (int i = S.pieces - 1; i >= keep; --i) ++qty[piece[i]];
  if (S.pieces > keep) S.pieces = keep;
}

// Copies count pieces; mostly one or two, which do without a call of memcpy.
inline void copy_pieces(int16_t* to, const int16_t* from, int count) {
  if (count > 2) {
    std::memcpy(to, from, sizeof(int16_t) * static_cast<size_t>(count));
    return;
  }
  if (count > 0) to[0] = from[0];
  if (count > 1) to[1] = from[1];
}

inline void append(Search& S, const int16_t* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    S.piece[S.pieces++] = pieces[i];
    --S.qty[pieces[i]];
  }
}
inline void append(const int16_t* pieces, int count) { append(search_state(), pieces, count); }

// Whether a piece of the shortest part that had quantity at the start still fits.
inline bool shortest_fits(const Search& S) {
  return S.pieces < MAX_PIECES && S.shortest_length < fit_room(S.remaining);
}

// std::floor without the library call that a processor without a rounding instruction
// needs: the same value for every argument (truncation is the floor from 0 on).
inline double floor_of(double x) {
  if (x >= 0 && x < 0x1p52) return static_cast<double>(static_cast<int64_t>(x));
  return std::floor(x);
}

// How often a table was asked and proved a bound, for the lengths of this search. Where
// a table seldom proves anything (the sums are dense, say), building and asking it costs
// more than it saves: it is then asked only now and then, to notice when that changes.
// Either way the bounds stay sound; only what they prove differs.
struct TableUse {
  uint32_t lengths_stamp = 0;
  uint64_t asked = 0;
  uint64_t proved = 0;
  uint64_t passed = 0;

  // Whether to ask the table now; if so, the ask is counted.
  bool ask() {
    const uint32_t now = search_state().lengths_stamp;
    if (lengths_stamp != now) *this = TableUse{now};
    if (proved * 16 + 256 < asked && ++passed % 1024 != 0) return false;
    ++asked;
    return true;
  }
};

// What depends only on the quantities at the start of a search and on the lengths. The
// attempts of one generator call on different bars start from the same quantities: it is
// then still in place.
inline void study_quantities(const int16_t* work_qty, const float* work_len, int start) {
  Search& S = search_state();
  const int n = S.n;
  int& next_from = S.next_from;
  const bool same_quantities =
      S.known_qty_n == n && S.known_qty_stamp == S.lengths_stamp &&
      std::memcmp(S.known_qty, work_qty, sizeof(int16_t) * static_cast<size_t>(n + 1)) == 0;
  if (!same_quantities) {
    ++S.quantities_version;
    S.known_qty_n = n;
    S.known_qty_stamp = S.lengths_stamp;
    std::memcpy(S.known_qty, work_qty, sizeof(int16_t) * static_cast<size_t>(n + 1));
    S.next_left[n + 1] = static_cast<int16_t>(n + 1);
    next_from = n + 1;
    int16_t least = 0;
    for (int i = 1; i <= n; ++i) least = std::min(least, work_qty[i]);
    S.quantities_ok = least == 0;
    S.avail_ready = false;
    S.reach_ready = false;
    S.shortest_left = 0;
    for (int i = n; i >= 1 && S.shortest_left == 0; --i)
      if (work_qty[i] > 0) S.shortest_left = i;
  }
  // The search looks at next_left only for parts after its start.
  const int next_needed = std::max<int>(start, 1);
  if (next_needed < next_from) {
    int16_t next = S.next_left[next_from];
    for (int i = next_from - 1; i >= next_needed; --i) {
      if (work_qty[i] != 0) next = static_cast<int16_t>(i);
      S.next_left[i] = next;
    }
    next_from = next_needed;
  }
  S.start_qty = S.known_qty;
  S.shortest_length = S.shortest_left != 0 ? static_cast<double>(work_len[S.shortest_left]) : NO_LIMIT;
  S.ordered = S.lengths_descending && S.quantities_ok;
}

}  // namespace
}  // namespace kestor::opt
