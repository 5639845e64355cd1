#include "reportprinter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace kestor {

namespace {

constexpr qreal kPointSize = 10;
// Lines wider than the page are printed in a smaller font rather than cut off at the
// edge, down to this size; anything still wider is clipped by the printer.
constexpr qreal kSmallestPointSize = 6;

struct Placed {
  qreal x;
  QString text;
};

// The items of a line with their horizontal positions. A move to the next zone goes to the
// next multiple of the zone width, and adds nothing when the position already stands at a
// zone start, as in a file.
std::vector<Placed> Layout(const PrintLine& line, const QFontMetricsF& fm, qreal zone,
                           qreal* end) {
  std::vector<Placed> out;
  qreal x = 0;
  for (const PrintLine::Item& item : line.items()) {
    if (item.zone) {
      const qreal zones = x / zone;
      // Positions within a hair of a zone start count as standing on it.
      const qreal nearest = std::round(zones);
      if (std::abs(zones - nearest) > 1e-6) x = std::floor(zones + 1) * zone;
      else x = nearest * zone;
      continue;
    }
    QString text = QString::fromLocal8Bit(item.text.data(),
                                          static_cast<qsizetype>(item.text.size()));
    out.push_back({x, text});
    x += fm.horizontalAdvance(text);
  }
  if (end) *end = x;
  return out;
}

qreal ZoneWidth(const QFontMetricsF& fm) { return kPrintZoneWidth * fm.averageCharWidth(); }

qreal WidestLine(const std::vector<PrintLine>& lines, const QFontMetricsF& fm) {
  qreal widest = 0;
  for (const PrintLine& line : lines) {
    qreal end = 0;
    Layout(line, fm, ZoneWidth(fm), &end);
    widest = std::max(widest, end);
  }
  return widest;
}

}  // namespace

std::vector<size_t> PageBreaks(const std::vector<PrintLine>& lines, int linesPerPage) {
  const size_t perPage = static_cast<size_t>(std::max(1, linesPerPage));
  std::vector<size_t> breaks;
  size_t used = 0;  // lines on the page so far
  for (size_t i = 0; i < lines.size(); ++i) {
    bool next = used >= perPage;
    if (!next && used > 0 && !lines[i - 1].keptWithNext()) {
      size_t end = i;  // the line that ends the chain beginning at i
      while (end + 1 < lines.size() && lines[end].keptWithNext()) ++end;
      const size_t chain = end - i + 1;
      next = used + chain > perPage && chain <= perPage;
    }
    if (next) {
      breaks.push_back(i);
      used = 0;
    }
    ++used;
  }
  return breaks;
}

QFont ReportPrinterFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(kPointSize);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

bool PrintLines(QPrinter& printer, const std::vector<PrintLine>& lines,
                const std::function<bool(QPainter&)>& more) {
  printer.setDocName(QStringLiteral("KESTOR"));
  printer.setFullPage(false);
  printer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);

  QPainter painter;
  if (!painter.begin(&printer)) return false;

  const qreal pageWidth = painter.device()->width();
  const qreal pageHeight = painter.device()->height();

  QFont font(ReportPrinterFont(), painter.device());
  painter.setFont(font);
  for (qreal size = kPointSize; size > kSmallestPointSize;) {
    QFontMetricsF fm(font, painter.device());
    const qreal widest = WidestLine(lines, fm);
    if (widest <= pageWidth) break;
    size = std::max(kSmallestPointSize, std::min(size - 0.5, size * pageWidth / widest));
    font.setPointSizeF(size);
    painter.setFont(font);
  }

  const QFontMetricsF fm(font, painter.device());
  const qreal zone = ZoneWidth(fm);
  const qreal step = fm.lineSpacing();
  const std::vector<size_t> breaks =
      PageBreaks(lines, static_cast<int>(std::floor(pageHeight / step)));
  auto nextBreak = breaks.begin();
  qreal top = 0;
  bool ok = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (nextBreak != breaks.end() && *nextBreak == i) {
      ++nextBreak;
      if (!printer.newPage()) {
        ok = false;
        break;
      }
      top = 0;
    }
    for (const Placed& p : Layout(lines[i], fm, zone, nullptr))
      painter.drawText(QPointF(p.x, top + fm.ascent()), p.text);
    top += step;
  }
  if (ok && more) ok = printer.newPage() && more(painter);
  if (!painter.end()) ok = false;
  return ok && printer.printerState() != QPrinter::Error;
}

}  // namespace kestor
