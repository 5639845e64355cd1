// The set-up of one completion search: what the lengths, the bars and the cut width allow
// the bounds to assume (kept for as long as they stay the same), what the quantities at
// the start are, and each unit's tables readied for this search. The level
// (fill_pattern.cpp) and the tests of the bounds start a search from here.
#pragma once

#include "search_engine.h"

namespace kestor::opt {
namespace {

// What the lengths, the bars and the cut width allow the bounds to assume. They stay the
// same for a whole plan search, so the findings are kept for as long as they are.
inline void study_lengths(const float* work_len) {
  Search& S = search_state();
  KnownLengths& known = known_lengths();
  const int n = S.n;
  if (known.studied && known.n == n && known.cut == S.cut && known.last_bar == last_bar &&
      std::memcmp(known.bars, bar_len, sizeof known.bars) == 0 &&
      std::memcmp(known.len, work_len, sizeof(float) * static_cast<size_t>(n + 1)) == 0)
    return;
  // The stamp 0 stands for tables made for no lengths yet.
  if (++S.lengths_stamp == 0) S.lengths_stamp = 1;
  known.studied = true;
  known.n = n;
  known.cut = S.cut;
  S.lengths_descending = lengths_descend(work_len, n);
  S.sizes_positive = true;
  S.sizes_finite = true;
  for (int i = 1; i <= n; ++i) {
    S.size[i] = static_cast<double>(work_len[i]) + S.cut;  // piece_width, S.cut widened once
    if (!(S.size[i] > 0)) S.sizes_positive = false;
    if (!std::isfinite(S.size[i])) S.sizes_finite = false;
  }
  known.last_bar = last_bar;
  std::memcpy(known.bars, bar_len, sizeof known.bars);
  std::memcpy(known.len, work_len, sizeof(float) * static_cast<size_t>(n + 1));
  study_exact_steps(work_len);
  study_fit_buckets(work_len);
  study_grid(work_len);
}

// Starts a search on the caller's tables.
[[gnu::always_inline]] inline void begin_search(int16_t* work_qty, float* work_len,
                                                cut_pattern* pattern, float* remaining,
                                                int16_t start) {
  Engine& engine = engine_of_thread();
  Search& S = engine.S;
  // An engine's first search starts as a new call does.
  if (engine.kept.stamp == 0) forget_kept_states();
  S.qty = work_qty;
  S.len = work_len;
  S.piece = pattern->word + FIRST_PIECE_WORD;
  S.pieces = piece_count(*pattern);
  S.remaining = *remaining;
  S.n = std::min<int>(work_qty[0], MAX_PARTS);
  S.cut = static_cast<double>(cut_width);
  const int n = S.n;

  study_lengths(work_len);
  double input_size = 0;
  for (int i = 0; i < S.pieces; ++i) {
    const int p = S.piece[i];
    if (p >= 1 && p <= n) input_size += std::fabs(S.size[p]);
  }
  study_quantities(work_qty, work_len, start);
  const bool sizes_positive = S.sizes_positive;

  const double rem = static_cast<double>(*remaining);
  if (exact_mode(rem)) {
    S.floor_left = -S.cut;
    S.error_per_step = 0;
  } else {
    // A piece is placed only while its length is below what is left plus the tolerance,
    // so what it leaves is above -(cut + tolerance), give or take one rounding.
    S.floor_left = -(S.cut + TOLERANCE) - (std::fabs(S.cut) + TOLERANCE) * 1e-6 - 1e-9;
    const double biggest = std::fabs(rem) + input_size + std::fabs(S.cut) + 1;
    S.error_per_step = biggest * 0x1p-23;
  }
  // Outside the input conditions (pieces of no positive length, lengths that are not
  // numbers) the bounds prove nothing: search without them.
  if (!sizes_positive || !std::isfinite(rem) || !S.sizes_finite) {
    S.floor_left = -NO_LIMIT;
    S.error_per_step = -1;
  }

  if (S.error_per_step != S.reach_error_of) S.reach_ready = false;

  build_sums(work_qty);
  build_grid_sums(work_qty);
  prepare_run_tables(work_qty);
  prepare_count_runs(engine.run_tables.usable, engine.G.grid, engine.run_tables.shift,
                     engine.G.grid_dev);
  prepare_dev_totals(work_qty);
  start_rounding_bounds();
  if (!engine.huge_pages_asked) {
    engine.huge_pages_asked = true;
    advise_huge_pages(engine.shown.pairs, sizeof engine.shown.pairs);
    advise_huge_pages(engine.count_runs.rows, sizeof engine.count_runs.rows);
  }
  // (The credits of the states shown are brought up to date by the searches that ask
  // them: see fill_pattern_below.)
}

}  // namespace
}  // namespace kestor::opt
