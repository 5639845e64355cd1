#pragma once
// The plain cutting plan search, written literally with whole-table copies at every
// level. It is slow on large inputs and exists only to check the library's fast search
// against: both must write the same result file, byte for byte, for every input.

#include <cstdint>

namespace kestor::reference {

// Same arguments and effects as the library's _calc.
int16_t calc(const char* result_file, const float* bar_table, int16_t last_bar, float cut_width,
             int16_t n, const float* part_len, int16_t* part_qty);

// The plain completion of a partly filled pattern (55 words, pieces from word 3 on, ended
// by 1111) from part `start` on, with this cut width; qty[0] carries n. Changes the
// tables to the completion found, as the library's fill_pattern does.
void fill_pattern(int16_t* qty, float* len, int16_t* pattern, float& remaining, int16_t start,
                  float cut_width);

}  // namespace kestor::reference
