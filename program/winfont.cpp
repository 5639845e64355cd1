#include "winfont.h"

#include <QFontDatabase>

namespace kestor {

QFont SansFont(double pointSize, bool bold, bool italic) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  return font;
}

QFont WindowFont() { return SansFont(8.25); }

}  // namespace kestor
