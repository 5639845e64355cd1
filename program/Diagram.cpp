#include "Diagram.h"

#include "Output.h"
#include "cutdiagram.h"
#include "numtext.h"
#include "reportprinter.h"
#include "twips.h"
#include "winfont.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestor {
namespace {

// Room around the drawing on the screen, in pixels.
constexpr int kMargin = 12;
// The size of the diagram's type: on the screen, and on paper (readable on A4 at 100 %).
constexpr qreal kScreenPoints = 9;
constexpr qreal kPrintPoints = 8;

std::string Local(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

double ValueOf(const std::string& text) { return NumericValue(text).value_or(0); }

}  // namespace

CutPlan PlanOfResultWindow(const Output& output) {
  CutPlan plan;
  std::vector<std::string> lines;
  for (const QString& entry : output.listEntries()) lines.push_back(Local(entry));
  ParsePatternLines(lines, plan, output.runTables());
  plan.cutWidth = output.cutWidth();
  // A plan from the stock on hand: its first patterns come from the rack, the others are
  // bought; leftovers of at least MIN OFFCUT are offcuts to keep.
  if (output.rackPatterns() >= 0) {
    for (size_t i = 0; i < plan.patterns.size(); ++i) {
      CutPattern& p = plan.patterns[i];
      p.source = static_cast<int>(i) < output.rackPatterns() ? CutPattern::Source::Rack
                                                             : CutPattern::Source::Bought;
      p.offcut = output.rackMinOffcut() > 0 && p.residue >= double(output.rackMinOffcut());
    }
  }
  // The bar lengths the window shows: the slots of the last run, which are not empty.
  for (int i = 0; i < 4; ++i) {
    const QString count = output.totalBarsText(i);
    if (count.isEmpty()) continue;
    QString length = output.label1Text(i);
    if (length.startsWith(QStringLiteral("of "))) length.remove(0, 3);
    plan.bars.push_back({Local(count), Local(length)});
  }
  plan.totalLengthText = Local(output.totalLengthText());
  plan.totalWasteText = Local(output.wastageText());
  plan.totalLength = ValueOf(plan.totalLengthText);
  plan.totalWaste = ValueOf(plan.totalWasteText);
  return plan;
}

QFont DiagramPrintFont() {
  QFont font = ReportPrinterFont();
  font.setPointSizeF(kPrintPoints);
  return font;
}

class Diagram::Canvas : public QWidget {
 public:
  explicit Canvas(Diagram& owner) : QWidget(nullptr), owner_(owner) {
    setObjectName(QStringLiteral("Canvas"));
    setAccessibleName(QStringLiteral("DIAGRAM"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!owner_.layout_) return;
    painter.translate(kMargin, kMargin);
    owner_.layout_->paintPage(painter, 0, QRectF(event->rect()).translated(-kMargin, -kMargin));
  }

 private:
  Diagram& owner_;
};

Diagram::Diagram(const Output& output, QWidget* parent) : QWidget(parent), output_(output) {
  setWindowFlag(Qt::Window);
  setObjectName(QStringLiteral("Diagram"));
  setWindowTitle(QStringLiteral("DIAGRAM"));
  setFont(SansFont(kScreenPoints));
  setGeometry(TwipsRect(this, 1230, 1530, 9600, 6600));
  // Narrower than 2.5 inches a sheet has no room for a bar beside its count and length.
  setMinimumWidth(Twips(this, 3600));

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("Scroll"));
  scroll_->setWidgetResizable(false);
  // The drawing follows the width, so only the height scrolls; the bar stays put, so
  // that a growing drawing does not narrow the view and draw itself anew.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  canvas_ = new Canvas(*this);
  scroll_->setWidget(canvas_);
  scroll_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
}

Diagram::~Diagram() = default;

void Diagram::refresh() {
  plan_ = PlanOfResultWindow(output_);
  relayout();
}

void Diagram::relayout() {
  const int width = std::max(scroll_->viewport()->width(), 4 * kMargin);
  layout_ = std::make_unique<CutDiagram>(plan_, font(), canvas_, width - 2 * kMargin);
  // At least as tall as the view, so that a short drawing stands on white.
  canvas_->resize(width, std::max(scroll_->viewport()->height(),
                                  static_cast<int>(std::ceil(layout_->height())) + 2 * kMargin));
  canvas_->update();
}

void Diagram::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

bool Diagram::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && layout_ &&
      (canvas_->width() != scroll_->viewport()->width() ||
       canvas_->height() < scroll_->viewport()->height()))
    relayout();
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestor
