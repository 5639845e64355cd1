// The plan build for one start index and the improvement of its last pattern.
#include "optimiser.h"

#include <algorithm>

namespace kestor::opt {

float bar_len[BAR_SLOTS] = {};
int16_t last_bar = 0;
float cut_width = 0.0f;

namespace {

// How many more times the new pattern c can be cut with the quantities left: the least,
// over the runs of equal part indices in its piece list, of quantity left / run length.
int repeat_count(const cut_pattern& pattern, const int16_t* work_qty) {
  int m = MAX_QUANTITY;
  int w = FIRST_PIECE_WORD;
  while (w < PATTERN_WORDS && pattern.word[w] != PATTERN_END) {
    const int p = pattern.word[w];
    int r = 0;
    while (w < PATTERN_WORDS && pattern.word[w] == p) {
      ++r;
      ++w;
    }
    m = std::min(m, work_qty[p] / r);
  }
  return m;
}

}  // namespace

bool make_plan(const int16_t* part_qty, const float* part_len, int16_t start_index,
               cutting_plan& plan, float* residue, double& total) {
  const int n = part_qty[0];
  int16_t work_qty[TABLE_SLOTS] = {};
  float work_len[TABLE_SLOTS] = {};
  for (int i = 0; i <= n; ++i) {
    // A negative quantity counts as none left, so it never receives a piece.
    work_qty[i] = i == 0 ? part_qty[0] : std::max<int16_t>(part_qty[i], 0);
    work_len[i] = part_len[i];
  }
  pattern_count(plan) = 0;

  int k = 1;
  while (k <= n) {
    if (work_qty[k] < 1) {
      ++k;
      continue;
    }
    // A plan that outgrows its table is dropped unscored.
    if (pattern_count(plan) >= PLAN_CAPACITY) return false;
    const bool made = k < start_index
                          ? first_fit_pattern(work_qty, work_len, plan, residue,
                                              static_cast<int16_t>(k), start_index)
                          : best_bar_pattern(work_qty, work_len, plan, residue);
    const int c = pattern_count(plan);
    cut_pattern& pattern = plan.record[c];
    // A generator that kept no bar, or a pattern without pieces, would leave the
    // quantities as they are and be asked again forever: the build stops unscored.
    if (!made || piece_count(pattern) == 0) return false;

    const int m = repeat_count(pattern, work_qty);
    if (m > 0) {
      pattern.word[TIMES_WORD] = static_cast<int16_t>(pattern.word[TIMES_WORD] + m);
      for (int w = FIRST_PIECE_WORD; pattern.word[w] != PATTERN_END; ++w) {
        const int p = pattern.word[w];
        work_qty[p] = static_cast<int16_t>(work_qty[p] - m);
      }
    }
  }

  int c = pattern_count(plan);
  if (c >= 1 && plan.record[c].word[TIMES_WORD] == 1) {
    improve_last_pattern(plan, residue);
    c = pattern_count(plan);
  }

  total = 0.0;
  for (int i = 1; i <= c; ++i) {
    total += static_cast<double>(plan.record[i].word[TIMES_WORD]) *
             static_cast<double>(residue[i]);
  }
  return true;
}

double keep_if_best(const char* result_file, const float* part_len, cutting_plan& plan,
                    float* residue, double total, double best_total, WrittenPlan* written) {
  if (!(total < best_total - TOLERANCE)) return best_total;
  long long* const bars = written != nullptr ? written->bars_used : nullptr;
  if (write_result_file(result_file, part_len, plan, residue, bars) && written != nullptr) {
    written->written = true;
    written->patterns.assign(plan.record + 1, plan.record + 1 + pattern_count(plan));
  }
  return total;
}

double build_plan(const int16_t* part_qty, const float* part_len, int16_t start_index,
                  const char* result_file, double best_total, WrittenPlan* written) {
  cutting_plan plan;
  residue_table residue = {};
  double total = 0.0;
  if (!make_plan(part_qty, part_len, start_index, plan, residue, total)) return best_total;
  return keep_if_best(result_file, part_len, plan, residue, total, best_total, written);
}

void improve_last_pattern(cutting_plan& plan, float* residue) {
  const int c = pattern_count(plan);
  if (c < 2) return;
  const cut_pattern& last = plan.record[c];
  const int last_pieces = piece_count(last);

  // The length that the last pattern's pieces take with a cut after all but the last.
  const double l_last = static_cast<double>(bar_len[last.word[BAR_WORD]]);
  const float u_last = static_cast<float>(l_last - static_cast<double>(residue[c]) -
                                          static_cast<double>(cut_width));

  float best_gain = 0.0f;
  int chosen = 0;
  float new_residue = 0.0f;
  cut_pattern merged;
  int merge_case = 0;

  for (int j = 1; j <= c - 1; ++j) {
    const cut_pattern& earlier = plan.record[j];
    const int earlier_pieces = piece_count(earlier);
    // The merged pattern must still fit its record.
    if (earlier_pieces + last_pieces > MAX_PIECES) continue;
    const int bar_j = earlier.word[BAR_WORD];
    for (int b = bar_j + 1; b <= last_bar; ++b) {
      const double used_j =
          static_cast<double>(bar_len[bar_j]) - static_cast<double>(residue[j]);
      // No tolerance here: the two patterns fit when they need no more than the bar.
      if (!(used_j + static_cast<double>(u_last) <= static_cast<double>(bar_len[b]))) continue;
      const double gain =
          l_last + static_cast<double>(bar_len[bar_j]) - static_cast<double>(bar_len[b]);
      if (!(gain > static_cast<double>(best_gain))) continue;
      best_gain = static_cast<float>(gain);
      chosen = j;
      new_residue = static_cast<float>(
          static_cast<double>(bar_len[b]) -
          (used_j + static_cast<double>(u_last) + static_cast<double>(cut_width)));
      start_pattern(merged, b);
      int w = FIRST_PIECE_WORD;
      for (int i = 0; i < earlier_pieces; ++i) merged.word[w++] = earlier.word[FIRST_PIECE_WORD + i];
      for (int i = 0; i < last_pieces; ++i) merged.word[w++] = last.word[FIRST_PIECE_WORD + i];
      merged.word[w] = PATTERN_END;
      merge_case = earlier.word[TIMES_WORD] == 1 ? 1 : 2;
    }
  }

  if (chosen == 0) return;
  if (merge_case == 1) {
    plan.record[chosen] = merged;
    residue[chosen] = new_residue;
    pattern_count(plan) = static_cast<int16_t>(c - 1);
  } else {
    plan.record[c] = merged;
    residue[c] = new_residue;
    plan.record[chosen].word[TIMES_WORD] =
        static_cast<int16_t>(plan.record[chosen].word[TIMES_WORD] - 1);
  }
}

}  // namespace kestor::opt
