// The library's exports: _calc with the arguments and result of kestor_2's, and the
// rack entry _calc_rack (kestor_ls.h).
#include "kestor_2.h"
#include "kestor_ls.h"
#include "rack.h"
#include "least_stock.h"

// Part tables are read from index 1 to n and bars from 0 to last_bar_index inclusive, so 3 parts
// need 4 entries.
extern "C" KESTOR_2_EXPORT int16_t _calc(const char* result_file, const float* bar_table,
                                         int16_t last_bar_index, float cut, int16_t n,
                                         const float* part_len, int16_t* part_qty) {
  kestor::ls::least_stock_calc(result_file, bar_table, last_bar_index, cut, n, part_len,
                               part_qty);
  // The report is dropped: 0 comes back even when a negative n or a null table ended the call with
  // nothing written.
  return 0;
}

extern "C" KESTOR_2_EXPORT int16_t _calc_rack(const char* result_file, int16_t stocks,
                                              const float* stock_len, const int16_t* on_hand,
                                              float min_offcut, float cut_width, int16_t n,
                                              const float* part_len, int16_t* part_qty) {
  // Arguments pass through unchecked, in the same order.
  kestor::ls::rack_calc(result_file, stocks, stock_len, on_hand, min_offcut, cut_width, n,
                        part_len, part_qty);
  // Fixed, so it tells nothing of the outcome.
  return 0;
}
