// The library's one export: _calc with the arguments and result of kestor_2's.
#include "kestor_2.h"
#include "least_stock.h"

extern "C" KESTOR_2_EXPORT int16_t _calc(const char* result_file, const float* bar_table,
                                         int16_t last_bar_index, float cut, int16_t n,
                                         const float* part_len, int16_t* part_qty) {
  kestor::ls::least_stock_calc(result_file, bar_table, last_bar_index, cut, n, part_len,
                               part_qty);
  return 0;
}
