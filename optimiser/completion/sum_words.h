// Word loops over bitsets of step counts, shared by the sum tables and the run tables of
// the completion search: bit b of word i stands for i * 64 + b steps (or grid cells).
//
// A sum table row keeps only its words below `dense`: every word from there on is all
// ones, and is neither stored nor read.
#pragma once
#include <cstdint>

namespace kestor::opt {

// Sets w[0, dense) to the sums of src together with those sums plus `shift` steps
// (shift >= 0), where src is stored below src_dense; dense comes out at most src_dense,
// less the all-ones words at its top. w and src do not overlap.
void copy_shifted_words(const uint64_t* src, int src_dense, uint64_t* w, int& dense,
                        int shift);

// The same in place: adds to the sums of w those sums plus `shift` steps (shift >= 1),
// where w comes as these loops leave a row (its top stored word is not all ones).
void add_shifted_words(uint64_t* w, int& dense, int shift);

// Adds to the cells low to high of w (an OR) those of src shifted up by `shift` cells:
// cell c gets src's cell c - shift. shift <= low <= high, and all lie in both rows; the
// other cells of w stay as they were.
void or_shifted_range(const uint64_t* src, uint64_t* w, int shift, int low, int high);

// The bits of a word from bit 0 up to and including `bit` (0 to 63).
inline uint64_t bits_through(int bit) { return bit == 63 ? ~0ULL : (1ULL << (bit + 1)) - 1; }

}  // namespace kestor::opt
