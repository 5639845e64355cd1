#include "bars.h"

#include "numtext.h"

#include <optional>

namespace kestor {

void InsertBarLength(std::array<float, 5>& bars, int16_t count, float length) {
  int p = 0;
  while (p < count && length > bars[p] && bars[p] > 0) ++p;
  for (int j = count; j > p; --j) bars[j] = bars[j - 1];
  bars[p] = length;
}

CutCheck CheckCutInput(const std::array<std::string_view, 4>& barTexts, float longestPart,
                       std::string_view cutWidthText) {
  CutCheck r;
  for (int i = 0; i < 4; ++i) {
    const std::string_view t = barTexts[i];
    // Skipped by their text, not their value: "0.0" or "-0" are taken.
    if (t.empty() || t == "0") continue;
    const std::optional<float> v = SingleValue(t);
    if (!v) {
      r.message = kBarNotNumeric;
      r.focus = CutCheck::Focus::Bar;
      r.barField = i;
      return r;
    }
    InsertBarLength(r.BarLen, r.BarCount, *v);
    ++r.BarCount;
  }
  if (r.BarCount == 0) {
    r.message = kNoBarLengths;
    r.focus = CutCheck::Focus::Bar;
    r.barField = 0;
    return r;
  }
  // Both sides are single-precision values; a part exactly as long as the bar passes.
  if (longestPart > r.BarLen[r.BarCount - 1]) {
    r.message = kPartLongerThanBar;
    return r;
  }
  const std::optional<float> width = SingleValue(cutWidthText);
  if (!width) {
    r.message = kCutNotNumeric;
    r.focus = CutCheck::Focus::CutWidth;
    return r;
  }
  // Every cut takes its width off the bar; a negative one would hand length back and
  // let pieces longer than the bar in total share it. 0 (written as "-0" as well) is a
  // saw that takes nothing.
  if (*width < 0) {
    r.message = kCutNegative;
    r.focus = CutCheck::Focus::CutWidth;
    return r;
  }
  r.cutWidth = *width;
  r.ok = true;
  return r;
}

}  // namespace kestor
