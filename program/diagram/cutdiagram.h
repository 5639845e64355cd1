// The cutting diagram: a cutting plan drawn as a workshop's cutting sheet on any
// QPainter (the diagram window, a printer, a PDF). No widgets: it needs a font and the
// device it measures the font on.
//
// Every pattern is a row: at the left the count ("3 x") and the bar length, then the bar
// to one scale for the whole plan (the longest bar fills the width), with each piece a box
// in its part length's colour and labelled with its length, the cut width as a gap
// between boxes where it is wide enough to see, the residue hatched and labelled, and
// below the bar one tick box per bar to cut. A label that does not fit its box is set
// smaller, and if that does not fit either it goes above the bar, on the lowest line
// where it overlaps no other label or leader; equal pieces side by side that all go
// above share one label ("12 x 50") over a bracket, and where the labels would stack
// into more than a few lines, each run of narrow pieces shares one ("66 x 50, 66 x 30").
// A piece too narrow for its outlines is drawn in its colour alone. Before the rows
// stand the title with the cut width (on two lines where one is too narrow), the legend
// (each length's colour and pieces) and what pieces of lengths that print alike stand
// for; after them the totals. Rows are never split between pages.
#pragma once

#include "cutlist.h"
#include "cutplan.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPaintDevice;
class QPainter;

namespace kestor {

// The fill colour of the part length with index kind in CutPlan::lengths: light colours
// of spread hues at three levels of lightness, so that black labels stay legible and
// neighbours differ also in grey print.
QColor DiagramColour(int kind);

class CutDiagram {
 public:
  // Lays the plan out for a drawing width in the device's pixels, with font (taken at its
  // point size on that device). pageHeight 0 gives one page as tall as the drawing.
  CutDiagram(const CutPlan& plan, const QFont& font, const QPaintDevice* device, qreal width,
             qreal pageHeight = 0);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  // The height of the whole drawing on one page.
  qreal height() const { return height_; }

  // Paints page number page (from 0) with its top left at the painter's origin. With a
  // valid clip only the parts that meet it are painted.
  void paintPage(QPainter& painter, int page, const QRectF& clip = QRectF()) const;

 private:
  struct Box {
    QRectF rect;
    int kind;  // -1 for the residue
  };
  struct Inside {
    QRectF rect;
    QString text;
    bool small;
    bool residue;
  };
  struct Above {
    QRectF rect;       // the label
    QString text;
    qreal from, to;    // the pieces it stands for
    int tier;          // 0 is the line next to the bar
    bool group;
    int first, last;   // the pieces it stands for, by their places; -1 for the residue
  };
  struct MarkLabel {
    QRectF rect;
    QString text;
    qreal x;   // the cut it names
    int line;  // 0 is the line next to the bar
  };
  struct Row {
    qreal height = 0;
    QString count, bar;
    QRectF barRect;
    std::vector<Box> boxes;
    std::vector<Inside> inside;
    std::vector<Above> above;
    qreal leaderBottom = 0;  // where leaders and brackets meet the bar
    int ticks = 0;           // tick boxes
    int perTick = 1;         // bars each tick box stands for
    int ticksPerLine = 1;
    qreal tickTop = 0, tickLeft = 0;
    QString tickNote;
    std::vector<qreal> markTicks;  // where the cuts are
    std::vector<MarkLabel> marks;
    QString markList;  // every mark, where some find no room under the bar
    QRectF markListRect;
  };
  struct Line {
    QString text;
    bool bold;
  };
  struct LegendLine {
    std::vector<int> kinds;
  };
  enum class Kind { Title, Text, Legend, Row };
  struct Block {
    Kind kind;
    int index;
    qreal height;
  };
  struct Page {
    int first, last;  // blocks first to last - 1
  };

  void layoutRow(const CutPattern& p, const PatternCuts& cuts, Row& row) const;
  qreal layoutMarks(const PatternCuts& cuts, Row& row) const;
  void placeAbove(std::vector<Above>& labels) const;
  void paintRow(QPainter& painter, const Row& row) const;
  void paintLegend(QPainter& painter, const LegendLine& line) const;
  void addBlock(Kind kind, int index, qreal height);
  void addText(const QString& text, bool bold, const QPaintDevice* device);

  std::vector<CutLength> lengths_;
  QFont font_, bold_, small_, title_, legendFont_;
  float cutWidth_ = 0;
  qreal lh_ = 0;       // line height of the font
  qreal width_ = 0;
  qreal barLeft_ = 0;  // left edge of every bar
  qreal scale_ = 0;    // pixels per unit of length
  qreal legendColumn_ = 0;
  std::vector<QString> titleLines_;
  std::vector<Line> lines_;
  std::vector<LegendLine> legend_;
  std::vector<Row> rows_;
  std::vector<Block> blocks_;
  std::vector<Page> pages_;
  qreal height_ = 0;
};

// Paints every page of the diagram on the device the painter is open on, at the size of
// its pages: the first page where the painter stands, newPage() before each further
// one. False when newPage() fails.
bool PaintDiagramPages(QPainter& painter, const CutPlan& plan, const QFont& font,
                       const std::function<bool()>& newPage);

}  // namespace kestor
