// Lengths summed exactly: what the pieces and cuts of a pattern take from its bar, with
// no rounding at all, so that "fits" means fits when the bar is cut.
//
// Why it is exact: every length of a job (bar, part, cut width) is a float, and the
// tolerance a double; each is m * 2^e with an integer m below 2^53 and e at least -1074
// for a double, -149 for a float. The sum is kept as one integer in units of 2^-UNIT_EXP
// (UNIT_EXP = 192) in LIMBS = 7 words of 64 bits, two's complement: a float is a whole
// number of these units (its lowest bit is 2^-149 at the least), and so is the
// tolerance 0.001 (its lowest bit is 2^-62). The largest sum a pattern can ask for is a
// count below 2^31 of pieces below 2^128, over at most 2^7 parts, with as many cut
// widths: below 2^168, that is 2^360 units, which leaves the sign bit and room to spare
// in 448 bits. Adding and subtracting such integers is exact, and so is every comparison.
// Only the conversion back to float for a printed residue rounds, once.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace kestor::ls {

class ExactLength {
 public:
  static constexpr int LIMBS = 7;
  static constexpr int UNIT_EXP = 192;

  // Adds (or takes away) count times a finite value below 2^128 that is a whole number of
  // units (every float is). Any other value is refused, returning false. Up to 2^63 such
  // terms stay within range: each is below 2^117 units shifted by at most 267 bits.
  bool add(double value, uint64_t count = 1) { return accumulate(value, count, false); }
  bool subtract(double value, uint64_t count = 1) { return accumulate(value, count, true); }

  bool negative() const { return (limb_[LIMBS - 1] >> 63) != 0; }
  bool zero() const {
    for (uint64_t w : limb_) {
      if (w != 0) return false;
    }
    return true;
  }

  // The value rounded to the nearest double (one rounding from the top 128 bits, which
  // is far finer than the float a residue is printed as).
  double to_double() const {
    ExactLength magnitude = *this;
    const bool minus = negative();
    if (minus) magnitude.negate();
    int top = LIMBS - 1;
    while (top >= 0 && magnitude.limb_[top] == 0) --top;
    if (top < 0) return 0.0;
    long double v = std::ldexp(static_cast<long double>(magnitude.limb_[top]),
                               64 * top - UNIT_EXP);
    if (top > 0) {
      v += std::ldexp(static_cast<long double>(magnitude.limb_[top - 1]),
                      64 * (top - 1) - UNIT_EXP);
    }
    const double d = static_cast<double>(v);
    return minus ? -d : d;
  }

 private:
  std::array<uint64_t, LIMBS> limb_{};

  void negate() {
    uint64_t carry = 1;
    for (uint64_t& w : limb_) {
      w = ~w;
      const uint64_t s = w + carry;
      carry = s < w ? 1 : 0;
      w = s;
    }
  }

  bool accumulate(double value, uint64_t count, bool minus) {
    if (!std::isfinite(value)) return false;
    if (value == 0.0 || count == 0) return true;
    if (value < 0.0) {
      value = -value;
      minus = !minus;
    }
    int exp = 0;
    const double fraction = std::frexp(value, &exp);  // value = fraction * 2^exp
    // value = mantissa * 2^(exp - 53), mantissa a whole number below 2^53.
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = exp - 53 + UNIT_EXP;
    while (shift < 0 && (mantissa & 1) == 0) {
      mantissa >>= 1;
      ++shift;
    }
    // Below a unit, or 2^128 and more (no float is), the sum is not kept.
    if (shift < 0 || exp > 128) return false;
    // mantissa * count as 128 bits, added at bit `shift`.
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(mantissa) * count;
    const uint64_t parts[2] = {static_cast<uint64_t>(product),
                               static_cast<uint64_t>(product >> 64)};
    std::array<uint64_t, LIMBS> term{};
    const int word = shift / 64;
    const int bit = shift % 64;
    for (int k = 0; k < 2; ++k) {
      term[word + k] |= parts[k] << bit;
      if (bit != 0) term[word + k + 1] |= parts[k] >> (64 - bit);
    }
    if (minus) {
      uint64_t borrow = 0;
      for (int k = 0; k < LIMBS; ++k) {
        const uint64_t a = limb_[k];
        const uint64_t d = a - term[k] - borrow;
        borrow = (a < term[k] || (a == term[k] && borrow != 0)) ? 1 : 0;
        limb_[k] = d;
      }
    } else {
      uint64_t carry = 0;
      for (int k = 0; k < LIMBS; ++k) {
        const uint64_t s = limb_[k] + term[k];
        const uint64_t c1 = s < limb_[k] ? 1 : 0;
        const uint64_t s2 = s + carry;
        const uint64_t c2 = s2 < s ? 1 : 0;
        limb_[k] = s2;
        carry = c1 | c2;
      }
    }
    return true;
  }
};

}  // namespace kestor::ls
