// The optimiser library kestor_2: one-dimensional cutting stock.
//
// _calc searches for the cutting plan with the least total residue for the given part
// table, bar table and cut width, and writes the best plan it finds to the named result
// file. It is the library's only export.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#  if defined(KESTOR_2_BUILDING)
#    define KESTOR_2_EXPORT __declspec(dllexport)
#  else
#    define KESTOR_2_EXPORT __declspec(dllimport)
#  endif
#else
#  define KESTOR_2_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// result_file: name under which the result file is created or replaced.
// bar_table:   5 bar lengths, ascending in slots 0 to last_bar.
// last_bar:    index of the longest bar length (0 to 4).
// cut_width:   length that each cut consumes, subtracted once for every piece.
// n:           number of part lengths (0 to 100).
// part_len:    slot 0 of the length table; lengths in slots 1 to n, descending.
// part_qty:    slot 0 of the quantity table; quantities in slots 1 to n. Slot 0 receives
//              n, the only write into the caller's memory.
// Returns 0 in every case. A call with n or last_bar out of range does nothing.
KESTOR_2_EXPORT int16_t _calc(const char* result_file, const float* bar_table, int16_t last_bar,
                              float cut_width, int16_t n, const float* part_len,
                              int16_t* part_qty);

#ifdef __cplusplus
}
#endif
