// What the fuzz targets of the least-stock library share: reading the fuzzer's bytes as
// the numbers of a job, and a check that stops the run where a promise is broken.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kestor::fuzzing {

// Stops the run (the fuzzer reports a crash and keeps the input) where `ok` is false.
inline void Check(bool ok) {
  if (!ok) std::abort();
}

// The fuzzer's bytes, read from the front; past their end every byte reads as 0.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // The magnitude of the float whose bits are the next four bytes: every scale a float
  // holds, infinities and NaNs included.
  float raw_float() {
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits = bits << 8 | byte();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return std::fabs(value);
  }
};

}  // namespace kestor::fuzzing
