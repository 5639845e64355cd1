// The completion search of a partly filled pattern.
#include "optimiser.h"

#include <cstring>

namespace kestor::opt {

// One level of the search. The level follows the plain first-fit run from part `start`
// up to and including the first part that is left over, hands the rest of the run to the
// next level (the continuation), and then tries its one alternative: the same pieces less
// the last one, refilled from the part after `start`. The alternative replaces the
// continuation's result only when it leaves more than the tolerance less.
void fill_pattern(int16_t* work_qty, float* work_len, cut_pattern* pattern, float* remaining,
                  int16_t start) {
  // Private copies, so that the alternative can start from this level's run after the
  // continuation has changed the caller's tables.
  cut_pattern my_pattern = *pattern;
  float my_remaining = *remaining;
  int16_t my_qty[TABLE_SLOTS];
  float my_len[TABLE_SLOTS];
  std::memcpy(my_qty, work_qty, sizeof my_qty);
  std::memcpy(my_len, work_len, sizeof my_len);

  const int n = my_qty[0];
  int pieces = piece_count(my_pattern);

  // Skip used-up parts, but never past n.
  int s = start;
  while (s < n && my_qty[s] == 0) ++s;

  // The run passes only over parts that are used up; it ends just after the first part
  // that has pieces left which no longer fit.
  int j = s;
  for (;;) {
    while (j <= n && my_qty[j] >= 1 && piece_fits(pieces, my_len, j, my_remaining)) {
      place_piece(my_pattern, pieces, my_qty, my_len, j, my_remaining);
    }
    ++j;
    if (j > n) break;
    if (my_qty[j - 1] != 0) break;
  }

  *pattern = my_pattern;
  *remaining = my_remaining;
  std::memcpy(work_qty, my_qty, sizeof my_qty);
  std::memcpy(work_len, my_len, sizeof my_len);

  if (j > n) return;

  fill_pattern(work_qty, work_len, pattern, remaining, static_cast<int16_t>(j));

  // Only a piece of a part from s on may be taken out, so pieces placed by the caller
  // from earlier parts stay.
  if (pieces == 0) return;
  const int p = my_pattern.word[FIRST_PIECE_WORD + pieces - 1];
  if (p < s) return;

  give_back_piece(my_pattern, pieces, my_qty, my_len, p, my_remaining);
  fill_pattern(my_qty, my_len, &my_pattern, &my_remaining, static_cast<int16_t>(s + 1));
  if (static_cast<double>(my_remaining) < static_cast<double>(*remaining) - TOLERANCE) {
    *pattern = my_pattern;
    *remaining = my_remaining;
    std::memcpy(work_qty, my_qty, sizeof my_qty);
    std::memcpy(work_len, my_len, sizeof my_len);
  }
}

}  // namespace kestor::opt
