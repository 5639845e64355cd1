/*
 * Shows the plan of a finished optimiser run: the pattern lines, bar counts for up to four
 * lengths, the totals and, for a plan from the rack, a panel of what to take, buy and keep. Finput
 * first fills the controls through LoadResult or LoadRackResult, then calls completeRun to record
 * the cut width, parts and bars of that run, and after a rack run addRunStock as well. The diagram
 * window is made on demand and is handed this object to draw from. Applying a plan to the rack is
 * left to Finput, which gets the button's click as a signal.
 */
#include "Output.h"

#include "Diagram.h"
#include "messages.h"
#include "modulestate.h"
#include "numtext.h"
#include "rackresult.h"
#include "resultreader.h"
#include "twips.h"
#include "winfont.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace kestor {
namespace {


// Takes the bytes in the system's 8-bit encoding, which need not be UTF-8 as fromStdString
// assumes.
QString FromFile(const std::string& text) { return QString::fromLocal8Bit(text); }

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int left,
                  int top, int width, int height) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  PlaceTwips(label, left, top, width, height);
  return label;
}

QLineEdit* MakeLockedBox(QWidget* parent, const QString& name, int left, int top, int width,
                         int height) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  // Locked: the text can be selected and copied, not changed.
  box->setReadOnly(true);
  PlaceTwips(box, left, top, width, height);
  return box;
}

// Shows a text in a label of fixed size, in the label's own font when it fits and in a
// smaller size of it otherwise: a bar length with more digits than the layout was drawn
// for would be cut off at the label's edge and read as a different number.
void SetFittedText(QLabel* label, const QFont& font, const QString& text) {
  constexpr qreal kSmallest = 6;
  const qreal room = label->contentsRect().width();
  QFont fitted = font;
  // Starts from the font passed in, not the label's present one, so a short text after a long one
  // returns to full size. From 9.75 points it takes at most 15 steps of 0.25 down to 6, where it
  // stops whether or not the text fits.
  while (fitted.pointSizeF() > kSmallest &&
         QFontMetricsF(fitted).horizontalAdvance(text) > room)
    fitted.setPointSizeF(std::max(kSmallest, fitted.pointSizeF() - 0.25));
  label->setFont(fitted);
  label->setText(text);
}

}  // namespace

// LoadResult reads BarCount and completeRun the part table from the state when they are called, so
// the caller must have set both by then.
Output::Output(const ModuleState& state, QWidget* parent) : QWidget(parent), state_(state) {
  // A window of its own even when it has a parent that owns it.
  setWindowFlag(Qt::Window);
  setObjectName(QStringLiteral("Output"));
  setWindowTitle(QStringLiteral("OUTPUT"));
  setFont(WindowFont());
  // The given height is 5475; the window is grown below its controls for the button
  // "DIAGRAM", so that none of them moves.
  setGeometry(TwipsRect(this, 930, 1230, 7065, 6015));

  const QFont countFont = SansFont(9.75, true);
  labelFont_ = SansFont(9.75);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("List"));
  PlaceTwips(list_, 360, 360, 6375, 3600);

  MakeLabel(this, QStringLiteral("LabelBars"), QStringLiteral("TOTAL  BARS OF GIVEN LENGTHS:"),
            360, 4080, 2895, 255);

  // Slot i of the bar lengths in ascending order: a 2 by 2 grid filled column by column,
  // each count box with its label to its right.
  static constexpr int kLeft[4] = {120, 120, 2160, 2160};
  static constexpr int kTop[4] = {4440, 4920, 4440, 4920};
  // A box is 735 wide and its label starts at 840, which leaves a gap of 105. The left labels end
  // at 120 + 840 + 1095 = 2055, just short of the right column at 2160, so there is no room to
  // widen them for a long length.
  for (int i = 0; i < 4; ++i) {
    totalBars_[i] = MakeLockedBox(this, QStringLiteral("TotalBars%1").arg(i), kLeft[i],
                                  kTop[i], 735, 360);
    totalBars_[i]->setFont(countFont);
    label1_[i] = MakeLabel(this, QStringLiteral("Label1%1").arg(i), QString(), kLeft[i] + 840,
                           kTop[i], 1095, 255);
    label1_[i]->setFont(labelFont_);
  }

  auto* labelLength = MakeLabel(this, QStringLiteral("LabelLength"),
                                QStringLiteral("TOTAL  BAR  LENGTH"), 4440, 4080, 735, 615);
  labelLength->setWordWrap(true);
  totalLength_ = MakeLockedBox(this, QStringLiteral("TotalLength"), 5280, 4200, 1455, 375);
  auto* labelWastage = MakeLabel(this, QStringLiteral("LabelWastage"),
                                 QStringLiteral("TOTAL  WASTAGE"), 4440, 4920, 855, 495);
  labelWastage->setWordWrap(true);
  wastage_ = MakeLockedBox(this, QStringLiteral("Wastage"), 5520, 4920, 1215, 375);

  // Tab order: the list, the first count, the two totals, then the other counts.
  QWidget::setTabOrder(list_, totalBars_[0]);
  QWidget::setTabOrder(totalBars_[0], totalLength_);
  QWidget::setTabOrder(totalLength_, wastage_);
  QWidget::setTabOrder(wastage_, totalBars_[1]);
  QWidget::setTabOrder(totalBars_[1], totalBars_[2]);
  QWidget::setTabOrder(totalBars_[2], totalBars_[3]);

  showDiagram_ = new QPushButton(QStringLiteral("DIAGRAM"), this);
  showDiagram_->setObjectName(QStringLiteral("ShowDiagram"));
  PlaceTwips(showDiagram_, 5520, 5520, 1215, 375);
  QWidget::setTabOrder(totalBars_[3], showDiagram_);
  connect(showDiagram_, &QPushButton::clicked, this, &Output::showDiagram);
  buildCopyAction();

  // The panel of a plan from the rack, below everything else; shown only with such a plan.
  rackPlan_ = new QListWidget(this);
  rackPlan_->setObjectName(QStringLiteral("RackPlan"));
  rackPlan_->setAccessibleName(QStringLiteral("STOCK PLAN"));
  PlaceTwips(rackPlan_, 360, 6015, 4575, 2040);
  take_ = new QPushButton(QStringLiteral("TAKE FROM STOCK"), this);
  take_->setObjectName(QStringLiteral("TakeFromStock"));
  take_->setAccessibleName(take_->text());
  take_->setAutoDefault(false);
  PlaceTwips(take_, 5040, 6015, 1695, 495);
  QWidget::setTabOrder(showDiagram_, rackPlan_);
  QWidget::setTabOrder(rackPlan_, take_);
  // Signal to signal: the window changes nothing itself. Finput asks the user, updates the rack
  // and then calls setTakeEnabled(false).
  connect(take_, &QPushButton::clicked, this, &Output::takeFromStock);
  // Uses both rackPlan_ and take_, so it can run only once they exist.
  hideRackPlan();
}

// Returns the window to its form without a rack plan. The -1 in rackPatterns_ means no such plan,
// as distinct from 0, a rack plan that has no pattern cut from the rack. The height is reset, the
// width left as it is.
void Output::hideRackPlan() {
  rackPatterns_ = -1;
  rackPlan_->hide();
  take_->hide();
  rackPlan_->clear();
  resize(width(), TwipsRect(this, 0, 0, 7065, 6015).height());
}

// Tests isHidden, not isVisible, so a loaded panel counts as shown even before the window itself
// has been opened.
bool Output::rackPlanShown() const { return !rackPlan_->isHidden(); }

QStringList Output::rackPlanLines() const {
  QStringList out;
  for (int i = 0; i < rackPlan_->count(); ++i) out << rackPlan_->item(i)->text();
  return out;
}

// Switched off once a plan has been taken; LoadRackResult switches it on again for the next plan.
void Output::setTakeEnabled(bool enabled) { take_->setEnabled(enabled); }

// Cannot fail: the caller has already parsed the file, and does not call this when parsing fails.
void Output::LoadRackResult(const RackResult& result, float minOffcut) {
  error_.clear();
  rackMinOffcut_ = minOffcut;
  rackPatterns_ = 0;
  // A wrapped pattern goes on in lines that start with blanks.
  for (const std::string& line : result.rackLines)
    if (!line.empty() && line[0] != ' ') ++rackPatterns_;
  // Rack lines go in before the lines of bought bars, so the first rackPatterns_ patterns of the
  // list are those cut from the rack.
  list_->clear();
  for (const std::string& line : result.rackLines) list_->addItem(FromFile(line));
  for (const std::string& line : result.buyLines) list_->addItem(FromFile(line));
  // The boxes hold bought lengths only. With stock of 2500 from the rack and 6000 and 3000 to buy,
  // slot 0 shows 6000, slot 1 shows 3000, and slots 2 and 3 are cleared of the last plan. A fifth
  // length to buy gets no box but is still listed in the panel if used.
  int slot = 0;
  for (const RackResult::Stock& s : result.stock) {
    if (s.rack || slot >= 4) continue;
    totalBars_[slot]->setText(FromFile(DisplayForm(static_cast<double>(s.used))));
    SetFittedText(label1_[slot], labelFont_,
                  QStringLiteral("of ") + QString::number(double(s.length), 'f', 2));
    ++slot;
  }
  for (; slot < 4; ++slot) {
    totalBars_[slot]->clear();
    SetFittedText(label1_[slot], labelFont_, QString());
  }
  totalLength_->setText(FromFile(DisplayForm(result.bought)));
  wastage_->setText(FromFile(DisplayForm(result.waste)));

  auto num = [](double v) { return FromFile(ShortForm(v)); };
  QStringList lines;
  lines << QStringLiteral("TAKEN FROM STOCK:");
  bool any = false;
  for (const RackResult::Stock& s : result.stock) {
    if (!s.rack || s.used == 0) continue;
    lines << QStringLiteral("  %1 x %2  (of %3 on hand)")
                 .arg(num(double(s.used)), num(double(s.length)), num(double(s.onHand)));
    any = true;
  }
  if (!any) lines << QStringLiteral("  none");
  lines << QStringLiteral("TO BUY:");
  // Reset, or a plan that takes rack bars and buys nothing would lack its "none" here.
  any = false;
  for (const RackResult::Stock& s : result.stock) {
    if (s.rack || s.used == 0) continue;
    lines << QStringLiteral("  %1 x %2").arg(num(double(s.used)), num(double(s.length)));
    any = true;
  }
  if (!any) lines << QStringLiteral("  none");
  lines << QStringLiteral("LENGTH BOUGHT: %1").arg(num(result.bought));
  lines << QStringLiteral("OFFCUTS TO KEEP:");
  for (const RackResult::Pieces& p : result.offcuts)
    lines << QStringLiteral("  %1 x %2").arg(num(double(p.count)), num(double(p.length)));
  if (result.offcuts.empty()) lines << QStringLiteral("  none");
  lines << QStringLiteral("WASTE: %1").arg(num(result.waste));
  if (result.complete()) {
    lines << QStringLiteral("EVERY PART IS CUT");
  } else {
    lines << QStringLiteral("NOT CUT (THE STOCK IS TOO SMALL):");
    for (const RackResult::Pieces& p : result.notCut)
      lines << QStringLiteral("  %1 x %2").arg(num(double(p.count)), num(double(p.length)));
  }
  rackPlan_->clear();
  rackPlan_->addItems(lines);
  // The panel ends at 6015 + 2040 = 8055, so a height of 8175 leaves 120 below it, the same margin
  // the DIAGRAM button has in the shorter window.
  resize(width(), TwipsRect(this, 0, 0, 7065, 8175).height());
  rackPlan_->show();
  take_->show();
  take_->setEnabled(true);
}

// Appends to the bars that completeRun has set, so it must be called after it; the other way
// round, completeRun would discard these lengths.
void Output::addRunStock(const std::vector<float>& lengths) {
  for (const float length : lengths)
    if (length > 0) run_.bars.push_back(length);
  if (diagram_ && diagram_->isVisible()) diagram_->refresh();
}

void Output::completeRun(float cutWidth, const QString& cutWidthText,
                         const std::array<float, 5>& barLen, PlanMade made) {
  cutWidth_ = cutWidth;
  cutWidthText_ = cutWidthText;
  planMade_ = made;
  run_ = {};
  // Parts stand in slots 1 to NextSlot - 1, so NextSlot 4 copies slots 1, 2 and 3. The clamp keeps
  // the loop within slots 1 to 100, and an empty list copies none.
  const int last = std::clamp<int>(state_.NextSlot, 1, 101);
  for (int i = 1; i < last; ++i) run_.parts.push_back({state_.PartLen[i], state_.PartQty[i]});
  for (const float bar : barLen)
    if (bar > 0) run_.bars.push_back(bar);
  if (diagram_ && diagram_->isVisible()) diagram_->refresh();
}

// Null until showDiagram has created the window.
Diagram* Output::diagram() const { return diagram_.data(); }

void Output::showDiagram() {
  if (!diagram_) {
    diagram_ = new Diagram(*this, this);
    // Lets Finput adopt the new window as it adopts this one.
    emit windowCreated(diagram_);
  }
  // Showing draws the plan the window holds now.
  const bool wasShown = diagram_->isVisible();
  diagram_->show();
  // Showing a window that is already visible does nothing, so it has to be redrawn explicitly.
  if (wasShown) diagram_->refresh();
  diagram_->raise();
  diagram_->activateWindow();
}

// On failure returns false with the reason in error_; Finput then shows that text and puts the
// earlier BarCount back.
bool Output::LoadResult() {
  // The whole file is read before anything is shown, so a file that cannot be read
  // leaves the last result in place.
  const ResultFile result = ReadResultFile(kResultFileName, state_.BarCount);
  if (!result.ok()) {
    error_ = QString::fromLatin1(result.error == ResultFile::Error::CannotOpen ? kUnableToOpen
                                                                                : kFileDamaged);
    return false;
  }
  error_.clear();
  // Done only after a successful read, so a failed one also leaves the panel of an earlier rack
  // plan standing.
  hideRackPlan();

  list_->clear();
  for (const std::string& line : result.lines) list_->addItem(FromFile(line));
  // Slots beyond the bars in the file are emptied, or counts of an earlier plan with more lengths
  // would remain.
  for (int i = 0; i < 4; ++i) {
    if (i < static_cast<int>(result.bars.size())) {
      const ResultFile::Bar& bar = result.bars[static_cast<size_t>(i)];
      totalBars_[i]->setText(FromFile(DisplayForm(static_cast<double>(bar.count))));
      SetFittedText(label1_[i], labelFont_, QStringLiteral("of ") + FromFile(bar.length));
    } else {
      totalBars_[i]->clear();
      SetFittedText(label1_[i], labelFont_, QString());
    }
  }
  totalLength_->setText(FromFile(DisplayForm(result.totalLength)));
  wastage_->setText(FromFile(DisplayForm(result.totalWaste)));
  return true;
}

QStringList Output::listEntries() const {
  QStringList entries;
  for (int i = 0; i < list_->count(); ++i) entries << list_->item(i)->text();
  return entries;
}

// An index outside 0 to 3 gives an empty text, the same as an unused slot.
QString Output::totalBarsText(int i) const {
  return i >= 0 && i < 4 ? totalBars_[i]->text() : QString();
}

QString Output::label1Text(int i) const {
  return i >= 0 && i < 4 ? label1_[i]->text() : QString();
}

QString Output::totalLengthText() const { return totalLength_->text(); }

QString Output::wastageText() const { return wastage_->text(); }

}  // namespace kestor
