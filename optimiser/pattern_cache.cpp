// What best_bar_pattern did for each quantity table it met during one _calc call.
//
// The plan builds of one call often reach the same quantity table from different paths,
// and best_bar_pattern then repeats the same search. Its outcome (whether a bar was kept,
// the pattern and its residue) depends only on that table and on what stays fixed for the
// whole call: the part lengths, the bars, last_bar and the cut width. Its only writes are
// to the quantity table and to record c and residue[c] of the plan, c being the plan's
// own pattern count (the lengths it copies back are the ones it was given). So within
// one call, replaying the remembered outcome for an equal table gives exactly what the
// search would give. Everything is forgotten when the next call starts, since its
// lengths, bars or cut width may differ, and nothing is remembered outside a call (the
// tests drive the generators directly with other tables).
//
// Fixed static storage, no allocation: open addressing on a hash of slots 0..n of the
// table, with the whole table compared before an entry counts as equal. A slot belongs to
// the call whose number it carries, so starting a call is one increment. The outcomes are
// taken from the front of one array in the order met, so a call with few tables touches
// little memory.
//
// The plan builds of a call may run on several threads (plan_threads.cpp), which share
// the cache: a lookup and a claim hold one lock, and so does marking an entry recorded.
// The thread that claimed an entry fills it alone; another that meets the same table
// meanwhile waits until it is recorded rather than repeat the same search beside it (the
// claimer searches on without waiting for anything, so the wait ends), and reads it only
// then. Whichever thread records an outcome, it is the one every thread would find. A
// call whose builds all run on one thread says so, and its lookups take no lock.
#include "optimiser.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace kestor::opt {

namespace {

// Far more than a call with repeats meets (about 50 distinct tables for 80 parts); calls
// with thousands of distinct tables repeat few of them. Once ENTRIES outcomes are held,
// further tables are searched every time. SLOTS keeps the hash table at most half full.
constexpr int ENTRIES = 2048;
constexpr uint32_t SLOTS = 4096;

// Looked at on every probe; kept apart from the entries so a probe touches little memory.
struct slot_tag {
  uint32_t call = 0;   // the call this slot was filled in; 0 = never filled
  uint32_t hash = 0;
  int16_t entry = 0;   // index into entries
};

slot_tag tags[SLOTS];
best_bar_outcome entries[ENTRIES];
uint32_t current_call = 0;
bool open = false;
bool shared = true;  // other threads may use the cache while it is open
int filled = 0;
std::mutex lock;
std::condition_variable recorded;

// Four slots at a time: a call hashes every table it meets.
uint32_t table_hash(const int16_t* qty, int n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  int i = 0;
  for (; i + 3 <= n; i += 4) {
    uint64_t four;
    std::memcpy(&four, qty + i, sizeof four);
    h ^= four;
    h *= 0x100000001b3ULL;
    h ^= h >> 29;
  }
  for (; i <= n; ++i) {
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
  shared = true;
  open = true;
}

void close_pattern_cache() { open = false; }

void keep_pattern_cache_to_this_thread() { shared = false; }

void record_best_bar_outcome(best_bar_outcome* entry) {
  if (!shared) {
    entry->recorded = true;
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(lock);
    entry->recorded = true;
  }
  recorded.notify_all();
}

best_bar_outcome* find_best_bar_outcome(const int16_t* work_qty, bool& found) {
  found = false;
  std::unique_lock<std::mutex> hold(lock, std::defer_lock);
  if (shared) hold.lock();
  if (!open) return nullptr;
  const int n = work_qty[0];
  if (n < 0 || n > MAX_PARTS) return nullptr;
  const size_t key_bytes = sizeof(int16_t) * static_cast<size_t>(n + 1);
  const uint32_t hash = table_hash(work_qty, n);
  for (uint32_t i = hash % SLOTS;; i = (i + 1) % SLOTS) {
    slot_tag& tag = tags[i];
    if (tag.call != current_call) {
      // A free slot ends the probe: the table has not been met in this call.
      if (filled >= ENTRIES) return nullptr;
      tag.call = current_call;
      tag.hash = hash;
      tag.entry = static_cast<int16_t>(filled);
      best_bar_outcome& entry = entries[filled++];
      std::memcpy(entry.qty_before, work_qty, key_bytes);
      entry.recorded = false;
      return &entry;
    }
    best_bar_outcome& entry = entries[tag.entry];
    if (tag.hash == hash && std::memcmp(entry.qty_before, work_qty, key_bytes) == 0) {
      // Alone, an entry not recorded can only be one whose search was given up (it threw):
      // nothing will fill it, so the table is searched again.
      if (!shared) {
        if (!entry.recorded) return nullptr;
        found = true;
        return &entry;
      }
      recorded.wait(hold, [&entry] { return entry.recorded; });
      found = true;
      return &entry;
    }
  }
}

}  // namespace kestor::opt
