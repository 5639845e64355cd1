// CUT: collects the bar lengths and the cut width, runs the optimiser once and shows its
// plan in the result window. Also the result window itself, created on first use.
//
// The optimiser runs in a child process (calcrun.h), so a search that takes minutes
// never freezes the program. A run that ends within a moment looks as a call in the
// window's own thread would: "WAIT!" on CUT, no input taken, then the plan. A longer run
// goes on beside the window: the commands that change or read what it uses are
// disabled, the main window shows the search time and the waste of the best plan found
// so far, and STOP ends the search with that plan as its result. The result file of the
// last plan shown stays until a run has written a new one.
#include "Finput.h"

#include "ChFile.h"
#include "Output.h"
#include "Printt.h"
#include "Stock.h"
#include "bars.h"
#include "calcrequest.h"
#include "calcrun.h"
#include "elapsed.h"
#include "messages.h"
#include "numtext.h"
#include "platform.h"
#include "resultreader.h"
#include "twips.h"
#include "winfont.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace kestor {
namespace {

// Captions of the controls shown while a run goes on beside the window, and after STOP.
const char kStopCaption[] = "STOP";
const char kSearchTime[] = "SEARCH  TIME  ";         // + the time the search has taken
const char kBestWaste[] = "BEST  WASTE ";            // + the waste in the display form
const char kSearchStopped[] = "SEARCH STOPPED AFTER ";  // + the time the search took
// After a run that could not write its best plan, with an earlier plan shown.
const char kNotTheBestMark[] = "NOT THE BEST PLAN FOUND";

// A run that ends within this time is waited for without handling any event.
constexpr int kQuickRunMs = 300;

// Swallows every input event while it is installed on the application.
class InputEater : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->isInputEvent(); }
};

// Input that reached the program while it waited for the optimiser without handling
// events is dropped, not taken afterwards: a click on CUT while "WAIT!" stood would
// otherwise start a second run, and a double-click on CUT is one run.
void DropPendingInput() {
  InputEater eater;
  QCoreApplication::instance()->installEventFilter(&eater);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&eater);
}

QString Qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Output* Finput::output() {
  if (!output_) {
    output_ = new Output(state_);
    adoptWindow(output_);
    connect(output_, &Output::windowCreated, this, &Finput::adoptWindow);
    connect(output_, &Output::takeFromStock, this, &Finput::takeFromStock);
  }
  return output_;
}

void Finput::buildRunControls() {
  // In the free space below the file commands, beside READ ME and END. The search time
  // stands on one line, wide enough for its longest text ("SEARCH STOPPED AFTER 999 min
  // 59 s"), so that no part of the time breaks off onto a line of its own; the best
  // waste beside it may take two lines.
  runTime_ = new QLabel(this);
  runTime_->setObjectName(QStringLiteral("RunTime"));
  runTime_->setWordWrap(false);
  PlaceTwips(runTime_, 360, 4620, 3180, 480);
  runTime_->hide();
  runWaste_ = new QLabel(this);
  runWaste_->setObjectName(QStringLiteral("RunWaste"));
  runWaste_->setWordWrap(true);
  PlaceTwips(runWaste_, 3600, 4620, 2040, 480);
  runWaste_->hide();
  stop_ = new QPushButton(QString::fromLatin1(kStopCaption), this);
  stop_->setObjectName(QStringLiteral("Stop"));
  stop_->setAccessibleName(QString::fromLatin1(kStopCaption));
  stop_->setAutoDefault(false);
  stop_->setFont(SansFont(9.75, true));
  PlaceTwips(stop_, 3480, 5160, 1215, 495);
  stop_->hide();
  connect(stop_, &QPushButton::clicked, this, &Finput::onStop);
}

void Finput::onCut() {
  // While a run goes on, CUT shows "WAIT!" and starts nothing.
  if (run_) return;
  runTime_->hide();  // what the last stopped run said goes with the next CUT

  std::string barTexts[4];
  for (int i = 0; i < 4; ++i) barTexts[i] = lbar_[i]->text().toStdString();
  const std::string cutText = wcut_->text().toStdString();

  const bool fromRack = fromStock();
  // A MIN OFFCUT typed but not yet taken is taken now, or the run does not start.
  if (fromRack && stock_ && !stock_->commitMinOffcut()) return;
  const CutCheck check =
      fromRack ? checkRackCut(barTexts, cutText)
               : CheckCutInput({barTexts[0], barTexts[1], barTexts[2], barTexts[3]},
                               state_.PartLen[1], cutText);
  // A run stopped by a check leaves BarCount as the last completed run set it, so the
  // report still describes the plan the result window shows.
  if (!check.ok) {
    platform_.message(this, QString::fromStdString(check.message), Platform::Buttons::Ok);
    if (check.focus == CutCheck::Focus::Bar) lbar_[check.barField]->setFocus();
    else if (check.focus == CutCheck::Focus::CutWidth) wcut_->setFocus();
    return;
  }

  CalcRequest request;
  request.optimiser = optimiserName_.toStdString();
  request.barLen = check.BarLen;
  request.lastBar = static_cast<int16_t>(check.BarCount - 1);
  request.cutWidth = check.cutWidth;
  request.n = static_cast<int16_t>(state_.NextSlot - 1);
  std::copy(std::begin(state_.PartLen), std::end(state_.PartLen), request.partLen.begin());
  std::copy(std::begin(state_.PartQty), std::end(state_.PartQty), request.partQty.begin());
  runCutWidthText_ = wcut_->text();
  if (fromRack) fillRackRequest(request, check);

  cutFontBefore_ = cut_->font();
  cutTextBefore_ = cut_->text();
  cut_->setFont(SansFont(18, true));
  cut_->setText(QStringLiteral("WAIT!"));
  // Paint the caption now: the wait below handles no events. Only events that are not
  // the user's are handled here, so no command starts before the run.
  cut_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (ending_) return;  // the window was closed for good meanwhile

  // The optimiser is loaded by the first CUT that gets this far, afresh by each run.
  run_ = std::make_unique<CalcRun>(platform_, request, QString::fromLatin1(kResultFileName));
  connect(run_.get(), &CalcRun::progress, this, &Finput::onRunProgress);
  run_->start(kQuickRunMs);
  DropPendingInput();
  if (!run_) return;  // the program was ended meanwhile, and the run with it
  if (run_->goesOn()) startLongRun();
  else finishRun();
}

void Finput::startLongRun() {
  setRunCommandsEnabled(false);
  runWaste_->hide();
  runTime_->show();
  stop_->show();
  run_->reportProgress();
  // Queued, so that the run is never destroyed inside its own signal; connected only
  // now, so that an end seen while input was dropped is not taken twice.
  connect(run_.get(), &CalcRun::ended, this, &Finput::onRunEnded, Qt::QueuedConnection);
}

void Finput::onRunProgress(qint64 elapsedMs, bool havePlan, double bestWaste) {
  runTime_->setText(QString::fromLatin1(kSearchTime) + Qs(ElapsedText(elapsedMs)));
  if (!havePlan) return;
  runWaste_->setText(QString::fromLatin1(kBestWaste) + Qs(DisplayForm(bestWaste)));
  runWaste_->show();
}

void Finput::onRunEnded() {
  if (run_ && !run_->goesOn()) finishRun();
}

void Finput::onStop() {
  if (!run_) return;
  run_->stop();
  finishRun();
}

void Finput::abandonRun() {
  if (!run_) return;
  run_->abandon();
  run_.reset();
}

void Finput::setRunCommandsEnabled(bool enabled) {
  QWidget* const commands[] = {length_,   qty_,      list_,     add_,     change_, delete_,
                               deleteAll_, restore_, read_,     fadd_,    write_,  lbar_[0],
                               lbar_[1],  lbar_[2], lbar_[3], wcut_,   leastStock_, fromStock_};
  for (QWidget* w : commands) w->setEnabled(enabled);
  if (chooser_) chooser_->setEnabled(enabled);
  printt_->setReportEnabled(enabled);
}

void Finput::finishRun() {
  const std::unique_ptr<CalcRun> run = std::move(run_);
  if (!run) return;
  const CalcRun::Outcome& outcome = run->outcome();
  stop_->hide();
  runWaste_->hide();
  runTime_->hide();
  setRunCommandsEnabled(true);

  // A run that cannot complete changes nothing: BarCount, the button, the result window
  // and the report window stay as the last completed run left them.
  auto fail = [&](const QString& text) {
    cut_->setFont(cutFontBefore_);
    cut_->setText(cutTextBefore_);
    platform_.message(this, text, Platform::Buttons::Ok);
  };
  auto withDetail = [&](const char* text, const QString& name) {
    QString out = QString::fromLatin1(text) + name;
    if (!outcome.detail.isEmpty()) out += QStringLiteral("\n\n") + outcome.detail;
    return out;
  };
  using End = CalcRun::Outcome::End;
  switch (outcome.end) {
    case End::Unprepared:
      fail(QString::fromLatin1(kUnableToOpen));
      return;
    case End::NotStarted:
      fail(withDetail(kNoHelper, QString()));
      return;
    case End::LoadFailed:
      fail(withDetail(kNoOptimiser, optimiserName_));
      return;
    case End::Running:
    case End::Failed:
      fail(QString::fromLatin1(kOptimiserFailed));
      return;
    case End::Completed:
    case End::Stopped:
      break;
  }
  const bool stopped = outcome.end == End::Stopped;
  // A run that wrote no plan of its own leaves the result file of the plan shown.
  if (!outcome.planTaken) {
    if (outcome.writeFailed) fail(QString::fromLatin1(kUnableToWrite));
    else fail(QString::fromLatin1(stopped ? kStoppedBeforePlan : kNoPlan));
    return;
  }

  // The optimiser put the number of part lengths into slot 0 of its quantity table.
  const CalcRequest& request = run->request();
  state_.PartQty[0] = request.n;
  const int16_t barCountBefore = state_.BarCount;
  state_.BarCount = static_cast<int16_t>(request.lastBar + 1);
  Output* const out = output();
  if (request.entry == CalcEntry::Rack) {
    if (!loadRackRun(*out)) {
      state_.BarCount = barCountBefore;
      cut_->setFont(cutFontBefore_);
      cut_->setText(cutTextBefore_);
      return;
    }
  } else if (!out->LoadResult()) {
    state_.BarCount = barCountBefore;
    fail(out->errorText());
    return;
  } else {
    rackPlan_.reset();
  }
  out->completeRun(request.cutWidth, runCutWidthText_, request.barLen,
                   {request.optimiser == kOptimiserNames[1] && request.entry == CalcEntry::Calc,
                    stopped, request.entry == CalcEntry::Rack, outcome.writeFailed});
  if (request.entry == CalcEntry::Rack)
    out->addRunStock({request.rack.stockLen.begin(),
                      request.rack.stockLen.begin() + std::clamp<int>(request.rack.stocks, 0,
                                                                      kMaxRackStocks)});
  printt()->show();
  printt()->setCutToLengthEnabled(true);
  out->show();
  cut_->setFont(SansFont(10));
  cut_->setText(QStringLiteral("CUT"));
  // The mark stays until the next CUT; a plan that is not the best found says so first.
  if (outcome.writeFailed) {
    runTime_->setText(QString::fromLatin1(kNotTheBestMark));
    runTime_->show();
  } else if (stopped) {
    runTime_->setText(QString::fromLatin1(kSearchStopped) + Qs(ElapsedText(outcome.elapsedMs)));
    runTime_->show();
  }
  out->raise();
  out->activateWindow();
  if (outcome.writeFailed) {
    platform_.message(this,
                      QString::fromLatin1(kUnableToWrite) + QStringLiteral("\n\n") +
                          QString::fromLatin1(kNotTheBestPlan),
                      Platform::Buttons::Ok);
  }
}

}  // namespace kestor
