// The two pattern generators. Each tries every bar that holds the part it serves, on
// fresh copies of the tables, and keeps the bar whose attempt leaves the least share of
// the bar: remaining length / bar length.
#include "optimiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestor::opt {

bool lengths_descend(const float* len, int n) {
  if (n < 0 || n >= TABLE_SLOTS) return false;
  for (int i = 1; i < n; ++i)
    if (!(len[i] > len[i + 1])) return false;
  return true;
}

namespace {

// The share of bar b that an attempt leaves, unrounded.
double attempt_ratio(float remaining, int b) {
  return static_cast<double>(remaining) / static_cast<double>(bar_len[b]);
}

// An attempt is the best when its unrounded ratio is strictly below the held one; the
// held ratio is then rounded to float. So of two bars with the same ratio the later one
// wins when float rounds the ratio up.
bool take_ratio(double ratio, float& best_ratio) {
  if (!(ratio < static_cast<double>(best_ratio))) return false;
  best_ratio = static_cast<float>(ratio);
  return true;
}

// A remaining length on bar b that every attempt beating best_ratio stays below, with a
// margin for the rounding of the quotient.
double remaining_limit(float best_ratio, int b) {
  const double bar = static_cast<double>(bar_len[b]);
  const double limit = static_cast<double>(best_ratio) * bar;
  if (!(bar > 0) || !std::isfinite(limit)) return std::numeric_limits<double>::infinity();
  return limit + std::fabs(limit) * 1e-9 + 1e-9;
}

// With descending lengths, the first part in [from, stop) whose piece fits, or stop.
int first_fitting_part(const float* len, int from, int stop, float remaining) {
  const double room = fit_room(remaining);
  int lo = from, hi = stop;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (static_cast<double>(len[mid]) < room) hi = mid; else lo = mid + 1;
  }
  return lo;
}

}  // namespace

bool first_fit_pattern(int16_t* work_qty, float* work_len, cutting_plan& plan, float* residue,
                       int16_t k, int16_t start_index) {
  const int c = ++pattern_count(plan);
  const int n = work_qty[0];

  int part = k;
  while (part <= n && work_qty[part] == 0) ++part;
  if (part > n) return false;

  const bool descending = search_lengths_descend(work_len, n);
  float best_ratio = 1.0f;
  bool kept = false;
  int16_t kept_qty[TABLE_SLOTS];
  cut_pattern kept_pattern;
  float kept_remaining = 0.0f;
  int kept_stop = 0;

  // The attempts work on copies of the quantities; the lengths are only read, by the run
  // and by the completion, so all of them read the caller's table.
  const float* len = work_len;
  for (int b = first_bar_holding(work_len, part); b <= last_bar; ++b) {
    int16_t qty[TABLE_SLOTS];
    std::memcpy(qty, work_qty, sizeof qty);
    float remaining = bar_len[b];
    cut_pattern pattern;
    start_pattern(pattern, b);
    int pieces = 0;

    // First fit over the parts below start_index; a part that does not fit is passed and
    // the later parts are still tried.
    int j = part;
    const int stop = std::min<int>(n + 1, start_index);
    while (j < stop) {
      if (qty[j] >= 1 && piece_fits(pieces, len, j, remaining)) {
        place_piece(pattern, pieces, qty, len, j, remaining);
        continue;
      }
      ++j;
      if (pieces >= MAX_PIECES) {
        j = std::max(j, stop);  // nothing fits a full pattern
      } else if (descending && j < stop && !piece_fits(pieces, len, j, remaining)) {
        // Lengths descend, so the parts that fit are those from the first one that fits
        // on: find it by halving instead of testing every part on the way.
        j = first_fitting_part(len, j, stop, remaining);
      }
    }

    if (take_ratio(attempt_ratio(remaining, b), best_ratio)) {
      kept = true;
      std::memcpy(kept_qty, qty, sizeof kept_qty);
      kept_pattern = pattern;
      kept_remaining = remaining;
      kept_stop = j;
    }
  }
  if (!kept) return false;

  // The bar is chosen by the run alone; the completion does not change the choice.
  if (kept_stop <= n) {
    fill_pattern(kept_qty, work_len, &kept_pattern, &kept_remaining,
                 static_cast<int16_t>(kept_stop));
  }
  std::memcpy(work_qty, kept_qty, sizeof kept_qty);
  plan.record[c] = kept_pattern;
  residue[c] = kept_remaining;
  return true;
}

bool best_bar_pattern(int16_t* work_qty, float* work_len, cutting_plan& plan, float* residue) {
  const int c = ++pattern_count(plan);
  const int n = work_qty[0];

  int k = 1;
  while (k <= n && work_qty[k] == 0) ++k;
  if (k > n) return false;

  // Within one _calc call an equal quantity table gets the same outcome: replay it.
  bool found = false;
  best_bar_outcome* memo = find_best_bar_outcome(work_qty, found);
  const size_t table_bytes = sizeof(int16_t) * static_cast<size_t>(n + 1);
  if (found) {
    if (!memo->kept) return false;
    plan.record[c] = memo->pattern;
    residue[c] = memo->residue;
    std::memcpy(work_qty, memo->qty_after, table_bytes);
    return true;
  }

  float best_ratio = 1.0f;
  bool kept = false;
  int16_t kept_qty[TABLE_SLOTS];

  // The attempts work on copies of the quantities; the lengths are only read.
  float* len = work_len;
  for (int b = first_bar_holding(work_len, k); b <= last_bar; ++b) {
    int16_t qty[TABLE_SLOTS];
    std::memcpy(qty, work_qty, sizeof qty);

    // The first piece of part k goes in without a fit test.
    float remaining = static_cast<float>(
        (static_cast<double>(bar_len[b]) - static_cast<double>(len[k])) -
        static_cast<double>(cut_width));
    --qty[k];
    cut_pattern pattern;
    start_pattern(pattern, b);
    pattern.word[FIRST_PIECE_WORD] = static_cast<int16_t>(k);
    pattern.word[FIRST_PIECE_WORD + 1] = PATTERN_END;

    // Only a completion that beats the best ratio so far is kept, so the search may stop
    // as soon as it cannot leave less than that share of this bar.
    if (!fill_pattern_below(qty, len, &pattern, &remaining, 1, remaining_limit(best_ratio, b)))
      continue;

    if (take_ratio(attempt_ratio(remaining, b), best_ratio)) {
      kept = true;
      plan.record[c] = pattern;
      residue[c] = remaining;
      std::memcpy(kept_qty, qty, sizeof kept_qty);
    }
  }
  if (memo != nullptr) {
    memo->kept = kept;
    if (kept) {
      memo->pattern = plan.record[c];
      memo->residue = residue[c];
      std::memcpy(memo->qty_after, kept_qty, table_bytes);
    }
    record_best_bar_outcome(memo);
  }
  if (!kept) return false;

  std::memcpy(work_qty, kept_qty, sizeof kept_qty);
  return true;
}

}  // namespace kestor::opt
