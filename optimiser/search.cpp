// The whole search of one _calc call, kept in the static library so that other
// optimisers can take its plan as a candidate.
#include "optimiser.h"

namespace kestor::opt {

WrittenPlan search_plans(const char* result_file, const float* bar_table,
                         int16_t last_bar_index, float cut, int16_t n, const float* part_len,
                         int16_t* part_qty, uint64_t level_limit) {
  WrittenPlan written;
  // Outside these bounds the tables cannot be trusted: do nothing at all.
  if (n < 0 || n > MAX_PARTS || last_bar_index < 0 || last_bar_index >= BAR_SLOTS) {
    return written;
  }
  if (result_file == nullptr || bar_table == nullptr || part_len == nullptr ||
      part_qty == nullptr) {
    return written;
  }

  for (int b = 0; b < BAR_SLOTS; ++b) bar_len[b] = bar_table[b];
  cut_width = cut;
  last_bar = last_bar_index;
  part_qty[0] = n;

  // The plan builds of this call share what best_bar_pattern found for each quantity
  // table; lengths, bars and cut width are fixed until the call returns.
  open_pattern_cache();
  if (level_limit == 0) {
    run_plan_builds(result_file, part_qty, part_len, &written);
  } else {
    // Within a count of levels the builds run in order on this thread, each engine's
    // kept tables as one thread leaves them, so that the same input stops at the same
    // place. The limit stops the search from inside a completion search, which unwinds
    // the build under way; nothing of it is kept but what earlier builds had written,
    // and the next call sets its tables up afresh.
    // The levels count afresh for this call too: whether the kept states are asked, and
    // so where the limit falls, must not depend on the calls this process made before.
    start_search_call();
    use_search_engine(0);
    forget_kept_completions();
    limit_levels(level_limit);
    try {
      double best_total = NO_PLAN_TOTAL;
      for (int s = 1; s <= part_qty[0] + 1; ++s) {
        best_total = build_plan(part_qty, part_len, static_cast<int16_t>(s), result_file,
                                best_total, &written);
      }
    } catch (const OutOfLevels&) {
      written.complete = false;
    }
    limit_levels(0);
  }
  close_pattern_cache();
  return written;
}

}  // namespace kestor::opt
