#include "winfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <limits>

namespace kestor {
namespace {

// Advance widths, in thousandths of the em, of the classic grotesque sans-serif whose
// proportions the layout's font follows: the characters of the captions and of the
// result lines (digits, blanks, "+", "=", ".", ";", letters).
struct Width {
  char c;
  int width;
};
constexpr Width kLayoutWidths[] = {
    {' ', 278}, {'0', 556}, {'1', 556}, {'2', 556}, {'3', 556}, {'4', 556}, {'5', 556},
    {'6', 556}, {'7', 556}, {'8', 556}, {'9', 556}, {'+', 584}, {'=', 584}, {'.', 278},
    {';', 278}, {':', 278}, {'-', 333}, {'!', 278}, {'A', 667}, {'B', 667}, {'C', 722},
    {'D', 722}, {'E', 667}, {'F', 611}, {'G', 778}, {'H', 722}, {'I', 278}, {'J', 500},
    {'K', 667}, {'L', 556}, {'M', 833}, {'N', 722}, {'O', 778}, {'P', 667}, {'Q', 778},
    {'R', 722}, {'S', 667}, {'T', 611}, {'U', 722}, {'V', 667}, {'W', 944}, {'X', 667},
    {'Y', 667}, {'Z', 611}, {'a', 556}, {'b', 556}, {'c', 500}, {'d', 556}, {'e', 556},
    {'f', 278}, {'g', 556}, {'h', 556}, {'i', 222}, {'j', 222}, {'k', 500}, {'l', 222},
    {'m', 833}, {'n', 556}, {'o', 556}, {'p', 556}, {'q', 556}, {'r', 333}, {'s', 500},
    {'t', 278}, {'u', 556}, {'v', 500}, {'w', 722}, {'x', 500}, {'y', 500}, {'z', 500},
};

// A family is taken at the layout's sizes when its widths lie this close; otherwise the
// size is scaled to the layout's widths.
constexpr double kCloseEnough = 0.03;

// Design widths, measured at a large size without hinting.
QFont Probe(const QString& family) {
  QFont font(family);
  font.setPixelSize(1000);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

// The ratio of the layout's widths to the family's over all characters together.
double WidthRatio(const QString& family) {
  const QFontMetricsF metrics(Probe(family));
  double layout = 0, own = 0;
  for (const Width& w : kLayoutWidths) {
    layout += w.width;
    own += metrics.horizontalAdvance(QLatin1Char(w.c));
  }
  return own > 0 ? layout / own : 1.0;
}

}  // namespace

QStringList SansSerifFamilies() {
  // fontconfig's sans-serif alias names families by preference, many of them not
  // installed; each name is resolved to the installed family fontconfig gives for it
  // (its metric aliases give a family with the same widths for a missing one).
  QStringList families;
  if (!FcInit()) return families;
  FcPattern* alias = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!alias) return families;
  FcConfigSubstitute(nullptr, alias, FcMatchPattern);
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(alias, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    FcPattern* wanted = FcPatternCreate();
    FcPatternAddString(wanted, FC_FAMILY, name);
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, wanted, &result)) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch) {
        const QString resolved = QString::fromUtf8(reinterpret_cast<const char*>(family));
        if (!families.contains(resolved)) families << resolved;
      }
      FcPatternDestroy(found);
    }
    FcPatternDestroy(wanted);
  }
  FcPatternDestroy(alias);
  return families;
}

double WidthMismatch(const QString& family) {
  const QFontMetricsF metrics(Probe(family));
  double sum = 0;
  for (const Width& w : kLayoutWidths)
    sum += std::fabs(metrics.horizontalAdvance(QLatin1Char(w.c)) - w.width) / w.width;
  return sum / static_cast<double>(std::size(kLayoutWidths));
}

QString ClosestFamily(const QStringList& candidates) {
  const QStringList installed = QFontDatabase::families(QFontDatabase::Latin);
  QString best;
  double bestMismatch = std::numeric_limits<double>::infinity();
  for (const QString& family : candidates) {
    if (!installed.contains(family) || QFontDatabase::isFixedPitch(family)) continue;
    // A name may stand for another family on this system.
    if (QFontInfo(Probe(family)).family() != family) continue;
    const double mismatch = WidthMismatch(family);
    if (mismatch < bestMismatch) {
      best = family;
      bestMismatch = mismatch;
    }
  }
  return best;
}

double SizeFactor(const QString& family) {
  return WidthMismatch(family) <= kCloseEnough ? 1.0 : WidthRatio(family);
}

QString WindowFamily() {
  static const QString chosen = [] {
    const QString best = ClosestFamily(SansSerifFamilies());
    return best.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : best;
  }();
  return chosen;
}

QFont SansFont(double pointSize, bool bold, bool italic) {
  static const double scale = SizeFactor(WindowFamily());
  QFont font(WindowFamily());
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize * scale);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  return font;
}

QFont WindowFont() { return SansFont(8.25); }

}  // namespace kestor
