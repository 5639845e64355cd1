// The second entry of the optimiser library kestor_ls: a plan from the stock on hand.
// (Its first entry is _calc, with the arguments of kestor_2's, kestor_2.h.)
#pragma once

#include "kestor_2.h"

#ifdef __cplusplus
extern "C" {
#endif

// The largest number of stock lengths of one rack run: the rack's 100 and 4 to buy.
#define KESTOR_RACK_MAX_STOCK 104

// result_file: name under which the rack result file is created or replaced.
// stocks:      number of stock lengths (1 to KESTOR_RACK_MAX_STOCK).
// stock_len:   the stock lengths, slots 0 to stocks - 1, in any order.
// on_hand:     pieces on hand of each (1 to 32767), or -1 for a length that can be
//              bought in any number.
// min_offcut:  the shortest leftover kept as an offcut; 0 keeps none.
// cut_width, n, part_len, part_qty: as for _calc (slot 0 of part_qty receives n).
// Returns 0 in every case. A call whose numbers are out of range writes nothing.
KESTOR_2_EXPORT int16_t _calc_rack(const char* result_file, int16_t stocks,
                                   const float* stock_len, const int16_t* on_hand,
                                   float min_offcut, float cut_width, int16_t n,
                                   const float* part_len, int16_t* part_qty);

#ifdef __cplusplus
}
#endif
