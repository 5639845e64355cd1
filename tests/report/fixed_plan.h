// What the report window tests share: the windows in a scratch working directory with a
// stand-in optimiser whose plan is fixed by the bar lengths, and reading back a file the
// report wrote.
#pragma once

#include "Finput.h"
#include "fakeplatform.h"
#include "windowtest.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace kestor::testing {

// A plan of one pattern per bar length: bar slot b is cut b + 1 times without residue,
// and the total waste is a fixed 12.5.
inline int16_t FixedCalc(const char* file, const float* bars, int16_t lastBar, float,
                         int16_t n, const float*, int16_t* partQty) {
  partQty[0] = n;
  FILE* out = std::fopen(file, "wb");
  if (!out) return 0;
  double total = 0;
  for (int b = 0; b <= lastBar; ++b) {
    std::fprintf(out, "%d x %g =  %g ; residue 0\r\n", b + 1, double(bars[b]), double(bars[b]));
    total += (b + 1) * double(bars[b]);
  }
  std::fputs("BARS:\r\n", out);
  for (int b = 0; b <= lastBar; ++b) std::fprintf(out, "%d  %6.2f\r\n", b + 1, double(bars[b]));
  std::fprintf(out, "TOTAL:\r\n%6.2f %6.2f\r\n", total, 12.5);
  std::fclose(out);
  return 0;
}

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The windows go first, the stand-in next, the directory last.
struct ReportWindows {
  ReportWindows() { platform.calcFunction = &FixedCalc; }

  ScratchDir dir;
  FakePlatform platform;
  Finput finput{platform};
};

}  // namespace kestor::testing
