// Internals of the optimiser: the run state, the pattern and plan records, and the
// functions of the plan search. Everything here has hidden visibility; only _calc
// (kestor_2.h) leaves the library.
//
// Arithmetic: lengths, residues and the cut width are stored as float. Sums, differences
// and quotients of them are formed in double from float operands, rounded to float only
// where they are stored, and compared unrounded. The helpers below spell every widening
// out, because in C++ a float + float stays float.
#pragma once

#include "fit_rule.h"
#include "table_limits.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kestor::opt {

// One cutting pattern: word 1 the bar index, word 2 how many bars are cut this way,
// words 3 on the part index of each piece in the order placed, ended by PATTERN_END.
inline constexpr int PATTERN_WORDS = 55;
inline constexpr int BAR_WORD = 1;
inline constexpr int TIMES_WORD = 2;
inline constexpr int FIRST_PIECE_WORD = 3;
inline constexpr int16_t PATTERN_END = 1111;
// Room for MAX_PIECES pieces plus the end mark in word 54.
static_assert(FIRST_PIECE_WORD + MAX_PIECES + 1 == PATTERN_WORDS);

struct cut_pattern {
  int16_t word[PATTERN_WORDS];
};

// Record 0's word 0 is the pattern count c; records 1 to c hold the patterns in the
// order made.
struct cutting_plan {
  cut_pattern record[PLAN_CAPACITY + 1];
};

inline int16_t& pattern_count(cutting_plan& plan) { return plan.record[0].word[0]; }

// The residue table of a plan: residue[i] is the leftover of one bar cut by pattern i.
using residue_table = float[PLAN_CAPACITY + 1];

// Score that any real plan beats: the best total at the start of a search.
inline constexpr double NO_PLAN_TOTAL = 9000000000.0;

// Run state: set at the start of every _calc call, read by everything below it.
extern float bar_len[BAR_SLOTS];
extern int16_t last_bar;
extern float cut_width;

// Number of pieces in a pattern: the word of its end mark less FIRST_PIECE_WORD.
inline int piece_count(const cut_pattern& pattern) {
  int w = FIRST_PIECE_WORD;
  while (w < PATTERN_WORDS - 1 && pattern.word[w] != PATTERN_END) ++w;
  return w - FIRST_PIECE_WORD;
}

// A piece of part j fits by the fit rule while the pattern still has room for a piece.
inline bool piece_fits(int pieces, const float* len, int j, float remaining) {
  return pieces < MAX_PIECES && fits_into(len[j], remaining);
}

// Places a piece of part j at the end mark's word (pieces = the current piece count) and
// takes its length and one cut width from what is left.
inline void place_piece(cut_pattern& pattern, int& pieces, int16_t* qty, const float* len,
                        int j, float& remaining) {
  remaining = left_after(remaining, piece_width(len[j], cut_width));
  pattern.word[FIRST_PIECE_WORD + pieces] = static_cast<int16_t>(j);
  ++pieces;
  pattern.word[FIRST_PIECE_WORD + pieces] = PATTERN_END;
  --qty[j];
}

// A new, empty pattern on bar b, cut once.
inline void start_pattern(cut_pattern& pattern, int b) {
  for (int16_t& w : pattern.word) w = 0;
  pattern.word[BAR_WORD] = static_cast<int16_t>(b);
  pattern.word[TIMES_WORD] = 1;
  pattern.word[FIRST_PIECE_WORD] = PATTERN_END;
}

// The smallest bar index whose length holds part k (exact float comparison), or
// last_bar + 1 when none does.
inline int first_bar_holding(const float* len, int k) {
  int b = 0;
  while (b <= last_bar && !(len[k] <= bar_len[b])) ++b;
  return b;
}

// Whether the part lengths 1 to n descend strictly (n comparisons: no answer is kept, so
// that threads may ask at once).
bool lengths_descend(const float* len, int n);
// The same, answered from what the calling thread's search engine last studied where
// those were the same lengths (as they are for the whole of a call).
bool search_lengths_descend(const float* len, int n);

// What a search left in its result file: whether it wrote a plan there at all, the bars
// that plan (the last one written) cuts of each bar slot and its patterns (pieces as
// part indices), and whether the search ran to its end.
struct WrittenPlan {
  bool written = false;
  long long bars_used[BAR_SLOTS] = {};
  std::vector<cut_pattern> patterns;
  bool complete = true;
};

// The search of one _calc call: stores the run state, writes n into part_qty[0], builds
// one plan per start index and writes the best to result_file. Does nothing when n or
// last_bar_index is out of range or a table is missing.
//
// With a level_limit above 0 the search stops once its completion searches have entered
// that many levels in all (a count, so the same input stops at the same place on every
// machine): the build under way is dropped, the file keeps the best plan of the builds
// done, and `complete` is false. Such a search builds its plans one after another, as
// where it stops must not depend on how builds are scheduled.
WrittenPlan search_plans(const char* result_file, const float* bar_table, int16_t last_bar_index,
                  float cut, int16_t n, const float* part_len, int16_t* part_qty,
                  uint64_t level_limit = 0);

// Thrown from a completion search that has entered the levels limit_levels allows; the
// search that set the limit catches it.
struct OutOfLevels {};

// From now on the completion searches may enter `levels` more levels in all (0: any
// number) before they throw OutOfLevels.
void limit_levels(uint64_t levels);

// Builds one complete plan for start index s on fresh copies of the caller's tables,
// improves and scores it, and writes it to result_file when it beats best_total by more
// than the tolerance. Returns the best total after this plan; a plan written goes into
// `written` when given.
double build_plan(const int16_t* part_qty, const float* part_len, int16_t start_index,
                  const char* result_file, double best_total, WrittenPlan* written = nullptr);

// The two halves of build_plan. make_plan builds, improves and scores the plan for start
// index s into plan and residue (total: its score); false when the build was dropped
// unscored. keep_if_best writes that plan to result_file when its total beats best_total
// by more than the tolerance, and returns the best total after it. A plan build reads
// nothing but the caller's tables and the run state, so builds of one call may run side
// by side, each on its own plan and with its own engine; the plans are kept in the order
// of their start indexes.
bool make_plan(const int16_t* part_qty, const float* part_len, int16_t start_index,
               cutting_plan& plan, float* residue, double& total);
double keep_if_best(const char* result_file, const float* part_len, cutting_plan& plan,
                    float* residue, double total, double best_total, WrittenPlan* written);

// The plan builds of one call, s = 1 to part_qty[0] + 1, each plan kept or not in that
// order, on plan_build_threads threads (plan_threads.cpp). Returns the best total.
double run_plan_builds(const char* result_file, const int16_t* part_qty, const float* part_len,
                       WrittenPlan* written);

// How many threads the plan builds of a call with `builds` builds use: as many as the
// process may run on at once, or KESTOR_THREADS where that is a smaller whole number of at
// least 1, or the number set by set_plan_build_threads (0: none set); never more than
// `builds`.
int plan_build_threads(int builds);
void set_plan_build_threads(int threads);

// May merge the last pattern, cut once, with an earlier pattern onto one longer bar.
void improve_last_pattern(cutting_plan& plan, float* residue);

// Appends the next pattern for part k (k < start_index): the bar whose first-fit run over
// the parts below start_index leaves the least share, completed from start_index on.
// Returns false, with the pattern count raised but record c unset, when no bar was kept
// (only possible when no bar holds part k or a piece takes no positive length).
bool first_fit_pattern(int16_t* work_qty, float* work_len, cutting_plan& plan, float* residue,
                       int16_t k, int16_t start_index);

// Appends the next pattern for the first part with quantity left: one piece of it in each
// bar that holds it, completed over all parts; the bar leaving the least share wins.
// Returns false as first_fit_pattern does.
bool best_bar_pattern(int16_t* work_qty, float* work_len, cutting_plan& plan, float* residue);

// What one best_bar_pattern call did, remembered for its quantity table (slots 0..n) for
// the rest of a _calc call: whether a bar was kept and, if so, the record it wrote, its
// residue and the quantity table it left.
struct best_bar_outcome {
  int16_t qty_before[TABLE_SLOTS];
  int16_t qty_after[TABLE_SLOTS];
  cut_pattern pattern;
  float residue;
  bool kept;
  bool recorded;  // false until the search that claimed the entry has filled it
};

// Start remembering best_bar_pattern outcomes for a new _calc call, forgetting those of
// earlier calls; and stop. Outside these two calls nothing is remembered or replayed.
void open_pattern_cache();
void close_pattern_cache();
// Says that only the calling thread uses the cache until it is closed (a call whose plan
// builds all run on it): lookups and records then do without the lock.
void keep_pattern_cache_to_this_thread();

// While the cache is open: the outcome remembered for this quantity table (found set), or
// a fresh entry keyed to it for the caller to fill and mark recorded (found clear), or
// nullptr when the cache is closed or full.
best_bar_outcome* find_best_bar_outcome(const int16_t* work_qty, bool& found);
// Marks an entry that find_best_bar_outcome handed out as filled: from now on it is
// replayed. Threads may look up and record at once.
void record_best_bar_outcome(best_bar_outcome* entry);

// Completes a partly filled pattern with parts from start on: the first-fit run, and at
// every part left over also the same bar less the run's last piece, refilled from the
// next part. Leaves the best completion in the caller's pattern, remaining length and
// quantity table.
void fill_pattern(int16_t* work_qty, float* work_len, cut_pattern* pattern, float* remaining,
                  int16_t start);

// As fill_pattern, but only completions that leave less than `limit` matter: returns
// false, with the tables in no defined state, when the completion found leaves `limit`
// or more.
bool fill_pattern_below(int16_t* work_qty, float* work_len, cut_pattern* pattern,
                        float* remaining, int16_t start, double limit);

// Forgets the completions that the search keeps for big subtrees, so that a new _calc
// call does as much search as the first one did, whatever calls came before it.
void forget_kept_completions();

// The completion search keeps its tables in an engine per thread
// (completion/search_engine.h). ready_search_engine makes engine `slot` ready (0 is
// always there; the others are mapped when first asked for) and says whether it could;
// use_search_engine gives it to the calling thread for its searches from now on. A thread
// that was given none uses engine 0. No two threads may search with the same engine at
// once.
bool ready_search_engine(int slot);
bool use_search_engine(int slot);

// A completion search of a call on several threads may be shared among them (see
// completion/split_search.h): open_split_searches lets the searches that begin from now on
// do so, when a thread is idle, or every one of them with `always`; close_split_searches
// ends that. An idle thread calls help_split_searches, which works on the shared searches
// until `finished` is set (end_split_help wakes it to see that); unless `wait`, it ends
// as soon as there is nothing to do while the call's searches have all been small. serve_plan_build tells
// which plan build the calling thread's searches serve: the lower start indexes are
// helped first.
//
// For the tests: `every` splits every search, whether a thread is idle or not, and
// `every_loosest` also gives every task the loosest limit it may have (its level's own, as
// if no task above it were done), so that the merge must decide everything.
enum class SplitSearches { when_idle, every, every_loosest };
void open_split_searches(SplitSearches which);
void close_split_searches();
void help_split_searches(const std::atomic<bool>& finished, bool wait);
void end_split_help();
void serve_plan_build(int start_index);
// Which searches the calls on several threads split from now on (when_idle unless a test
// says otherwise).
void set_split_searches(SplitSearches which);

// A new _calc call starts: its searches count their levels afresh (by them the call
// decides when to start asking the states kept, see completion/kept_completions.h).
void start_search_call();

// Writes the plan as the result file (see result_format.h). Sets negative residues of the
// table to 0. Returns false when the file could not be written; otherwise bars_used (when
// given, BAR_SLOTS slots) receives the bars the plan cuts of each bar slot.
bool write_result_file(const char* result_file, const float* work_len, cutting_plan& plan,
                       float* residue, long long* bars_used = nullptr);

}  // namespace kestor::opt
