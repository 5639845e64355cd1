// The limits of the optimisers' tables: how many part lengths a call takes, how many
// bar lengths, the largest quantity, and what one pattern and one plan can hold. Both
// optimiser libraries and the program size their tables and refusals from these.
#pragma once

#include <cstdint>

namespace kestor::opt {

// Part lengths of one call (n = 0 to MAX_PARTS). A quantity, length or residue table has
// slot 0 plus parts 1 to MAX_PARTS; slot 0 of a quantity table carries n.
inline constexpr int16_t MAX_PARTS = 100;
inline constexpr int TABLE_SLOTS = MAX_PARTS + 1;

// Slots of the bar table, 0 to 4; last_bar is at most BAR_SLOTS - 1.
inline constexpr int BAR_SLOTS = 5;

// The largest quantity of one part length: quantities are 16-bit signed.
inline constexpr int16_t MAX_QUANTITY = 32767;

// Pieces one pattern of kestor_2 holds. A pattern that holds this many takes no further
// piece.
inline constexpr int MAX_PIECES = 51;

// Patterns one plan of kestor_2 can hold. Real inputs stay far below it (about 130
// patterns for 100 part lengths with large quantities); a plan build that would need more
// is dropped.
inline constexpr int PLAN_CAPACITY = 1000;

}  // namespace kestor::opt
