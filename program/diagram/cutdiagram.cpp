#include "cutdiagram.h"

#include "cutlist.h"
#include "numtext.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestor {
namespace {

// Sizes in line heights of the diagram's font.
constexpr qreal kBarHeight = 2.1;     // a bar: room for the count and the bar length
constexpr qreal kLeaderBand = 0.45;   // between the lowest label line and the bar
constexpr qreal kBracketRise = 0.2;   // a bracket's ticks above the bar
constexpr qreal kTickSize = 0.8;      // a tick box
constexpr qreal kTickGap = 0.4;       // between tick boxes
constexpr qreal kTickLineGap = 0.3;   // between lines of tick boxes
constexpr qreal kTickTop = 0.35;      // between the bar and the tick boxes
constexpr qreal kRowGap = 0.9;        // below a row
constexpr qreal kPageHeader = 1.8;    // the line that heads every page after the first
constexpr qreal kLabelPad = 0.25;     // space a label keeps from its box's edges
constexpr qreal kLabelGap = 0.15;     // between two labels above the bar
constexpr qreal kHatchStep = 0.35;    // between the hatch lines of a residue
constexpr qreal kGapVisible = 0.08;   // the narrowest cut gap that is drawn
constexpr qreal kMarkTick = 0.3;     // a cut's tick below the bar
constexpr int kMarkLines = 2;         // lines of marks below a bar
constexpr int kMostTiers = 4;         // lines of labels above a bar before runs share one
constexpr int kTickLines = 3;         // lines of tick boxes before a box counts several bars
constexpr qreal kLegendText = 1.6 * kTickSize + 0.4;  // a legend entry's text from its left
constexpr qreal kSmallShare = 0.8;    // the size of a shortened label
constexpr qreal kSmallestPoint = 6;   // ... but never below this

const QColor kInk(0, 0, 0);
const QColor kOutline(64, 64, 64);

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The bar's caption left of it: its length, and for a plan from the stock on hand where
// the bar comes from.
QString BarCaption(const CutPattern& p) {
  QString caption = Text(p.barText);
  if (p.source == CutPattern::Source::Rack) caption += QStringLiteral(" stock");
  if (p.source == CutPattern::Source::Bought) caption += QStringLiteral(" buy");
  return caption;
}

QString Trimmed(const std::string& s) { return Text(s).trimmed(); }

// A font at another point size, kept on the device the layout measures on.
QFont Sized(const QFont& base, qreal points, bool bold) {
  QFont f(base);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

QString Pieces(int64_t n) {
  return QString::number(n) + (n == 1 ? QStringLiteral(" piece") : QStringLiteral(" pieces"));
}

// A legend entry's text: the length and the pieces the plan cuts of it.
QString LegendText(const CutLength& l) {
  return Text(l.text) + QStringLiteral(" :  ") + Pieces(l.quantity);
}

// What pieces of lengths that the plan's lines print alike stand for, said plainly.
QString AlikeNote(const CutLength& l) {
  QStringList members;
  for (const RunPart& part : l.alike)
    members << Text(ShortForm(part.length)) + QStringLiteral(" (") + Pieces(part.quantity) +
                   QStringLiteral(")");
  return Text(l.text) + QStringLiteral(" stands for ") + members.join(QStringLiteral(" or ")) +
         QStringLiteral(": the plan's lines print these lengths alike as ") + Text(l.printed) +
         QStringLiteral(", so the diagram cannot tell which piece is which; marks after such a "
                        "piece are measured with ") +
         Text(l.printed) + QStringLiteral(".");
}

// Flags for a text line that wraps at blanks within the drawing's width.
constexpr int kWrapped = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr int kWrappedTop = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

bool Meets(const QRectF& clip, qreal top, qreal height) {
  return !clip.isValid() || (top < clip.bottom() && top + height > clip.top());
}

}  // namespace

QColor DiagramColour(int kind) {
  // Hues a golden angle apart never repeat; the lightness is set so that the colour's
  // grey meets one of three levels in turn, which keeps neighbours apart in grey print
  // and every fill light enough for black type.
  static constexpr int kGrey[3] = {222, 188, 158};
  const int k = std::max(kind, 0);
  const float hue = static_cast<float>(std::fmod(k * 137.508, 360.0) / 360.0);
  const int target = kGrey[k % 3];
  float lo = 0.3F, hi = 1.0F;
  for (int step = 0; step < 20; ++step) {
    const float mid = (lo + hi) / 2;
    if (qGray(QColor::fromHslF(hue, 0.6F, mid).rgb()) < target)
      lo = mid;
    else
      hi = mid;
  }
  return QColor::fromHslF(hue, 0.6F, hi);
}

CutDiagram::CutDiagram(const CutPlan& plan, const QFont& font, const QPaintDevice* device,
                       qreal width, qreal pageHeight)
    : lengths_(plan.lengths), cutWidth_(plan.cutWidth), width_(std::max<qreal>(width, 1)) {
  // Fonts measured on the device the diagram is painted on.
  const QFont onDevice(font, device);
  const qreal points = onDevice.pointSizeF() > 0 ? onDevice.pointSizeF() : 9;
  font_ = Sized(onDevice, points, false);
  bold_ = Sized(onDevice, points, true);
  small_ = Sized(onDevice, std::max(kSmallestPoint, points * kSmallShare), false);
  const QFontMetricsF fm(font_, device);
  const QFontMetricsF fmBold(bold_, device);
  lh_ = fm.height();

  // The title on one line where it fits, else the cut width on a line of its own, in
  // smaller type where even that does not fit the width.
  const QString head = QStringLiteral("CUTTING DIAGRAM");
  const QString tail = QStringLiteral("Cut width: ") + Text(ShortForm(plan.cutWidth));
  titleLines_ = {head + QStringLiteral("      ") + tail};
  for (qreal size = points * 1.3;; size = std::max(kSmallestPoint, size - 0.5)) {
    title_ = Sized(onDevice, size, true);
    const QFontMetricsF fmTitle(title_, device);
    if (fmTitle.horizontalAdvance(titleLines_.front()) > width_) titleLines_ = {head, tail};
    bool fits = true;
    for (const QString& line : titleLines_) fits = fits && fmTitle.horizontalAdvance(line) <= width_;
    if (fits || size <= kSmallestPoint) break;
  }
  addBlock(Kind::Title, 0,
           static_cast<qreal>(titleLines_.size()) * QFontMetricsF(title_, device).height() +
               0.6 * lh_);

  if (!plan.ok())
    addText(QStringLiteral("The plan cannot be drawn: ") + Text(plan.error), true, device);
  else if (plan.patterns.empty())
    addText(QStringLiteral("The plan holds no pattern."), true, device);

  // The legend: every length with its colour and the pieces the plan cuts of it, in
  // columns as wide as the widest entry, in smaller type where one column is too wide
  // for the drawing.
  legendFont_ = font_;
  if (plan.ok() && !lengths_.empty()) {
    qreal widest = 0;
    for (qreal size = points;; size = std::max(kSmallestPoint, size - 0.5)) {
      legendFont_ = Sized(onDevice, size, false);
      const QFontMetricsF fmLegend(legendFont_, device);
      widest = 0;
      for (const CutLength& l : lengths_)
        widest = std::max(widest, fmLegend.horizontalAdvance(LegendText(l)));
      if (widest + kLegendText * lh_ <= width_ || size <= kSmallestPoint) break;
    }
    legendColumn_ = widest + 2.2 * lh_;
    const int columns = std::max(1, static_cast<int>(width_ / legendColumn_));
    for (size_t i = 0; i < lengths_.size(); ++i) {
      if (i % static_cast<size_t>(columns) == 0) legend_.emplace_back();
      legend_.back().kinds.push_back(static_cast<int>(i));
    }
    for (size_t i = 0; i < legend_.size(); ++i)
      addBlock(Kind::Legend, static_cast<int>(i),
               1.3 * lh_ + (i + 1 == legend_.size() ? 0.7 * lh_ : 0));
    // Pieces that stand for several part lengths: what they stand for, and that the
    // sheet cannot say which is which.
    bool noted = false;
    for (const CutLength& l : lengths_)
      if (!l.alike.empty()) {
        addText(AlikeNote(l), false, device);
        noted = true;
      }
    if (noted) blocks_.back().height += 0.7 * lh_;
  }

  // One scale for every bar; the count and bar length stand left of the bars.
  double longest = 0;
  qreal column = 0;
  // A plan that could not be read has no patterns to draw.
  const std::vector<CutPattern> none;
  for (const CutPattern& p : plan.ok() ? plan.patterns : none) {
    longest = std::max(longest, p.bar);
    column = std::max({column, fmBold.horizontalAdvance(QString::number(p.count) + QStringLiteral(" x")),
                       fm.horizontalAdvance(BarCaption(p))});
  }
  barLeft_ = std::min(column + 0.6 * lh_, width_ / 2);
  // A pen's width is left at the right, so the longest bar's outline shows whole.
  const qreal barWidth = std::max<qreal>(width_ - barLeft_ - std::max<qreal>(1, lh_ / 16), 1);
  scale_ = longest > 0 ? barWidth / longest : 0;
  if (plan.ok()) {
    rows_.resize(plan.patterns.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
      layoutRow(plan.patterns[i], CutsOf(plan, plan.patterns[i]), rows_[i]);
      addBlock(Kind::Row, static_cast<int>(i), rows_[i].height);
    }
  }

  // The totals as the result window shows them.
  addText(QStringLiteral("Bars used:"), true, device);
  for (const CutPlan::BarUse& b : plan.bars)
    addText(QStringLiteral("    ") + Trimmed(b.count) +
                (Trimmed(b.count) == QLatin1String("1") ? QStringLiteral(" bar of ")
                                                        : QStringLiteral(" bars of ")) +
                Trimmed(b.length),
            false, device);
  addText(QStringLiteral("Total bar length: ") + Trimmed(plan.totalLengthText), true, device);
  QString waste = QStringLiteral("Total waste: ") + Trimmed(plan.totalWasteText);
  const std::string share = WasteShare(plan.totalLength, plan.totalWaste);
  if (!share.empty()) waste += QStringLiteral("  (") + Text(share) + QStringLiteral(")");
  addText(waste, true, device);

  // Pages: a block that does not fit what is left of a page starts the next one, which
  // begins with a line naming the sheet and the page.
  height_ = 0;
  for (const Block& b : blocks_) height_ += b.height;
  qreal used = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const qreal h = blocks_[i].height;
    if (pages_.empty() || (pageHeight > 0 && used > 0 && used + h > pageHeight)) {
      used = pages_.empty() ? 0 : kPageHeader * lh_;
      pages_.push_back({static_cast<int>(i), static_cast<int>(i)});
    }
    pages_.back().last = static_cast<int>(i) + 1;
    used += h;
  }
}

void CutDiagram::addBlock(Kind kind, int index, qreal height) {
  blocks_.push_back({kind, index, height});
}

void CutDiagram::addText(const QString& text, bool bold, const QPaintDevice* device) {
  // As many lines as the text takes at the drawing's width.
  const QFontMetricsF fm(bold ? bold_ : font_, device);
  const qreal h = fm.boundingRect(QRectF(0, 0, width_, 1e6), kWrapped, text).height();
  lines_.push_back({text, bold});
  addBlock(Kind::Text, static_cast<int>(lines_.size()) - 1, std::max(1.3 * lh_, h + 0.3 * lh_));
}

void CutDiagram::layoutRow(const CutPattern& p, const PatternCuts& cuts, Row& row) const {
  const QFontMetricsF fm(font_);
  const QFontMetricsF fmSmall(small_);
  row.count = QString::number(p.count) + QStringLiteral(" x");
  row.bar = BarCaption(p);
  const qreal barEnd = barLeft_ + p.bar * scale_;
  const qreal pad = kLabelPad * lh_;

  // Boxes at the top of the row's own coordinates; moved down below the labels once
  // their lines are known.
  std::vector<Above> above;
  std::vector<int> shared;  // pieces each label above stands for
  size_t lastAbove = 0;     // the piece the last label above was made for
  const double cut = std::max(0.0, static_cast<double>(cutWidth_));
  const bool gapShown = cut * scale_ >= std::max<qreal>(1.5, kGapVisible * lh_);
  double pos = 0;
  for (size_t j = 0; j < p.pieces.size(); ++j) {
    const CutPiece& piece = p.pieces[j];
    const qreal a = std::min(barLeft_ + pos * scale_, barEnd);
    pos += piece.length;
    qreal b = barLeft_ + pos * scale_;
    pos += cut;
    // A cut too narrow to see is given to the piece before it, so no hairline of
    // background shows between two boxes.
    if (!gapShown) b = barLeft_ + pos * scale_;
    b = std::min(b, barEnd);
    row.boxes.push_back({QRectF(a, 0, std::max<qreal>(b - a, 0), kBarHeight * lh_), piece.kind});

    const QString text = Text(lengths_[static_cast<size_t>(piece.kind)].text);
    const qreal w = b - a;
    if (fm.horizontalAdvance(text) + 2 * pad <= w) {
      row.inside.push_back({QRectF(a, 0, w, kBarHeight * lh_), text, false, false});
    } else if (fmSmall.horizontalAdvance(text) + pad <= w) {
      row.inside.push_back({QRectF(a, 0, w, kBarHeight * lh_), text, true, false});
    } else if (!above.empty() && lastAbove + 1 == j && above.back().text == text) {
      // The next narrow piece of the same length: the label of the one before counts it.
      above.back().to = b;
      above.back().last = static_cast<int>(j);
      ++shared.back();
      lastAbove = j;
    } else {
      above.push_back({QRectF(), text, a, b, 0, false, static_cast<int>(j), static_cast<int>(j)});
      shared.push_back(1);
      lastAbove = j;
    }
  }
  for (size_t k = 0; k < above.size(); ++k)
    if (shared[k] > 1) {
      above[k].group = true;
      above[k].text = QString::number(shared[k]) + QStringLiteral(" x ") + above[k].text;
    }

  if (p.residue > 0) {
    const qreal w = std::max<qreal>(p.residue * scale_, 1);
    const QRectF r(barEnd - w, 0, w, kBarHeight * lh_);
    row.boxes.push_back({r, -1});
    const QString text = Text(p.residueText);
    // An offcut to keep is labelled as such, so the workshop puts it back on the rack.
    const QString full = (p.offcut ? QStringLiteral("offcut ") : QStringLiteral("residue ")) + text;
    if (fm.horizontalAdvance(full) + 2 * pad <= w)
      row.inside.push_back({r, full, false, true});
    else if (fm.horizontalAdvance(text) + 2 * pad <= w)
      row.inside.push_back({r, text, false, true});
    else if (fmSmall.horizontalAdvance(text) + pad <= w)
      row.inside.push_back({r, text, true, true});
    else
      above.push_back({QRectF(), full, r.left(), r.right(), 0, false, -1, -1});
  }

  auto place = [&] {
    for (Above& l : above) {
      const qreal w = fm.horizontalAdvance(l.text) + 2 * kLabelGap * lh_;
      const qreal centre = (l.from + l.to) / 2;
      const qreal left = std::clamp(centre - w / 2, barLeft_, std::max(barLeft_, width_ - w));
      l.rect = QRectF(left, 0, w, lh_);
    }
    placeAbove(above);
    int lines = 0;
    for (const Above& l : above) lines = std::max(lines, l.tier + 1);
    return lines;
  };
  int tiers = place();
  // Many narrow pieces of mixed lengths side by side would stack their labels into a
  // tower: each run of them gets one label over a bracket instead, which counts the
  // pieces of each length in it ("66 x 50, 66 x 30") or, where that is too wide, all of
  // them ("198 pieces").
  if (tiers > kMostTiers) {
    std::vector<Above> merged;
    for (size_t k = 0; k < above.size();) {
      size_t e = k + 1;
      while (e < above.size() && above[k].first >= 0 && above[e].first == above[e - 1].last + 1)
        ++e;
      if (e == k + 1) {
        merged.push_back(above[k++]);
        continue;
      }
      const int first = above[k].first, last = above[e - 1].last;
      std::vector<std::pair<int, int>> counts;  // kind and pieces, in order of appearance
      for (int j = first; j <= last; ++j) {
        const int kind = p.pieces[static_cast<size_t>(j)].kind;
        const auto at = std::find_if(counts.begin(), counts.end(),
                                     [&](const auto& c) { return c.first == kind; });
        if (at == counts.end()) counts.emplace_back(kind, 1);
        else ++at->second;
      }
      QStringList parts;
      for (const auto& [kind, n] : counts)
        parts << QString::number(n) + QStringLiteral(" x ") +
                     Text(lengths_[static_cast<size_t>(kind)].text);
      QString text = parts.join(QStringLiteral(", "));
      if (fm.horizontalAdvance(text) + 2 * kLabelGap * lh_ > width_ - barLeft_)
        text = QString::number(last - first + 1) + QStringLiteral(" pieces");
      merged.push_back({QRectF(), text, above[k].from, above[e - 1].to, 0, true, first, last});
      k = e;
    }
    above = std::move(merged);
    tiers = place();
  }

  const qreal barTop = tiers > 0 ? tiers * lh_ + kLeaderBand * lh_ : 0;
  for (Above& l : above)
    l.rect.moveTop(barTop - kLeaderBand * lh_ - (l.tier + 1) * lh_);
  for (Box& b : row.boxes) b.rect.moveTop(barTop);
  for (Inside& i : row.inside) i.rect.moveTop(barTop);
  row.above = std::move(above);
  row.leaderBottom = barTop;
  row.barRect = QRectF(barLeft_, barTop, barEnd - barLeft_, kBarHeight * lh_);

  // Tick boxes under the bar, one per bar while they fit on a few lines; beyond that each
  // box stands for a round number of bars, said at the start of the line.
  const qreal tick = kTickSize * lh_, step = (kTickSize + kTickGap) * lh_;
  const qreal room = width_ - barLeft_;
  row.perTick = 1;
  row.tickLeft = barLeft_;
  int perLine = std::max(1, static_cast<int>((room + kTickGap * lh_) / step));
  if (p.count > perLine * kTickLines) {
    static constexpr int kSteps[3] = {1, 2, 5};
    int per = 1;
    for (int decade = 1;; decade *= 10) {
      bool found = false;
      for (int s : kSteps) {
        per = s * decade;
        if (per == 1) continue;
        row.tickNote = QStringLiteral("each box: %1 bars").arg(per);
        // The last box stands for what is left over, which it says.
        if (p.count % per != 0)
          row.tickNote += QStringLiteral(", the last %1").arg(p.count % per);
        const qreal noteWidth = fm.horizontalAdvance(row.tickNote) + lh_;
        perLine = std::max(1, static_cast<int>((room - noteWidth + kTickGap * lh_) / step));
        row.tickLeft = barLeft_ + noteWidth;
        if ((int64_t{p.count} + per - 1) / per <= perLine * kTickLines) {
          found = true;
          break;
        }
      }
      if (found || decade > 100000000) break;
    }
    row.perTick = per;
  }
  row.ticks = static_cast<int>((int64_t{p.count} + row.perTick - 1) / row.perTick);
  row.ticksPerLine = perLine;
  const int tickLines = std::max(1, (row.ticks + perLine - 1) / perLine);
  const qreal marksBottom = layoutMarks(cuts, row);
  row.tickTop = marksBottom + kTickTop * lh_;
  const qreal tickHeight = tickLines * tick + (tickLines - 1) * kTickLineGap * lh_;
  row.height = row.tickTop + tickHeight + kRowGap * lh_;
}

// The marks of the cut list under the bar: a short tick at each cut and the mark's
// number below it, placed as the labels above the bar are (each covers its cut, keeps
// clear of the others on its line and of the leaders that come down to a lower line),
// on at most two lines. Where marks find no room on them, every mark of the bar is also
// written out in a line below, so that none is missing. Returns where the marks end.
qreal CutDiagram::layoutMarks(const PatternCuts& cuts, Row& row) const {
  const QFontMetricsF fm(font_);
  const qreal g = kLabelGap * lh_;
  const qreal top = row.barRect.bottom() + kMarkTick * lh_;
  std::vector<Above> labels;
  for (const CutMark& m : cuts.marks) {
    const qreal x = std::min(barLeft_ + m.mark * scale_, row.barRect.right());
    row.markTicks.push_back(x);
    const QString text = Text(MarkText(m.mark));
    labels.push_back({QRectF(0, 0, fm.horizontalAdvance(text) + 2 * g, lh_), text, x, x, 0,
                      false, -1, -1});
  }
  placeAbove(labels);
  bool listed = false;
  for (const Above& l : labels) {
    if (l.tier >= kMarkLines) {
      listed = true;
      continue;
    }
    row.marks.push_back({l.rect.translated(0, top + l.tier * lh_), l.text, l.from, l.tier});
  }
  qreal bottom = row.barRect.bottom();
  for (const MarkLabel& m : row.marks) bottom = std::max(bottom, m.rect.bottom());
  if (listed) {
    QStringList all;
    for (const Above& l : labels) all << l.text;
    row.markList = QStringLiteral("Marks: ") + all.join(QStringLiteral(", "));
    const QRectF room(barLeft_, bottom + 0.2 * lh_, width_ - barLeft_, 1e6);
    row.markListRect = fm.boundingRect(room, kWrappedTop, row.markList);
    row.markListRect.setLeft(barLeft_);
    row.markListRect.setWidth(width_ - barLeft_);
    bottom = row.markListRect.bottom();
  }
  return bottom;
}

// Puts the labels on lines above the bar, the lowest line first. Each label hangs on a
// vertical leader from its pieces' middle, so it must cover that point; it keeps clear of
// the labels on its line and covers no point that a label on a higher line hangs from
// (that leader would cross it). Going from left to right, a line takes every label that
// still fits between the last one it took and the next label left over, as near its
// middle as it can; the leftmost label left over always finds a place, so the lines end.
void CutDiagram::placeAbove(std::vector<Above>& labels) const {
  const qreal g = kLabelGap * lh_;
  std::vector<size_t> left(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) left[i] = i;
  for (int tier = 0; !left.empty(); ++tier) {
    std::vector<size_t> later;
    qreal lastRight = -1e300;
    for (size_t k = 0; k < left.size(); ++k) {
      Above& l = labels[left[k]];
      const qreal x = (l.from + l.to) / 2, w = l.rect.width();
      const qreal prev = later.empty() ? -1e300 : (labels[later.back()].from + labels[later.back()].to) / 2;
      const qreal next = k + 1 < left.size()
                             ? (labels[left[k + 1]].from + labels[left[k + 1]].to) / 2
                             : 1e300;
      const qreal lo = std::max({x - w, prev, lastRight + g, barLeft_});
      const qreal hi = std::min({x, next - w, width_ - w});
      qreal at;
      if (lo <= hi) {
        at = std::clamp(x - w / 2, lo, hi);
      } else if (later.empty() && k == 0) {
        at = std::max(std::min(x - w / 2, width_ - w), barLeft_);
      } else {
        later.push_back(left[k]);
        continue;
      }
      l.rect.moveLeft(at);
      l.tier = tier;
      lastRight = at + w;
    }
    left = std::move(later);
  }
}

void CutDiagram::paintPage(QPainter& painter, int page, const QRectF& clip) const {
  if (page < 0 || page >= pageCount()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  qreal top = 0;
  if (page > 0) {
    top = kPageHeader * lh_;
    painter.setFont(bold_);
    painter.setPen(kInk);
    painter.drawText(QRectF(0, 0, width_, lh_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("CUTTING DIAGRAM, page %1 of %2").arg(page + 1).arg(pageCount()));
  }
  for (int i = pages_[static_cast<size_t>(page)].first; i < pages_[static_cast<size_t>(page)].last; ++i) {
    const Block& b = blocks_[static_cast<size_t>(i)];
    if (Meets(clip, top, b.height)) {
      painter.save();
      painter.translate(0, top);
      switch (b.kind) {
        case Kind::Title: {
          painter.setFont(title_);
          painter.setPen(kInk);
          const qreal h = (b.height - 0.6 * lh_) / static_cast<qreal>(titleLines_.size());
          for (size_t k = 0; k < titleLines_.size(); ++k)
            painter.drawText(QRectF(0, static_cast<qreal>(k) * h, width_, h),
                             Qt::AlignLeft | Qt::AlignVCenter, titleLines_[k]);
          break;
        }
        case Kind::Text: {
          const Line& line = lines_[static_cast<size_t>(b.index)];
          painter.setFont(line.bold ? bold_ : font_);
          painter.setPen(kInk);
          painter.drawText(QRectF(0, 0, width_, b.height), kWrapped, line.text);
          break;
        }
        case Kind::Legend:
          paintLegend(painter, legend_[static_cast<size_t>(b.index)]);
          break;
        case Kind::Row:
          paintRow(painter, rows_[static_cast<size_t>(b.index)]);
          break;
      }
      painter.restore();
    }
    top += b.height;
  }
  painter.restore();
}

void CutDiagram::paintLegend(QPainter& painter, const LegendLine& line) const {
  const qreal swatch = kTickSize * lh_;
  const qreal h = 1.3 * lh_;
  painter.setFont(legendFont_);
  qreal x = 0;
  for (int kind : line.kinds) {
    const CutLength& l = lengths_[static_cast<size_t>(kind)];
    painter.setPen(QPen(kOutline, 0));
    painter.setBrush(DiagramColour(kind));
    painter.drawRect(QRectF(x, (h - swatch) / 2, 1.6 * swatch, swatch));
    painter.setPen(kInk);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRectF(x + kLegendText * lh_, 0, legendColumn_, h),
                     Qt::AlignLeft | Qt::AlignVCenter, LegendText(l));
    x += legendColumn_;
  }
}

void CutDiagram::paintRow(QPainter& painter, const Row& row) const {
  const QPen outline(kOutline, std::max<qreal>(1, lh_ / 16));
  const QPen thin(kOutline, std::max<qreal>(1, lh_ / 24));

  // The count and the bar length, left of the bar.
  painter.setPen(kInk);
  const QRectF upper(0, row.barRect.top(), barLeft_, row.barRect.height() / 2);
  painter.setFont(bold_);
  painter.drawText(upper, Qt::AlignLeft | Qt::AlignVCenter, row.count);
  painter.setFont(font_);
  painter.drawText(upper.translated(0, upper.height()), Qt::AlignLeft | Qt::AlignVCenter, row.bar);

  // Pieces and residue.
  // A box too narrow to hold its outlines with colour to spare is filled alone: the
  // outlines of hundreds of narrow pieces would paint the bar black.
  const qreal narrowest = 4 * outline.widthF();
  for (const Box& b : row.boxes) {
    if (b.kind >= 0) {
      painter.setPen(b.rect.width() >= narrowest ? outline : QPen(Qt::NoPen));
      painter.setBrush(DiagramColour(b.kind));
      painter.drawRect(b.rect);
      continue;
    }
    painter.setPen(outline);
    painter.setBrush(Qt::white);
    painter.drawRect(b.rect);
    painter.save();
    painter.setClipRect(b.rect, Qt::IntersectClip);
    painter.setPen(thin);
    const qreal step = kHatchStep * lh_;
    const qreal h = b.rect.height();
    for (qreal x = b.rect.left() - h; x < b.rect.right(); x += step)
      painter.drawLine(QLineF(x, b.rect.bottom(), x + h, b.rect.top()));
    painter.restore();
  }
  // The bar's own outline, so its length shows even where nothing fills it.
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(row.barRect);

  // Labels inside the boxes; a residue's on a clear ground over its hatching.
  for (const Inside& in : row.inside) {
    painter.setFont(in.small ? small_ : font_);
    if (in.residue) {
      const QFontMetricsF fm(in.small ? small_ : font_);
      const qreal w = fm.horizontalAdvance(in.text) + 0.2 * lh_;
      const QRectF ground(in.rect.center().x() - w / 2, in.rect.center().y() - fm.height() / 2,
                          w, fm.height());
      painter.fillRect(ground, Qt::white);
    }
    painter.setPen(kInk);
    painter.drawText(in.rect, Qt::AlignCenter, in.text);
  }

  // Labels above the bar with their leaders, and brackets over the pieces they share.
  painter.setFont(font_);
  const qreal bracket = row.leaderBottom - kBracketRise * lh_;
  for (const Above& l : row.above) {
    const qreal x = (l.from + l.to) / 2;
    painter.setPen(thin);
    if (l.group) {
      painter.drawLine(QLineF(l.from, bracket, l.to, bracket));
      painter.drawLine(QLineF(l.from, bracket, l.from, row.leaderBottom));
      painter.drawLine(QLineF(l.to, bracket, l.to, row.leaderBottom));
      painter.drawLine(QLineF(x, l.rect.bottom(), x, bracket));
    } else {
      painter.drawLine(QLineF(x, l.rect.bottom(), x, row.leaderBottom));
    }
    painter.setPen(kInk);
    painter.drawText(l.rect, Qt::AlignCenter, l.text);
  }

  // The marks: ticks at the cuts, leaders down to the second line, the numbers.
  painter.setPen(thin);
  for (const qreal x : row.markTicks)
    painter.drawLine(QLineF(x, row.barRect.bottom(), x, row.barRect.bottom() + kMarkTick * lh_));
  for (const MarkLabel& m : row.marks)
    if (m.line > 0)
      painter.drawLine(QLineF(m.x, row.barRect.bottom() + kMarkTick * lh_, m.x, m.rect.top()));
  painter.setPen(kInk);
  painter.setFont(font_);
  for (const MarkLabel& m : row.marks) painter.drawText(m.rect, Qt::AlignCenter, m.text);
  if (!row.markList.isEmpty()) painter.drawText(row.markListRect, kWrappedTop, row.markList);

  // Tick boxes, one per bar (or per the number of bars the note says).
  painter.setPen(outline);
  painter.setBrush(Qt::white);
  const qreal tick = kTickSize * lh_, step = (kTickSize + kTickGap) * lh_;
  if (!row.tickNote.isEmpty()) {
    painter.setPen(kInk);
    painter.drawText(QRectF(barLeft_, row.tickTop, row.tickLeft - barLeft_, tick),
                     Qt::AlignLeft | Qt::AlignVCenter, row.tickNote);
    painter.setPen(outline);
  }
  for (int t = 0; t < row.ticks; ++t) {
    const int line = t / row.ticksPerLine, col = t % row.ticksPerLine;
    painter.drawRect(QRectF(row.tickLeft + col * step,
                            row.tickTop + line * (tick + kTickLineGap * lh_), tick, tick));
  }
}

bool PaintDiagramPages(QPainter& painter, const CutPlan& plan, const QFont& font,
                       const std::function<bool()>& newPage) {
  const QPaintDevice* device = painter.device();
  const CutDiagram diagram(plan, font, device, device->width(), device->height());
  for (int page = 0; page < diagram.pageCount(); ++page) {
    if (page > 0 && !newPage()) return false;
    diagram.paintPage(painter, page);
  }
  return true;
}

}  // namespace kestor
