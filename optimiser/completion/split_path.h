// The record of a completion search laid out as a path for several threads (see
// split_search.h), kept in the engine of the thread that searches it.
#pragma once

#include "search_state.h"

#include <cstdint>
#include <cstring>

namespace kestor::opt {
namespace {

// One level on the path.
enum class PathStep : uint8_t {
  last,          // the run reached the last part: the level's completion is its run
  continuation,  // no alternative: the path goes on into the continuation
  alternative,   // the continuation is a task (or its run, when nothing more fits); the
                 // path goes on into the alternative
};

enum class TaskState : uint8_t { none, waiting, taken, done, skipped };

struct PathLevel {
  PathStep step = PathStep::last;
  TaskState task = TaskState::none;
  int16_t j = 0;           // the part after the run, where the continuation starts
  int16_t run_pieces = 0;  // pieces after the run
  float run_left = 0.0f;   // what is left after the run
  float first_fit_left = 0.0f;  // what the first-fit run from j on would leave after it
  int16_t piece[MAX_PIECES] = {};  // the pattern after the run
  // The continuation's task: what it found (under the limit it was taken with) and the
  // whole pattern of its completion.
  double taken_limit = 0;
  uint64_t levels = 0;  // the levels the task took
  bool big = false;     // its level took a big share of the last search of this record
  bool found = false;
  float left = 0.0f;
  int16_t result_pieces = 0;
  int16_t result[MAX_PIECES] = {};
};

// A level laid out as a path, in the engine of the thread that searches it.
struct SplitSearch {
  // The state the whole search (fill_pattern_below) started from, for the tasks to set
  // their engines up as it did: the quantities, the pattern, the remaining length and the
  // start.
  int16_t qty[TABLE_SLOTS] = {};
  int16_t piece[MAX_PIECES] = {};
  int pieces = 0;
  float remaining = 0.0f;
  int start = 0;
  const float* len = nullptr;
  // The level's own state: its pieces and what is left.
  int16_t base[MAX_PIECES] = {};
  int base_pieces = 0;
  float base_left = 0.0f;
  double limit = 0;      // the level's own limit
  double floor_left = 0;  // the search's floor_left
  int priority = 0;  // lower first: the start index of the plan build it serves
  int depth = 0;     // 0 for a search, one more for each task it was split from
  int levels = 0;        // on the path
  int next = 0;          // the first level whose task may still be waiting
  int running = 0;       // tasks taken and not done
  uint64_t task_levels = 0;  // the levels the tasks searched
  PathLevel path[TABLE_SLOTS + 1];
  // The levels the tasks of the last search of this record took, by their level on the
  // path: the big searches of one engine at one depth follow each other closely (the
  // attempts of the patterns of one plan build), and so do their biggest tasks.
  uint64_t last_levels[TABLE_SLOTS + 1] = {};

  // The set-up of a search that begins in the state S, on the quantities qty.
  void take_set_up(const Search& S, const int16_t* work_qty, int from, int serving) {
    std::memcpy(qty, work_qty, sizeof qty);
    pieces = S.pieces;
    std::memcpy(piece, S.piece, sizeof(int16_t) * static_cast<size_t>(S.pieces));
    remaining = S.remaining;
    start = from;
    len = S.len;
    priority = serving;
    depth = 0;
  }
  // The set-up of the search a task of `outer` belongs to.
  void take_set_up(const SplitSearch& outer) {
    std::memcpy(qty, outer.qty, sizeof qty);
    pieces = outer.pieces;
    std::memcpy(piece, outer.piece, sizeof piece);
    remaining = outer.remaining;
    start = outer.start;
    len = outer.len;
    priority = outer.priority;
    depth = outer.depth + 1;
  }
};

// A task may be split in turn, and a thread that waits for the tasks of its split levels
// may search the tasks of others meanwhile, as long as it has records left.
constexpr int SPLIT_DEPTH = 4;
struct SplitRecords {
  SplitSearch at[SPLIT_DEPTH];
  int depth = 0;    // records in use
  int helping = 0;  // tasks searched by this thread while it waits for its own
  int priority = 0;  // of the plan build its searches serve (serve_plan_build)
  uint64_t size_estimate = 0;  // levels of the last searches, the older halved (split_wanted)
};

}  // namespace
}  // namespace kestor::opt
