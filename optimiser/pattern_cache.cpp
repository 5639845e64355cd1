// What best_bar_pattern did for each quantity table it met during one _calc call.
//
// The plan builds of one call often reach the same quantity table from different paths,
// and best_bar_pattern then repeats the same search. Its outcome (whether a bar was kept,
// the pattern, the residue and the quantities left) depends only on that table and on
// what stays fixed for the whole call: the part lengths, the bars, last_bar and the cut
// width. Its only other writes are to record c and residue[c] of the plan, and c is the
// plan's own pattern count. So within one call, replaying the remembered outcome for an
// equal table gives exactly what the search would give. Everything is forgotten when the
// next call starts, since its lengths, bars or cut width may differ, and nothing is
// remembered outside a call (the tests drive the generators directly with other tables).
//
// Fixed static storage, no allocation: open addressing on a hash of slots 0..n of the
// table, with the whole table compared before an entry counts as equal. An entry belongs
// to the call whose number it carries, so starting a call is one increment.
#include "optimiser.h"

#include <cstring>

namespace kestor::opt {

namespace {

// Far more than one call meets in practice (about 50 distinct tables for 80 parts); when
// the table is three quarters full, further tables are searched every time.
constexpr int CACHE_SLOTS = 4096;
constexpr int CACHE_FILL_LIMIT = CACHE_SLOTS / 4 * 3;

// Looked at on every probe; kept apart from the entries so a probe touches little memory.
struct slot_tag {
  uint32_t call = 0;  // the call this slot was filled in; 0 = never filled
  uint32_t hash = 0;
};

slot_tag tags[CACHE_SLOTS];
best_bar_outcome entries[CACHE_SLOTS];
uint32_t current_call = 0;
bool open = false;
int filled = 0;

uint32_t table_hash(const int16_t* qty, int n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int i = 0; i <= n; ++i) {
    h ^= static_cast<uint16_t>(qty[i]);
    h *= 0x100000001b3ULL;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

void open_pattern_cache() {
  if (++current_call == 0) {
    // After 2^32 calls the numbers start again: the old ones must not match.
    for (slot_tag& tag : tags) tag = slot_tag{};
    current_call = 1;
  }
  filled = 0;
  open = true;
}

void close_pattern_cache() { open = false; }

best_bar_outcome* find_best_bar_outcome(const int16_t* work_qty, bool& found) {
  found = false;
  if (!open) return nullptr;
  const int n = work_qty[0];
  if (n < 0 || n > MAX_PARTS) return nullptr;
  const size_t key_bytes = sizeof(int16_t) * static_cast<size_t>(n + 1);
  const uint32_t hash = table_hash(work_qty, n);
  for (uint32_t i = hash % CACHE_SLOTS;; i = (i + 1) % CACHE_SLOTS) {
    slot_tag& tag = tags[i];
    if (tag.call != current_call) {
      // A free slot ends the probe: the table has not been met in this call.
      if (filled >= CACHE_FILL_LIMIT) return nullptr;
      ++filled;
      tag.call = current_call;
      tag.hash = hash;
      best_bar_outcome& entry = entries[i];
      std::memcpy(entry.qty_before, work_qty, key_bytes);
      entry.recorded = false;
      return &entry;
    }
    if (tag.hash == hash && std::memcmp(entries[i].qty_before, work_qty, key_bytes) == 0) {
      if (!entries[i].recorded) return nullptr;
      found = true;
      return &entries[i];
    }
  }
}

}  // namespace kestor::opt
