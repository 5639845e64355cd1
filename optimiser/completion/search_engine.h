// The engine of a thread: every table that the completion searches of one thread work on
// and keep from one search to the next (the search state, the findings on the lengths, the
// sum, grid, run and counted run tables, the kept completions and states).
//
// The plan builds of one _calc call may run on several threads at once (see
// plan_threads.cpp). What a search keeps only saves work: each table carries the stamps of
// the lengths, quantities and call it was made for, and a search finds the same completion
// whatever its tables hold. So each thread searches with an engine of its own and shares
// nothing with the others; its tables serve the searches of its own plan builds.
//
// Engine 0 is in static storage and serves every thread that was given no other (a call on
// one thread, the tests that drive the search directly). The engines of further threads
// are mapped when a call first needs them and kept until the library is unloaded. Every
// engine starts all zero, which is a valid state of each of its tables: the static one
// adds nothing to the library's data, and a mapped one costs only the pages it touches.
#pragma once

#include "fit_buckets.h"
#include "kept_completions.h"
#include "run_tables.h"
#include "split_path.h"

#include <new>

#include <sys/mman.h>

namespace kestor::opt {
namespace {

// What study_lengths last studied: the lengths, bars and cut width of the last search.
struct KnownLengths {
  bool studied = false;
  int n = 0;
  int last_bar = 0;
  double cut = 0;
  float len[TABLE_SLOTS] = {};
  float bars[BAR_SLOTS] = {};
};

struct Engine {
  Search S;
  KnownLengths known_lengths;
  FitBuckets F;
  ExactSteps E;
  BinarySums sums;
  Grid G;
  GridSums grid_sums;
  RoundingBounds rounding_bounds;
  RunTables run_tables;
  CountRunTables count_runs;
  KeptCompletions kept;
  ShownStates shown;
  ShownUse shown_use;
  SplitRecords splits;
  bool huge_pages_asked = false;  // for the tables of this engine
};

// Engine 0: zero bytes in static storage, which are an engine in its first state. It is
// kept as bytes rather than declared as an Engine, since the compiler would then set its
// megabytes of tables up member by member when the library loads (writing every page of
// them) instead of leaving them to the zero pages of the loader.
alignas(Engine) unsigned char first_engine_bytes[sizeof(Engine)];
inline Engine* first_engine() {
  return std::launder(reinterpret_cast<Engine*>(first_engine_bytes));
}

// The engine of the calling thread; none until it first searches or is given one. The
// initial-exec model makes it one load from the thread's own block, as the search reads
// it at every level.
[[gnu::tls_model("initial-exec")]] thread_local Engine* thread_engine = nullptr;

inline Engine& engine_of_thread() {
  if (thread_engine == nullptr) thread_engine = first_engine();
  return *thread_engine;
}

// The tables of the calling thread's engine, for the units that work on them. A thread
// has its engine from the start of its first search on.
inline Search& search_state() { return thread_engine->S; }
inline KnownLengths& known_lengths() { return thread_engine->known_lengths; }
inline FitBuckets& fit_buckets() { return thread_engine->F; }
inline ExactSteps& exact_steps() { return thread_engine->E; }
inline BinarySums& binary_sums() { return thread_engine->sums; }
inline Grid& size_grid() { return thread_engine->G; }
inline GridSums& grid_sum_tables() { return thread_engine->grid_sums; }
inline RoundingBounds& rounding_bound_table() { return thread_engine->rounding_bounds; }
inline RunTables& run_table_rows() { return thread_engine->run_tables; }
inline CountRunTables& count_run_tables() { return thread_engine->count_runs; }
inline KeptCompletions& kept_completions() { return thread_engine->kept; }
inline ShownStates& shown_states() { return thread_engine->shown; }
inline ShownUse& shown_use_of_thread() { return thread_engine->shown_use; }

// Engines 1 on, mapped as zero pages when first needed (MAP_NORESERVE: only the pages a
// search touches are ever backed) and unmapped when the library is unloaded.
constexpr int MOST_ENGINES = TABLE_SLOTS;  // one per plan build at the most
struct MappedEngines {
  Engine* at[MOST_ENGINES] = {};
  ~MappedEngines() {
    for (Engine*& engine : at) {
      if (engine != nullptr) munmap(engine, sizeof(Engine));
      engine = nullptr;
    }
  }
};
MappedEngines mapped_engines;

// Engine `slot` (0 to MOST_ENGINES - 1), mapped if it is not there yet; nullptr when it
// cannot be had. Called by one thread at a time (before the pool starts).
inline Engine* engine_at(int slot) {
  if (slot == 0) return first_engine();
  if (slot < 0 || slot >= MOST_ENGINES) return nullptr;
  Engine*& engine = mapped_engines.at[slot];
  if (engine == nullptr) {
    void* pages = mmap(nullptr, sizeof(Engine), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Zero pages are an engine in its first state (every member starts at zero).
    if (pages != MAP_FAILED) engine = static_cast<Engine*>(pages);
  }
  return engine;
}

}  // namespace
}  // namespace kestor::opt
