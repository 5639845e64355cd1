/*
 * Cuts bars into parts by building one plan for each start index from 1 to n + 1 and writing a
 * plan out when its total residue beats the best so far by more than the tolerance. Within a plan,
 * parts before the start index open a bar by plain first fit, the others by a full search on each
 * bar that holds them; both rely on the same recursive completion. Each pattern is repeated as
 * often as the quantities allow, and the last may be merged with an earlier one. Bars and cut
 * width sit in shared variables that calc sets first, so calls must not overlap.
 */
#include "reference_search.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

// Written on purpose without any cleverness: every level of the completion search and
// every attempt of a generator works on its own copies of the whole tables, exactly as
// the search is meant to behave. Lengths are stored in single precision; every sum,
// difference and quotient is formed in double precision and only rounded when stored.

namespace kestor::reference {
namespace {

constexpr int kSlots = 101;          // part tables: slot 0 plus up to 100 parts
constexpr int kWords = 55;           // one cutting pattern
// Words 3 to 54 give 52 places, and the end mark needs one of them.
constexpr int kMaxPieces = 51;       // pieces that fit in a pattern before its end mark
constexpr int kMaxPatterns = 1000;   // plan capacity; a build that needs more is dropped
// Part indexes stop at 100, so the mark cannot be mistaken for a piece.
constexpr int16_t kPatternEnd = 1111;
constexpr double kTolerance = 0.001;

constexpr int kBar = 1;
constexpr int kTimes = 2;
constexpr int kFirstPiece = 3;

using Pattern = int16_t[kWords];

// Row 0 serves only for the count, so pattern i sits in row i and its residue in residue[i].
struct Plan {
  Pattern record[kMaxPatterns + 1];  // record[0][0] is the pattern count
};

// Run state, replaced by every call.
float bar_len[5];
int16_t last_bar;
float cut_width;

float to_single(double value) { return static_cast<float>(value); }

int end_index(const int16_t* pattern) {
  int i = kFirstPiece;
  while (i < kWords && pattern[i] != kPatternEnd) ++i;
  return i;
}

int piece_count(const int16_t* pattern) { return end_index(pattern) - kFirstPiece; }

// A bar that already holds the most pieces a pattern can carry takes no further piece.
// `end` is the word of the pattern's end mark.
bool fits(int end, const float* len, int j, float remaining) {
  if (end - kFirstPiece >= kMaxPieces) return false;
  // The cut is left out of the test, so a last piece may end at the bar's end. With 40 left and a
  // cut of 3, a part of 40 is taken and the remaining length becomes -3.
  return static_cast<double>(len[j]) < static_cast<double>(remaining) + kTolerance;
}

void place_piece(int16_t* qty, const float* len, int16_t* pattern, int& end, float& remaining,
                 int j) {
  remaining = to_single(static_cast<double>(remaining) -
                        (static_cast<double>(len[j]) + static_cast<double>(cut_width)));
  pattern[end] = static_cast<int16_t>(j);
  pattern[++end] = kPatternEnd;
  qty[j] = static_cast<int16_t>(qty[j] - 1);
}

// Needs at least one piece in the pattern. The sum is rounded again, so the length given back can
// differ slightly from the one before the piece was placed.
void give_back_last_piece(int16_t* qty, const float* len, int16_t* pattern, float& remaining) {
  const int e = end_index(pattern) - 1;
  const int p = pattern[e];
  remaining = to_single((static_cast<double>(len[p]) + static_cast<double>(cut_width)) +
                        static_cast<double>(remaining));
  qty[p] = static_cast<int16_t>(qty[p] + 1);
  pattern[e] = kPatternEnd;
}

// Smallest bar index whose length holds part k, or -1 when no bar does.
int first_bar_holding(const float* len, int k) {
  // Bars ascend, so the first match is the shortest. Unlike fits, this comparison allows no
  // tolerance.
  for (int b = 0; b <= last_bar; ++b)
    if (len[k] <= bar_len[b]) return b;
  return -1;
}

// Fills greedily, lets a recursive call continue from the next part, then tries the same level
// with its last piece given back. With 10 left, no cut and two pieces each of 6 and 5, greedy
// places one 6 and leaves 4, where no 5 fits. Giving the 6 back and filling from the next part
// places 5 and 5, leaves 0 and wins.
void fill_pattern(int16_t* qty, float* len, int16_t* pattern, float& remaining, int16_t start) {
  int16_t my_qty[kSlots];
  float my_len[kSlots];
  Pattern my_pattern;
  std::memcpy(my_qty, qty, sizeof my_qty);
  std::memcpy(my_len, len, sizeof my_len);
  std::memcpy(my_pattern, pattern, sizeof my_pattern);
  float my_remaining = remaining;

  const int n = my_qty[0];
  int s = start;
  while (s < n && my_qty[s] == 0) ++s;

  int end = end_index(my_pattern);
  int j = s;
  for (;;) {
    if (j <= n)
      while (my_qty[j] >= 1 && fits(end, my_len, j, my_remaining))
        place_piece(my_qty, my_len, my_pattern, end, my_remaining, j);
    ++j;
    if (j > n) break;
    // A part that ran out lets this level go on to the next one. The first part with pieces left
    // over ends the level, because giving back one of its pieces is a real choice.
    if (my_qty[j - 1] != 0) break;
  }

  // The caller's tables now carry the greedy result into the continuation, while the local copies
  // stay at this level's state for the alternative below.
  std::memcpy(qty, my_qty, sizeof my_qty);
  std::memcpy(len, my_len, sizeof my_len);
  std::memcpy(pattern, my_pattern, sizeof my_pattern);
  remaining = my_remaining;
  if (j > n) return;

  fill_pattern(qty, len, pattern, remaining, static_cast<int16_t>(j));

  if (end == kFirstPiece) return;
  const int p = my_pattern[end - 1];
  // A last piece with an index below s was placed before this level, which may not take it back.
  if (p < s) return;
  give_back_last_piece(my_qty, my_len, my_pattern, my_remaining);
  fill_pattern(my_qty, my_len, my_pattern, my_remaining, static_cast<int16_t>(s + 1));
  // The alternative must leave less by more than the tolerance; near ties keep the greedy
  // continuation.
  if (static_cast<double>(my_remaining) < static_cast<double>(remaining) - kTolerance) {
    std::memcpy(qty, my_qty, sizeof my_qty);
    std::memcpy(len, my_len, sizeof my_len);
    std::memcpy(pattern, my_pattern, sizeof my_pattern);
    remaining = my_remaining;
  }
}

void start_pattern(int16_t* pattern, int bar) {
  std::memset(pattern, 0, sizeof(Pattern));
  pattern[kBar] = static_cast<int16_t>(bar);
  pattern[kTimes] = 1;
  pattern[kFirstPiece] = kPatternEnd;
}

// Returns false when no attempt was kept (only possible outside the input conditions).
bool first_fit_pattern(int16_t* qty, float* len, Plan& plan, float* residue, int16_t k,
                       int16_t start_index) {
  // The row is claimed before an attempt succeeds. After a false return the count includes an
  // unfilled row, so the caller has to drop the whole build.
  const int c = ++plan.record[0][0];
  const int n = qty[0];
  while (k < n && qty[k] == 0) ++k;
  const int first = first_bar_holding(len, k);
  if (first < 0) return false;

  float best_ratio = 1.0f;
  bool kept = false;
  int16_t kept_qty[kSlots];
  float kept_len[kSlots];
  Pattern kept_pattern;
  float kept_remaining = 0.0f;
  int kept_stop = 0;

  for (int b = first; b <= last_bar; ++b) {
    int16_t a_qty[kSlots];
    float a_len[kSlots];
    Pattern a_pattern;
    std::memcpy(a_qty, qty, sizeof a_qty);
    std::memcpy(a_len, len, sizeof a_len);
    start_pattern(a_pattern, b);
    float remaining = bar_len[b];
    int end = kFirstPiece;
    int j = k;
    // The index moves on only when a piece is refused, so each part is used as often as it fits,
    // without any giving back.
    while (j <= n && j < start_index) {
      if (a_qty[j] >= 1 && fits(end, a_len, j, remaining))
        place_piece(a_qty, a_len, a_pattern, end, remaining, j);
      else
        ++j;
    }
    // The bar is chosen on the first-fit pieces alone; the completion runs once afterwards, on the
    // winning bar.
    const double ratio = static_cast<double>(remaining) / static_cast<double>(bar_len[b]);
    // The best ratio is kept in single precision, which decides ties. 10 of 100 and 20 of 200 both
    // give 0.1, but 0.1 rounds up when stored, so the second, longer bar replaces the first. A
    // ratio of 0.7 rounds down and the shorter bar stays.
    if (ratio < static_cast<double>(best_ratio)) {
      best_ratio = to_single(ratio);
      kept = true;
      std::memcpy(kept_qty, a_qty, sizeof kept_qty);
      std::memcpy(kept_len, a_len, sizeof kept_len);
      std::memcpy(kept_pattern, a_pattern, sizeof kept_pattern);
      kept_remaining = remaining;
      kept_stop = j;
    }
  }
  if (!kept) return false;

  if (kept_stop <= n)
    fill_pattern(kept_qty, kept_len, kept_pattern, kept_remaining, static_cast<int16_t>(kept_stop));
  std::memcpy(qty, kept_qty, sizeof kept_qty);
  std::memcpy(len, kept_len, sizeof kept_len);
  std::memcpy(plan.record[c], kept_pattern, sizeof kept_pattern);
  residue[c] = kept_remaining;
  return true;
}

bool best_bar_pattern(int16_t* qty, float* len, Plan& plan, float* residue) {
  const int c = ++plan.record[0][0];
  const int n = qty[0];
  int k = 1;
  while (k < n && qty[k] == 0) ++k;
  const int first = first_bar_holding(len, k);
  if (first < 0) return false;

  float best_ratio = 1.0f;
  bool kept = false;
  int16_t kept_qty[kSlots];
  float kept_len[kSlots];

  for (int b = first; b <= last_bar; ++b) {
    int16_t a_qty[kSlots];
    float a_len[kSlots];
    Pattern a_pattern;
    std::memcpy(a_qty, qty, sizeof a_qty);
    std::memcpy(a_len, len, sizeof a_len);
    // Piece k needs no fits test, since every bar from first on holds it. The order of the
    // subtractions matters: another grouping could round differently.
    float remaining = to_single(
        (static_cast<double>(bar_len[b]) - static_cast<double>(a_len[k])) -
        static_cast<double>(cut_width));
    a_qty[k] = static_cast<int16_t>(a_qty[k] - 1);
    start_pattern(a_pattern, b);
    a_pattern[kFirstPiece] = static_cast<int16_t>(k);
    a_pattern[kFirstPiece + 1] = kPatternEnd;
    // Starting at part 1 lets the search use more of part k, as earlier parts are used up. If part
    // k still has pieces left, even the one placed here can be given back.
    fill_pattern(a_qty, a_len, a_pattern, remaining, 1);
    const double ratio = static_cast<double>(remaining) / static_cast<double>(bar_len[b]);
    if (ratio < static_cast<double>(best_ratio)) {
      best_ratio = to_single(ratio);
      kept = true;
      std::memcpy(plan.record[c], a_pattern, sizeof a_pattern);
      residue[c] = remaining;
      std::memcpy(kept_qty, a_qty, sizeof kept_qty);
      std::memcpy(kept_len, a_len, sizeof kept_len);
    }
  }
  if (!kept) return false;
  std::memcpy(qty, kept_qty, sizeof kept_qty);
  std::memcpy(len, kept_len, sizeof kept_len);
  return true;
}

// Tries to move the last pattern's pieces and those of one run of an earlier pattern onto a single
// longer bar, choosing the pair that saves the most bar length. The last pattern must run exactly
// once, because its only run disappears into the merged one.
void improve_last_pattern(Plan& plan, float* residue) {
  const int c = plan.record[0][0];
  if (c < 2) return;
  const int16_t* last = plan.record[c];
  const float l_last = bar_len[last[kBar]];
  // A residue already has a cut taken off after every piece, so this drops the cut after the last
  // one. With a cut of 3, a 40 on a bar of 50 leaves 7 and gives 40 here. A 50 on a bar of 60 uses
  // 53 with its cut, so both need 93 and fit a bar of 100. The new residue is 100 - 96 = 4 and the
  // gain 50 + 60 - 100 = 10.
  const float u_last = to_single(static_cast<double>(l_last) - static_cast<double>(residue[c]) -
                                 static_cast<double>(cut_width));
  float best_gain = 0.0f;
  int chosen = 0;
  bool case_one = false;
  float new_residue = 0.0f;
  Pattern merged;

  for (int j = 1; j <= c - 1; ++j) {
    const int16_t* pj = plan.record[j];
    const int bar_j = pj[kBar];
    for (int b = bar_j + 1; b <= last_bar; ++b) {
      const double used_j = static_cast<double>(bar_len[bar_j]) - static_cast<double>(residue[j]);
      if (!(used_j + static_cast<double>(u_last) <= static_cast<double>(bar_len[b]))) continue;
      const double gain = static_cast<double>(l_last) + static_cast<double>(bar_len[bar_j]) -
                          static_cast<double>(bar_len[b]);
      if (!(gain > static_cast<double>(best_gain))) continue;
      if (piece_count(pj) + piece_count(last) > kMaxPieces) continue;
      best_gain = to_single(gain);
      chosen = j;
      new_residue = to_single(static_cast<double>(bar_len[b]) -
                              (used_j + static_cast<double>(u_last) +
                               static_cast<double>(cut_width)));
      start_pattern(merged, b);
      int w = kFirstPiece;
      for (int i = kFirstPiece; pj[i] != kPatternEnd; ++i) merged[w++] = pj[i];
      for (int i = kFirstPiece; last[i] != kPatternEnd; ++i) merged[w++] = last[i];
      merged[w] = kPatternEnd;
      case_one = pj[kTimes] == 1;
    }
  }
  if (chosen == 0) return;
  // An earlier pattern that ran once is replaced and the last row dropped. One that ran more often
  // loses a single run, and the merged pattern takes over the last row.
  if (case_one) {
    std::memcpy(plan.record[chosen], merged, sizeof merged);
    residue[chosen] = new_residue;
    plan.record[0][0] = static_cast<int16_t>(c - 1);
  } else {
    std::memcpy(plan.record[c], merged, sizeof merged);
    residue[c] = new_residue;
    plan.record[chosen][kTimes] = static_cast<int16_t>(plan.record[chosen][kTimes] - 1);
  }
}

// Writes text, turning every "\n" into CR LF.
void put_text(std::FILE* file, const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') std::fputc('\r', file);
    std::fputc(*c, file);
  }
}

void append(char* text, size_t capacity, const char* format, double value) {
  const size_t used = std::strlen(text);
  if (used + 1 >= capacity) return;
  std::snprintf(text + used, capacity - used, format, value);
}

void write_result_file(const char* name, const float* len, const Plan& plan, float* residue) {
  // Numbers need a decimal point whatever the program's locale is. uselocale affects only this
  // thread, and the previous locale must be back in place before this one is freed.
  locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(c_locale);

  double total_length = 0.0;
  double total_residue = 0.0;
  long long bars_used[5] = {0, 0, 0, 0, 0};
  std::FILE* file = std::fopen(name, "wb");
  if (file) {
    const int c = plan.record[0][0];
    for (int i = 1; i <= c; ++i) {
      const int16_t* pattern = plan.record[i];
      const int bar = pattern[kBar];
      char text[1000];
      text[0] = '\0';
      append(text, sizeof text, "%g = ", static_cast<double>(bar_len[bar]));
      size_t wraps = 1;
      for (int w = kFirstPiece; pattern[w] != kPatternEnd; ++w) {
        append(text, sizeof text, " %g +", static_cast<double>(len[pattern[w]]));
        // The length includes earlier breaks and is averaged over the lines so far, so the first
        // break comes at 65 characters or more and the second at 130 or more.
        if (std::strlen(text) / wraps > 64) {
          const size_t used = std::strlen(text);
          std::snprintf(text + used, sizeof text - used, "\n            +");
          ++wraps;
        }
      }
      float r = residue[i];
      // A last piece without room for its full cut leaves a negative residue, which is reported as
      // zero.
      if (r < 0) {
        r = 0;
        residue[i] = 0;
      }
      const size_t used = std::strlen(text);
      // Removes the plus sign after the last piece. A bar of 100 with two 40s and a cut of 3 gives
      // "100 =  40 + 40 ; residue 14".
      if (used > 0) text[used - 1] = '\0';
      append(text, sizeof text, "; residue %g", static_cast<double>(r));

      const int times = pattern[kTimes];
      total_length += static_cast<double>(bar_len[bar]) * times;
      total_residue += times * static_cast<double>(r);
      bars_used[bar] += times;

      char line[1100];
      std::snprintf(line, sizeof line, "%d x %s\n", times, text);
      put_text(file, line);
    }
    put_text(file, "BARS:\n");
    for (int b = 0; b <= last_bar; ++b) {
      char line[100];
      std::snprintf(line, sizeof line, "%lld  %6.2f\n", bars_used[b],
                    static_cast<double>(bar_len[b]));
      put_text(file, line);
    }
    put_text(file, "TOTAL:\n");
    char line[200];
    std::snprintf(line, sizeof line, "%6.2f %6.2f\n", total_length, total_residue);
    put_text(file, line);
    std::fclose(file);
  }
  uselocale(previous);
  freelocale(c_locale);
}

// Returns the new best total, or best_total unchanged when the build is dropped or is not better;
// the result file is written only in the first case.
double build_plan(int16_t* part_qty, const float* part_len, int16_t start_index,
                  const char* result_file, double best_total) {
  static Plan plan;  // large; static so that the deep searches keep their stack
  float residue[kMaxPatterns + 1];
  int16_t work_qty[kSlots] = {};
  float work_len[kSlots] = {};

  const int n = part_qty[0];
  for (int i = 0; i <= n; ++i) {
    work_qty[i] = part_qty[i];
    work_len[i] = part_len[i];
  }
  // Resetting the count is enough to clear the static plan, since each row is written in full
  // before it is read.
  plan.record[0][0] = 0;

  int k = 1;
  while (k <= n) {
    if (work_qty[k] < 1) {
      ++k;
      continue;
    }
    if (plan.record[0][0] >= kMaxPatterns) return best_total;
    const bool made = k < start_index
                          ? first_fit_pattern(work_qty, work_len, plan, residue,
                                              static_cast<int16_t>(k), start_index)
                          : best_bar_pattern(work_qty, work_len, plan, residue);
    const int c = plan.record[0][0];
    int16_t* pattern = plan.record[c];
    // A pattern without pieces would leave the quantities as they are and come back for
    // ever: the build stops unscored, as when no attempt was kept.
    if (!made || pattern[kFirstPiece] == kPatternEnd) return best_total;

    // One run is already taken from the quantities, so m counts further runs. With 7 pieces and 2
    // per pattern, 5 are left, m is 2, the pattern runs 3 times and 1 piece remains. Pieces stand
    // in ascending part order, so each part forms one group and r is its full count.
    int16_t m = 32767;
    for (int w = kFirstPiece; pattern[w] != kPatternEnd;) {
      const int p = pattern[w];
      int r = 0;
      while (pattern[w] == p) {
        ++r;
        ++w;
      }
      const int16_t more = static_cast<int16_t>(work_qty[p] / r);
      if (more < m) m = more;
    }
    if (m > 0) {
      pattern[kTimes] = static_cast<int16_t>(pattern[kTimes] + m);
      for (int w = kFirstPiece; pattern[w] != kPatternEnd; ++w)
        work_qty[pattern[w]] = static_cast<int16_t>(work_qty[pattern[w]] - m);
    }
  }

  const int count = plan.record[0][0];
  if (count >= 1 && plan.record[count][kTimes] == 1) improve_last_pattern(plan, residue);

  double total = 0.0;
  // The count is read again because a merge may have removed the last row. Negative residues enter
  // this total as they are; they become zero only during writing.
  for (int i = 1; i <= plan.record[0][0]; ++i)
    total += static_cast<double>(plan.record[i][kTimes]) * static_cast<double>(residue[i]);
  // Plans that tie within the tolerance leave the file of the earlier start index in place.
  if (total < best_total - kTolerance) {
    best_total = total;
    write_result_file(result_file, work_len, plan, residue);
  }
  return best_total;
}

}  // namespace

// Sets the shared cut width, the only run state the completion reads, then calls the five-argument
// search above.
void fill_pattern(int16_t* qty, float* len, int16_t* pattern, float& remaining, int16_t start,
                  float cut) {
  cut_width = cut;
  fill_pattern(qty, len, pattern, remaining, start);
}

int16_t calc(const char* result_file, const float* bar_table, int16_t bar_index, float cut,
             int16_t n, const float* part_len, int16_t* part_qty) {
  // Out-of-range arguments return 0 just as a finished run does, but no file is written.
  if (n < 0 || n > 100 || bar_index < 0 || bar_index > 4) return 0;
  // All five entries are read whatever bar_index is, so the caller's table must have five.
  for (int b = 0; b < 5; ++b) bar_len[b] = bar_table[b];
  cut_width = cut;
  last_bar = bar_index;
  part_qty[0] = n;

  double best_total = 9000000000.0;
  // Start index 1 opens every bar by the full search, n + 1 by first fit alone. With n = 0 one
  // empty build still runs and writes a file with zero totals.
  for (int s = 1; s <= part_qty[0] + 1; ++s)
    best_total = build_plan(part_qty, part_len, static_cast<int16_t>(s), result_file, best_total);
  return 0;
}

}  // namespace kestor::reference
