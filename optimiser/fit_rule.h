// Whether a piece fits, and what it leaves: the one rule by which both optimiser
// libraries fill a bar, so that a pattern one of them makes is a pattern the other
// accepts.
//
// Pieces go onto a bar one after another. A piece fits when its length is below what is
// left plus TOLERANCE; the cut after it is not tested. It then takes its length plus one
// cut width, formed in double from the float operands, from what is left, and what is
// left is kept in single precision (rounded to float once per piece). Giving the piece
// back adds the same width and rounds once. Every rounding here decides which plan is
// found, so each caller spells the rule through these functions only.
#pragma once

namespace kestor::opt {

// Tolerance of the fit test; the search also uses it where a completion replaces another
// and a plan replaces the best.
inline constexpr double TOLERANCE = 0.001;

// A piece fits into what is left when its length is below this.
[[gnu::always_inline]] inline double fit_room(float left) {
  return static_cast<double>(left) + TOLERANCE;
}

// Whether a piece of length len fits into what is left.
[[gnu::always_inline]] inline bool fits_into(float len, float left) {
  return static_cast<double>(len) < fit_room(left);
}

// What one piece takes from the bar: its length plus one cut width, in double.
[[gnu::always_inline]] inline double piece_width(float len, float cut) {
  return static_cast<double>(len) + static_cast<double>(cut);
}

// What is left after a piece of this width, and before it (the piece given back).
[[gnu::always_inline]] inline float left_after(float left, double width) {
  return static_cast<float>(static_cast<double>(left) - width);
}
[[gnu::always_inline]] inline float left_before(float left, double width) {
  return static_cast<float>(width + static_cast<double>(left));
}

}  // namespace kestor::opt
