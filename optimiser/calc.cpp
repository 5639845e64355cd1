// The library's one export.
#include "kestor_2.h"
#include "optimiser.h"

// Passes its arguments unchanged, under an unmangled C name, to search_plans; once that returns,
// the result is 0 and carries no outcome.
extern "C" KESTOR_2_EXPORT int16_t _calc(const char* result_file, const float* bar_table,
                                         int16_t last_bar_index, float cut, int16_t n,
                                         const float* part_len, int16_t* part_qty) {
  kestor::opt::search_plans(result_file, bar_table, last_bar_index, cut, n, part_len, part_qty);
  return 0;
}
