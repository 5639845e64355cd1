// A stand-in optimiser library that loads but has no _calc: the helper program must
// refuse it as a library it cannot use.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int16_t calc(const char*) { return 0; }
