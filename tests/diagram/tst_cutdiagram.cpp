// The cutting diagram, checked through what it paints: a paint device records every
// rectangle, line and text the diagram draws, in device coordinates.
#include "cutdiagram.h"
#include "cutplan.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kestor;

namespace {

struct Drawn {
  struct Rect {
    QRectF rect;
    Qt::BrushStyle style;
    QColor colour;
  };
  struct Text {
    QRectF rect;  // the text's own box: advance width by ascent plus descent
    QString text;
    qreal points;
  };
  std::vector<Rect> rects;
  std::vector<QLineF> lines;
  std::vector<Text> texts;

  std::vector<const Text*> find(const QString& text) const {
    std::vector<const Text*> out;
    for (const Text& t : texts)
      if (t.text == text) out.push_back(&t);
    return out;
  }
  // Rectangles filled with a colour that is neither white nor none: the pieces and the
  // legend's swatches.
  std::vector<Rect> coloured() const {
    std::vector<Rect> out;
    for (const Rect& r : rects)
      if (r.style == Qt::SolidPattern && r.colour != QColor(Qt::white)) out.push_back(r);
    return out;
  }
  // The outlines of the bars (drawn without a fill), top to bottom.
  std::vector<QRectF> bars() const {
    std::vector<QRectF> out;
    for (const Rect& r : rects)
      if (r.style == Qt::NoBrush) out.push_back(r.rect);
    return out;
  }
};

class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(Drawn& out) : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & DirtyTransform) transform_ = s.transform();
    if (s.state() & DirtyBrush) brush_ = s.brush();
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i)
      out_.rects.push_back({transform_.mapRect(rects[i]), brush_.style(), brush_.color()});
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      const QRectF r(rects[i]);
      drawRects(&r, 1);
    }
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) out_.lines.push_back(transform_.map(lines[i]));
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QPointF at = transform_.map(p);
    out_.texts.push_back({QRectF(at.x(), at.y() - item.ascent(), item.width(),
                                 item.ascent() + item.descent()),
                          item.text(), item.font().pointSizeF()});
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  Type type() const override { return QPaintEngine::User; }

 private:
  Drawn& out_;
  QTransform transform_;
  QBrush brush_;
};

// A page of a given size in pixels at a given resolution.
class Recorder : public QPaintDevice {
 public:
  Recorder(int width, int height, int dpi) : width_(width), height_(height), dpi_(dpi) {}
  QPaintEngine* paintEngine() const override { return engine_.get(); }
  Drawn drawn;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return width_ * 254 / (10 * dpi_);
      case PdmHeightMM: return height_ * 254 / (10 * dpi_);
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return dpi_;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int width_, height_, dpi_;
  std::unique_ptr<RecordingEngine> engine_ = std::make_unique<RecordingEngine>(drawn);
};

CutPlan Plan(const std::vector<std::string>& lines, float cut = 0, const RunTables& run = {}) {
  CutPlan plan;
  ParsePatternLines(lines, plan, run);
  plan.cutWidth = cut;
  return plan;
}

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " + " : " ") + piece;
  return out;
}

QFont Font(qreal points) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPointSizeF(points);
  return f;
}

// Paints every page on recorders of the given size; returns one record per page.
std::vector<Drawn> Paint(const CutPlan& plan, int width, int pageHeight = 0, int dpi = 96,
                         qreal points = 9, int* pages = nullptr) {
  Recorder probe(width, std::max(pageHeight, 1), dpi);
  const CutDiagram diagram(plan, Font(points), &probe, width, pageHeight);
  if (pages) *pages = diagram.pageCount();
  std::vector<Drawn> out;
  for (int page = 0; page < diagram.pageCount(); ++page) {
    Recorder device(width, pageHeight > 0 ? pageHeight : static_cast<int>(diagram.height()) + 1,
                    dpi);
    QPainter painter(&device);
    diagram.paintPage(painter, page);
    painter.end();
    out.push_back(device.drawn);
  }
  return out;
}

bool Overlap(const QRectF& a, const QRectF& b) {
  // A hair of shared edge is no overlap.
  return a.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b.adjusted(0.5, 0.5, -0.5, -0.5));
}

void CheckNoTextsOverlap(const Drawn& d) {
  for (size_t i = 0; i < d.texts.size(); ++i)
    for (size_t k = i + 1; k < d.texts.size(); ++k)
      QVERIFY2(!Overlap(d.texts[i].rect, d.texts[k].rect),
               qPrintable(d.texts[i].text + QStringLiteral(" overlaps ") + d.texts[k].text));
}

// The piece boxes inside a bar, left to right.
std::vector<Drawn::Rect> PiecesIn(const Drawn& d, const QRectF& bar) {
  std::vector<Drawn::Rect> out;
  for (const Drawn::Rect& r : d.coloured())
    if (std::abs(r.rect.top() - bar.top()) < 0.5 && std::abs(r.rect.height() - bar.height()) < 0.5)
      out.push_back(r);
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.rect.left() < b.rect.left(); });
  return out;
}

// White rectangles as tall as a bar inside it: the residue.
std::vector<QRectF> ResiduesIn(const Drawn& d, const QRectF& bar) {
  std::vector<QRectF> out;
  for (const Drawn::Rect& r : d.rects)
    if (r.style == Qt::SolidPattern && r.colour == QColor(Qt::white) &&
        std::abs(r.rect.height() - bar.height()) < 0.5 && std::abs(r.rect.top() - bar.top()) < 0.5)
      out.push_back(r.rect);
  return out;
}

// Small white squares below a bar and above the next one: the tick boxes of a row.
int TicksBelow(const Drawn& d, const QRectF& bar, qreal nextTop) {
  int n = 0;
  for (const Drawn::Rect& r : d.rects)
    if (r.style == Qt::SolidPattern && r.colour == QColor(Qt::white) && r.rect.top() > bar.bottom() &&
        r.rect.bottom() < nextTop && std::abs(r.rect.width() - r.rect.height()) < 0.5)
      ++n;
  return n;
}

// The bottom of a row that begins with bar: its lowest tick box above nextTop.
qreal RowEnd(const Drawn& d, const QRectF& bar, qreal nextTop) {
  qreal end = bar.bottom();
  for (const Drawn::Rect& r : d.rects)
    if (r.style == Qt::SolidPattern && r.colour == QColor(Qt::white) && r.rect.top() > bar.bottom() &&
        r.rect.bottom() < nextTop && std::abs(r.rect.width() - r.rect.height()) < 0.5)
      end = std::max(end, r.rect.bottom());
  return end;
}

// The texts between a bar and its tick boxes: the marks of its cuts.
std::vector<const Drawn::Text*> MarksBelow(const Drawn& d, const QRectF& bar, qreal nextTop) {
  std::vector<const Drawn::Text*> out;
  const qreal end = RowEnd(d, bar, nextTop);
  for (const Drawn::Text& t : d.texts)
    if (t.rect.top() >= bar.bottom() && t.rect.bottom() <= end && t.rect.left() >= bar.left() - 0.5)
      out.push_back(&t);
  return out;
}

}  // namespace

class tst_CutDiagram : public QObject {
  Q_OBJECT

 private slots:
  void barsAndPiecesToOneScale();
  void labelsInsideShortenedOrAbove();
  void twoHundredPiecesOnATwelveMetreBar();
  void singlePieceFillsItsBar();
  void cutGapsWhereVisible();
  void fourBarLengthsShareColoursAndLegend();
  void tickBoxPerBar();
  void rowsBreakAcrossPagesWhole();
  void everyPieceReadableOnA4();
  void coloursLegibleInGrey();
  void unreadablePlanIsNotDrawn();
  void largeLengthsAndLengthsThatPrintAlike();
  void narrowPiecesKeepTheirColours();
  void manyMixedNarrowPiecesShareALabel();
  void nothingRunsPastANarrowDrawing();
  void marksAlongEachBar();
  void marksWrittenOutWhereTheyCrowd();
};

void tst_CutDiagram::barsAndPiecesToOneScale() {
  const CutPlan plan = Plan({"2 x 6000 =  3000 + 1500 + 1000 ; residue 500",
                             "1 x 3000 =  1500 + 1500 ; residue 0"});
  const int width = 800;
  const Drawn d = Paint(plan, width).front();
  const std::vector<QRectF> bars = d.bars();
  QCOMPARE(bars.size(), size_t(2));
  // The longest bar reaches across to the right edge, the half-length one half as far.
  QVERIFY(bars[0].right() <= width && bars[0].right() > width - 3);
  QCOMPARE(bars[0].left(), bars[1].left());
  QVERIFY(std::abs(bars[1].width() * 2 - bars[0].width()) < 1);

  // Pieces in cutting order, each as wide as its share of the bar; the residue at the end.
  const std::vector<Drawn::Rect> first = PiecesIn(d, bars[0]);
  QCOMPARE(first.size(), size_t(3));
  const double shares[3] = {0.5, 0.25, 1.0 / 6};
  for (int i = 0; i < 3; ++i)
    QVERIFY2(std::abs(first[i].rect.width() - shares[i] * bars[0].width()) < 1,
             qPrintable(QString::number(i)));
  QVERIFY(first[0].rect.left() - bars[0].left() < 0.5);
  const std::vector<QRectF> residue = ResiduesIn(d, bars[0]);
  QCOMPARE(residue.size(), size_t(1));
  QVERIFY(std::abs(residue[0].right() - bars[0].right()) < 0.5);
  QVERIFY(std::abs(residue[0].width() - bars[0].width() / 12) < 1);
  // The residue is hatched: lines cross it.
  int hatch = 0;
  for (const QLineF& l : d.lines)
    if (residue[0].contains(l.center()) && l.dx() != 0 && l.dy() != 0) ++hatch;
  QVERIFY(hatch >= 3);
  // Labelled in full where that fits, else with its length alone.
  const auto residueLabel = !d.find(QStringLiteral("residue 500")).empty()
                                ? d.find(QStringLiteral("residue 500"))
                                : d.find(QStringLiteral("500"));
  QCOMPARE(residueLabel.size(), size_t(1));
  QVERIFY(residue[0].contains(residueLabel.front()->rect));

  // The count and the bar length at the left of each bar.
  for (const char* text : {"2 x", "6000", "1 x", "3000"}) {
    const auto found = d.find(QString::fromLatin1(text));
    QVERIFY2(std::any_of(found.begin(), found.end(),
                         [&](const Drawn::Text* t) { return t->rect.right() <= bars[0].left(); }),
             text);
  }
}

void tst_CutDiagram::labelsInsideShortenedOrAbove() {
  // On 600 pixels: 4000 is wide, 60 is too narrow for its label even when set smaller,
  // and 250 and 240 take the smaller type or go above.
  const CutPlan plan =
      Plan({"1 x 6000 =  4000 + 60 + 250 + 60 + 1200 + 60 + 60 + 240 ; residue 70"});
  const Drawn d = Paint(plan, 600).front();
  CheckNoTextsOverlap(d);
  const QRectF bar = d.bars().front();
  const std::vector<Drawn::Rect> boxes = PiecesIn(d, bar);
  QCOMPARE(boxes.size(), size_t(8));

  // Every label either stands inside its own box or above the bar, over its pieces.
  const QStringList texts{"4000", "60", "250", "60", "1200", "60", "60", "240"};
  int above = 0;
  for (const Drawn::Text& t : d.texts) {
    if (t.rect.bottom() > bar.top() && t.rect.top() < bar.bottom()) {
      if (t.rect.left() < bar.left()) continue;  // the count and bar length at the left
      const auto box = std::find_if(boxes.begin(), boxes.end(),
                                    [&](const auto& b) { return b.rect.contains(t.rect); });
      QVERIFY2(box != boxes.end(), qPrintable(t.text + QStringLiteral(" leaves its box")));
      QCOMPARE(t.text, texts[int(box - boxes.begin())]);
    } else if (t.rect.bottom() <= bar.top()) {
      ++above;
    }
  }
  QVERIFY(above >= 3);
  // The wide pieces are labelled inside at full size; the two 60s side by side share one
  // label above, the lone ones have their own, and the residue is labelled.
  QCOMPARE(d.find(QStringLiteral("4000")).front()->points, 9.0);
  QVERIFY(d.find(QStringLiteral("4000")).front()->rect.top() >= bar.top());
  QCOMPARE(d.find(QStringLiteral("2 x 60")).size(), size_t(1));
  QCOMPARE(d.find(QStringLiteral("60")).size(), size_t(2));
  QVERIFY(d.find(QStringLiteral("2 x 60")).front()->rect.bottom() <= bar.top());
  QVERIFY(!d.find(QStringLiteral("residue 70")).empty());
  // A label above stands over the pieces it names.
  const Drawn::Text* pair = d.find(QStringLiteral("2 x 60")).front();
  QVERIFY(pair->rect.left() <= boxes[6].rect.left() + 1 || pair->rect.right() >= boxes[5].rect.right() - 1);
  QVERIFY(pair->rect.right() >= boxes[5].rect.left() && pair->rect.left() <= boxes[6].rect.right());
}

void tst_CutDiagram::twoHundredPiecesOnATwelveMetreBar() {
  const CutPlan plan = Plan({"4 x 12000 = " + Repeat("50", 200) + " ; residue 1400"}, 3);
  const Drawn d = Paint(plan, 900).front();
  CheckNoTextsOverlap(d);
  const QRectF bar = d.bars().front();
  const std::vector<Drawn::Rect> boxes = PiecesIn(d, bar);
  QCOMPARE(boxes.size(), size_t(200));
  for (const auto& b : boxes) QVERIFY(bar.contains(b.rect));
  // Too narrow to label one by one: one label above for all of them.
  QCOMPARE(d.find(QStringLiteral("200 x 50")).size(), size_t(1));
  QVERIFY(d.find(QStringLiteral("200 x 50")).front()->rect.bottom() <= bar.top());
  // No piece is labelled on its own (a "50" below the bar is the first cut's mark).
  for (const Drawn::Text* t : d.find(QStringLiteral("50"))) QVERIFY(t->rect.top() >= bar.bottom());
  QVERIFY(!d.find(QStringLiteral("residue 1400")).empty());
  // The legend counts the pieces of the whole plan.
  QVERIFY(!d.find(QStringLiteral("50 :  800 pieces")).empty());
}

void tst_CutDiagram::singlePieceFillsItsBar() {
  for (const float cut : {0.0F, 3.0F}) {
    const CutPlan plan = Plan({"1 x 6000 =  6000 ; residue 0"}, cut);
    const Drawn d = Paint(plan, 700).front();
    const QRectF bar = d.bars().front();
    const std::vector<Drawn::Rect> boxes = PiecesIn(d, bar);
    QCOMPARE(boxes.size(), size_t(1));
    QVERIFY(std::abs(boxes[0].rect.left() - bar.left()) < 0.5);
    QVERIFY(std::abs(boxes[0].rect.right() - bar.right()) < 0.5);
    // Residue 0: nothing hatched, no residue label.
    QVERIFY(ResiduesIn(d, bar).empty());
    for (const auto& t : d.texts) QVERIFY(!t.text.startsWith(QStringLiteral("residue")));
    const auto labels = d.find(QStringLiteral("6000"));
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](const Drawn::Text* t) { return boxes[0].rect.contains(t->rect); }));
  }
}

void tst_CutDiagram::cutGapsWhereVisible() {
  // 1 unit is 0.1 pixel here: a cut of 30 leaves 3 pixels between boxes, one of 3 none.
  const char* line = "1 x 6000 =  2000 + 2000 + 1000 ; residue 910";
  for (const float cut : {30.0F, 3.0F}) {
    const Drawn d = Paint(Plan({line}, cut), 700).front();
    const QRectF bar = d.bars().front();
    const auto boxes = PiecesIn(d, bar);
    QCOMPARE(boxes.size(), size_t(3));
    const qreal scale = bar.width() / 6000;
    for (int i = 0; i + 1 < 3; ++i) {
      const qreal gap = boxes[size_t(i) + 1].rect.left() - boxes[size_t(i)].rect.right();
      if (cut * scale >= 1.5)
        QVERIFY2(std::abs(gap - cut * scale) < 0.5, qPrintable(QString::number(gap)));
      else
        QVERIFY2(std::abs(gap) < 0.01, qPrintable(QString::number(gap)));
    }
    // To scale either way: the third piece starts after two pieces and two cuts.
    QVERIFY(std::abs(boxes[2].rect.left() - bar.left() - (4000 + 2 * cut) * scale) < 0.5);
  }
}

void tst_CutDiagram::fourBarLengthsShareColoursAndLegend() {
  CutPlan plan = Plan({"1 x 6000 =  2400 + 1500 + 980 + 980 ; residue 128",
                       "2 x 4500 =  1500 + 1500 + 1500 ; residue 0",
                       "1 x 3000 =  2400 + 500 ; residue 94",
                       "3 x 2000 =  980 + 980 ; residue 34"},
                      3);
  plan.bars = {{" 3", "2000.00"}, {" 1", "3000.00"}, {" 2", "4500.00"}, {" 1", "6000.00"}};
  plan.totalLengthText = " 24000";
  plan.totalWasteText = " 512";
  plan.totalLength = 24000;
  plan.totalWaste = 512;
  const Drawn d = Paint(plan, 800).front();
  CheckNoTextsOverlap(d);
  const std::vector<QRectF> bars = d.bars();
  QCOMPARE(bars.size(), size_t(4));
  const double lengths[4] = {6000, 4500, 3000, 2000};
  for (int i = 0; i < 4; ++i)
    QVERIFY(std::abs(bars[size_t(i)].width() / bars[0].width() - lengths[i] / 6000) < 0.002);

  // One colour per part length, the same in every row, and different lengths differ.
  std::map<QString, QColor> colourOf;
  for (const QRectF& bar : bars) {
    for (const auto& box : PiecesIn(d, bar)) {
      QString label;
      for (const auto& t : d.texts)
        if (box.rect.contains(t.rect)) label = t.text;
      QVERIFY(!label.isEmpty());
      if (colourOf.count(label)) QCOMPARE(box.colour, colourOf[label]);
      colourOf[label] = box.colour;
    }
  }
  QCOMPARE(colourOf.size(), size_t(4));
  std::vector<QRgb> distinct;
  for (const auto& [label, colour] : colourOf) distinct.push_back(colour.rgb());
  std::sort(distinct.begin(), distinct.end());
  QVERIFY(std::unique(distinct.begin(), distinct.end()) == distinct.end());

  // The legend: each length with its colour and pieces; then the totals.
  for (const char* entry : {"2400 :  2 pieces", "1500 :  7 pieces", "980 :  8 pieces", "500 :  1 piece"})
    QVERIFY2(!d.find(QString::fromLatin1(entry)).empty(), entry);
  for (const char* total : {"3 bars of 2000.00", "1 bar of 6000.00", "Total bar length: 24000",
                            "Total waste: 512  (2.1 %)"}) {
    bool found = false;
    for (const auto& t : d.texts) found = found || t.text.trimmed() == QLatin1String(total);
    QVERIFY2(found, total);
  }
}

void tst_CutDiagram::tickBoxPerBar() {
  const CutPlan plan = Plan({"3 x 6000 =  3000 + 2900 ; residue 100",
                             "500 x 6000 =  3000 + 2900 ; residue 100",
                             "40 x 6000 =  3000 + 2900 ; residue 100",
                             "487 x 6000 =  3000 + 2900 ; residue 100"});
  const Drawn d = Paint(plan, 600).front();
  const std::vector<QRectF> bars = d.bars();
  QCOMPARE(bars.size(), size_t(4));
  QCOMPARE(TicksBelow(d, bars[0], bars[1].top()), 3);
  QCOMPARE(TicksBelow(d, bars[2], bars[3].top()), 40);
  // Too many for a box each: every box stands for a round number of bars, which it says.
  const int many = TicksBelow(d, bars[1], bars[2].top());
  QStringList notes;
  for (const auto& t : d.texts)
    if (t.text.startsWith(QStringLiteral("each box: "))) notes << t.text;
  QCOMPARE(notes.size(), 2);
  const int per = notes[0].section(QLatin1Char(' '), 2, 2).toInt();
  QVERIFY(per > 1);
  QCOMPARE(many, (500 + per - 1) / per);
  // A last box that stands for fewer bars says how many.
  QCOMPARE(notes[0].contains(QStringLiteral("the last")), 500 % per != 0);
  const int per487 = notes[1].section(QLatin1Char(' '), 2, 2).toInt();
  QVERIFY(487 % per487 != 0);
  QVERIFY2(notes[1].endsWith(QStringLiteral(", the last %1").arg(487 % per487)),
           qPrintable(notes[1]));
  QCOMPARE(TicksBelow(d, bars[3], 1e9), (487 + per487 - 1) / per487);
  CheckNoTextsOverlap(d);
}

void tst_CutDiagram::rowsBreakAcrossPagesWhole() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i)
    lines.push_back(std::to_string(i) + " x 6000 =  2500 + 1800 + 40 + 40 + 900 ; residue " +
                    std::to_string(720 - 15));
  const CutPlan plan = Plan(lines, 3);
  const int pageHeight = 1000;
  int pages = 0;
  const std::vector<Drawn> drawn = Paint(plan, 700, pageHeight, 96, 9, &pages);
  QVERIFY(pages > 3);
  QCOMPARE(int(drawn.size()), pages);
  int rows = 0;
  std::vector<int> counts;
  for (const Drawn& page : drawn) {
    // Nothing runs off a page.
    for (const auto& r : page.rects) QVERIFY(r.rect.bottom() <= pageHeight);
    for (const auto& t : page.texts) QVERIFY(t.rect.bottom() <= pageHeight);
    // A row is whole on its page: its count, its bar, its five pieces and its ticks.
    const std::vector<QRectF> bars = page.bars();
    for (size_t b = 0; b < bars.size(); ++b) {
      QCOMPARE(PiecesIn(page, bars[b]).size(), size_t(5));
      const qreal next = b + 1 < bars.size() ? bars[b + 1].top() : pageHeight;
      const int ticks = TicksBelow(page, bars[b], next);
      QVERIFY(ticks > 0);
      counts.push_back(ticks);
    }
    rows += int(bars.size());
    CheckNoTextsOverlap(page);
  }
  QCOMPARE(rows, 100);
  // Rows in plan order: the tick boxes of row i count i bars (while one box per bar).
  for (int i = 0; i < 20; ++i) QCOMPARE(counts[size_t(i)], i + 1);
  // The totals come last; every page after the first says which it is.
  QVERIFY(!drawn.back().find(QStringLiteral("Bars used:")).empty());
  QCOMPARE(drawn[1].find(QStringLiteral("CUTTING DIAGRAM, page 2 of %1").arg(pages)).size(),
           size_t(1));
}

void tst_CutDiagram::everyPieceReadableOnA4() {
  // An A4 page with 20 mm and 15 mm margins at 1200 dpi, 8 point type: pieces of 1 % of
  // the bar and below, mixed with long ones.
  const int width = 175 * 1200 * 10 / 254, height = 267 * 1200 * 10 / 254;
  std::vector<std::string> lines{
      "1 x 10000 =  100 + 4000 + 100 + 3000 + 100 + 100 + 2000 + 150 ; residue 450",
      "1 x 10000 =  60 + 90 + 60 + 90 + 60 + 90 + 9000 + 80 ; residue 470",
      "1 x 10000 = " + Repeat("100", 60) + " +" + Repeat("99", 40) + " ; residue 40"};
  const CutPlan plan = Plan(lines, 0);
  const Drawn d = Paint(plan, width, height, 1200, 8).front();
  CheckNoTextsOverlap(d);
  // Every piece's length is there, labelled alone or with the count of its equal
  // neighbours, and no text is smaller than 6 points.
  for (const auto& t : d.texts) QVERIFY2(t.points >= 6, qPrintable(t.text));
  const std::vector<QRectF> bars = d.bars();
  QCOMPARE(bars.size(), size_t(3));
  for (size_t row = 0; row < 3; ++row) {
    // From below the tick boxes of the row before (its marks stand above them).
    const qreal from = row ? RowEnd(d, bars[row - 1], bars[row].top()) : 0;
    const QRectF band(0, from, width, bars[row].bottom() - from);
    std::vector<QString> labels;
    for (const auto& t : d.texts)
      if (band.contains(t.rect.center()) && t.rect.left() >= bars[row].left() &&
          !t.text.contains(QStringLiteral(" piece")) && !t.text.startsWith(QStringLiteral("CUTTING")))
        labels.push_back(t.text);
    int labelled = 0;
    for (const QString& l : labels) {
      if (l.startsWith(QStringLiteral("residue")) ||
          l == QString::fromStdString(plan.patterns[row].residueText))
        continue;
      labelled += l.contains(QStringLiteral(" x ")) ? l.section(QLatin1Char(' '), 0, 0).toInt() : 1;
    }
    QCOMPARE(labelled, int(plan.patterns[row].pieces.size()));
  }
  // The two 100s of the first row standing alone are labelled on their own.
  QVERIFY(d.find(QStringLiteral("100")).size() >= 2);
}

void tst_CutDiagram::coloursLegibleInGrey() {
  // Black labels on every fill stay legible in grey, and neighbouring lengths differ in
  // grey as well as in hue.
  for (int kind = 0; kind < 100; ++kind) {
    const int grey = qGray(DiagramColour(kind).rgb());
    QVERIFY2(grey >= 150, qPrintable(QString::number(kind)));
    QVERIFY(std::abs(grey - qGray(DiagramColour(kind + 1).rgb())) >= 12);
  }
  // Rendered: a piece box reads in grey as its colour's grey, not as black or white.
  const CutPlan plan = Plan({"1 x 1000 =  500 + 400 ; residue 100"});
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const CutDiagram diagram(plan, Font(9), &image, 400);
  QPainter painter(&image);
  diagram.paintPage(painter, 0);
  painter.end();
  const Drawn d = Paint(plan, 400).front();
  const auto boxes = PiecesIn(d, d.bars().front());
  QCOMPARE(boxes.size(), size_t(2));
  const QPoint inside = boxes[0].rect.toRect().topLeft() + QPoint(3, 3);
  QCOMPARE(image.pixel(inside), boxes[0].colour.rgb());
}

void tst_CutDiagram::unreadablePlanIsNotDrawn() {
  const CutPlan plan = Plan({"1 x 600 =  300 + 250 ; residue 44", "garbage"});
  const Drawn d = Paint(plan, 600).front();
  QVERIFY(d.bars().empty());
  bool said = false;
  for (const auto& t : d.texts) said = said || t.text.startsWith(QStringLiteral("The plan cannot be drawn"));
  QVERIFY(said);
}

void tst_CutDiagram::largeLengthsAndLengthsThatPrintAlike() {
  // A piece of a million prints "1e+06"; 1234.567 and 1234.566 both print "1234.57".
  RunTables run;
  run.parts = {{1e6F, 2}, {1234.567F, 2}, {1234.566F, 3}, {600, 2}};
  run.bars = {2500000};
  const CutPlan good = Plan({"1 x 2.5e+06 =  1e+06 + 1e+06 + 1234.57 + 1234.57 + 1234.57 + "
                             "1234.57 + 1234.57 + 600 + 600 ; residue 492614"},
                            3, run);
  QVERIFY2(good.ok(), good.error.c_str());
  const Drawn d = Paint(good, 1000).front();
  for (const auto& t : d.texts) QVERIFY2(!t.text.startsWith(QStringLiteral("The plan cannot")), qPrintable(t.text));
  const QRectF bar = d.bars().front();
  const std::vector<Drawn::Rect> boxes = PiecesIn(d, bar);
  QCOMPARE(boxes.size(), size_t(9));
  // To scale: the two pieces of a million take 4 tenths of the bar.
  QVERIFY(std::abs(boxes[2].rect.left() - bar.left() - 0.8 * bar.width()) < 1);
  // The pieces that print alike share a colour of their own, flagged on the sheet.
  for (size_t i = 3; i < 7; ++i) QCOMPARE(boxes[i].colour, boxes[2].colour);
  QVERIFY(boxes[2].colour != boxes[0].colour && boxes[2].colour != boxes[7].colour);
  QString all;
  for (const auto& t : d.texts) all += t.text + QLatin1Char(' ');
  all = all.simplified();
  for (const char* text : {"1000000 : 2 pieces", "1234.57* : 5 pieces", "600 : 2 pieces",
                           "1234.57* stands for 1234.567 (2 pieces) or 1234.566 (3 pieces)",
                           "cannot tell which piece is which", "2500000"})
    QVERIFY2(all.contains(QString::fromLatin1(text)), qPrintable(QString::fromLatin1(text) + " in " + all));
  QVERIFY(!all.contains(QStringLiteral("1e+06")));
}

// Hundreds of pieces too narrow for their outlines: the bar shows their colours, not the
// black of the outlines side by side.
void tst_CutDiagram::narrowPiecesKeepTheirColours() {
  std::vector<std::string> pieces(150, "50");
  pieces.insert(pieces.end(), 150, "30");
  std::string line = "1 x 12000 = ";
  for (size_t i = 0; i < pieces.size(); ++i) line += (i ? " + " : " ") + pieces[i];
  const CutPlan plan = Plan({line + " ; residue 0"}, 0);
  const int width = 500;
  const Drawn d = Paint(plan, width).front();
  const QRectF bar = d.bars().front();
  const std::vector<Drawn::Rect> boxes = PiecesIn(d, bar);
  QCOMPARE(boxes.size(), size_t(300));
  QImage image(width, int(bar.bottom()) + 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  const CutDiagram diagram(plan, Font(9), &image, width);
  QPainter painter(&image);
  diagram.paintPage(painter, 0);
  painter.end();
  // Inside the bar's outline, the first part is the colour of 50, the rest that of 30.
  const QRect inside = bar.toRect().adjusted(3, 3, -3, -3);
  const qreal split = bar.left() + bar.width() * 7500 / 12000;
  int first = 0, second = 0, all = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (std::abs(x - split) < 3) continue;
      ++all;
      const QRgb c = image.pixel(x, y);
      first += x < split && c == boxes.front().colour.rgb();
      second += x > split && c == boxes.back().colour.rgb();
    }
  QVERIFY2(first + second > all * 95 / 100,
           qPrintable(QStringLiteral("%1 + %2 of %3").arg(first).arg(second).arg(all)));
}

// Narrow pieces of mixed lengths side by side would each want a label above the bar, in
// a tower of lines; a run of them gets one label that counts each length.
void tst_CutDiagram::manyMixedNarrowPiecesShareALabel() {
  std::string line = "3 x 12000 = ";
  for (int i = 0; i < 66; ++i) line += std::string(i ? " +" : "") + " 50 + 30 + 20";
  const CutPlan plan = Plan({line + " ; residue 5406", "1 x 6000 =  2000 + 2000 ; residue 2000"}, 3);
  const Drawn d = Paint(plan, 600).front();
  CheckNoTextsOverlap(d);
  const QRectF bar = d.bars().front();
  QCOMPARE(PiecesIn(d, bar).size(), size_t(198));
  QCOMPARE(d.find(QStringLiteral("66 x 50, 66 x 30, 66 x 20")).size(), size_t(1));
  // Between the legend and the bar no more than a few lines of labels.
  const qreal lh = QFontMetricsF(Font(9)).height();
  const Drawn::Text* legend = d.find(QStringLiteral("20 :  198 pieces")).front();
  QVERIFY(bar.top() - legend->rect.bottom() < 5 * lh);
}

// In a narrow window the title takes two lines and smaller type, and notes wrap: nothing
// of the sheet's texts runs past its right edge.
void tst_CutDiagram::nothingRunsPastANarrowDrawing() {
  RunTables run;
  run.parts = {{1234.567F, 1}, {1234.566F, 1}, {300, 2}};
  const CutPlan plan = Plan({"1 x 6000 =  1234.57 + 1234.57 + 300 + 300 ; residue 2918.86"},
                            3, run);
  for (const int width : {120, 220, 320}) {
    const Drawn d = Paint(plan, width).front();
    QStringList title;
    for (const auto& t : d.texts) {
      QVERIFY2(t.rect.right() <= width + 0.5,
               qPrintable(QStringLiteral("%1 at %2").arg(t.text).arg(width)));
      if (t.text.startsWith(QStringLiteral("CUTTING")) || t.text.startsWith(QStringLiteral("Cut width")))
        title << t.text;
    }
    QVERIFY2(title.join(QLatin1Char(' ')).simplified() == QStringLiteral("CUTTING DIAGRAM Cut width: 3"),
             qPrintable(title.join(QLatin1Char('|'))));
    CheckNoTextsOverlap(d);
  }
}

// Under each bar, each cut's mark from the bar's start (cut width included), centred on a
// tick at the cut; on paper in the sheet's own type.
void tst_CutDiagram::marksAlongEachBar() {
  const CutPlan plan = Plan({"3 x 6000 =  2400 + 1500 + 1500 + 75.5 ; residue 512.5",
                             "1 x 3000 =  1000 + 1000 ; residue 994"},
                            3);
  for (const int dpi : {96, 1200}) {
    const int width = 800 * dpi / 96;
    const Drawn d = Paint(plan, width, 0, dpi, dpi == 96 ? 9 : 8).front();
    CheckNoTextsOverlap(d);
    const std::vector<QRectF> bars = d.bars();
    QCOMPARE(bars.size(), size_t(2));
    const qreal scale = bars[0].width() / 6000;
    const std::vector<std::pair<QString, double>> expected[2] = {
        {{"2400", 2400}, {"3903", 3903}, {"5406", 5406}, {"5484.5", 5484.5}},
        {{"1000", 1000}, {"2003", 2003}}};
    for (size_t row = 0; row < 2; ++row) {
      const auto marks = MarksBelow(d, bars[row], row ? 1e9 : bars[1].top());
      QCOMPARE(marks.size(), expected[row].size());
      for (size_t k = 0; k < marks.size(); ++k) {
        QCOMPARE(marks[k]->text, expected[row][k].first);
        QCOMPARE(marks[k]->points, dpi == 96 ? 9.0 : 8.0);
        const qreal x = bars[row].left() + expected[row][k].second * scale;
        QVERIFY2(marks[k]->rect.left() <= x + 1 && x - 1 <= marks[k]->rect.right(),
                 qPrintable(marks[k]->text));
        // A tick comes down from the bar at the cut.
        QVERIFY2(std::any_of(d.lines.begin(), d.lines.end(),
                             [&](const QLineF& l) {
                               return std::abs(l.x1() - x) < 1 && l.dx() == 0 &&
                                      std::abs(std::min(l.y1(), l.y2()) - bars[row].bottom()) < 1;
                             }),
                 qPrintable(marks[k]->text));
      }
    }
    for (const auto& t : d.texts) QVERIFY(!t.text.startsWith(QStringLiteral("Marks:")));
  }
}

// Marks too close together for two lines of numbers: all of them are written out.
void tst_CutDiagram::marksWrittenOutWhereTheyCrowd() {
  const CutPlan plan = Plan({"1 x 12000 = " + Repeat("50", 100) + " ; residue 6703"}, 3);
  const Drawn d = Paint(plan, 600).front();
  CheckNoTextsOverlap(d);
  QString list;
  for (const auto& t : d.texts)
    if (t.text.startsWith(QStringLiteral("Marks:")) || !list.isEmpty()) list += t.text + QLatin1Char(' ');
  QVERIFY(list.startsWith(QStringLiteral("Marks: 50, 103, 156, ")));
  QVERIFY2(list.contains(QStringLiteral(", 5244, 5297 ")), qPrintable(list));  // 100 x 50 + 99 x 3
  for (const auto& t : d.texts) QVERIFY2(t.rect.right() <= 600.5, qPrintable(t.text));
}

QTEST_MAIN(tst_CutDiagram)
#include "tst_cutdiagram.moc"
