// The result window "OUTPUT": the cutting plan of the last calculation, as the pattern
// lines of the result file, the bars used of each bar length and the two totals. It
// keeps the last result between runs (closing it only hides it), since the calculation
// report is written from its controls.
#pragma once

#include "cutplan.h"
#include "report.h"

#include <array>

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestor {

class Diagram;
struct RackResult;
struct ModuleState;

class Output : public QWidget {
  Q_OBJECT

 public:
  // state supplies BarCount, the number of bar lines to read.
  explicit Output(const ModuleState& state, QWidget* parent = nullptr);

  // Fills the window from the result file in the working directory. True when the file
  // was read completely; otherwise the window is left as it was and errorText() holds the
  // message for the user ("UNABLE TO OPEN FILE" or "FILE DAMAGED"). Shows no message
  // itself: the caller does.
  bool LoadResult();
  QString errorText() const { return error_; }

  // What the calculation report reads back.
  QStringList listEntries() const;
  QString totalBarsText(int i) const;
  QString label1Text(int i) const;
  QString totalLengthText() const;
  QString wastageText() const;

  // The calculation run calls this after every LoadResult that succeeded: the window keeps
  // the cut width the run used with its plan, as a value and as the text of the cut-width
  // field it was read from, the bar table (barLen, unused slots 0) and part table it
  // cut (the part list cannot change during a run), and how the plan was made; an open
  // diagram window draws the plan anew.
  void completeRun(float cutWidth, const QString& cutWidthText,
                   const std::array<float, 5>& barLen = {}, PlanMade made = {});
  // A plan from the rack cuts its lengths as well: they tell its bars as the bar table
  // does. Called after completeRun; an open diagram window draws the plan anew.
  void addRunStock(const std::vector<float>& lengths);
  float cutWidth() const { return cutWidth_; }
  // The cut-width text of the run whose plan the window shows; the report prints it, so
  // that an edit of the field after the run does not pass for the width the plan used.
  QString cutWidthText() const { return cutWidthText_; }
  const RunTables& runTables() const { return run_; }
  PlanMade planMade() const { return planMade_; }

  // The button "DIAGRAM" below the given controls (the window is grown for it) shows the
  // diagram window, created on first use as a window of this one.
  void showDiagram();
  Diagram* diagram() const;

  // Puts the plan onto the clipboard as a table (Ctrl+C; Output_copy.cpp).
  void copyPlan();

  // A plan from the rack (FROM STOCK): the list gets the pattern lines cut from the rack,
  // then those cut from bought lengths; the bar counts and their labels the lengths to
  // buy (up to four), TOTAL BAR LENGTH the length bought and TOTAL WASTAGE the waste
  // (leftovers below MIN OFFCUT). Below the given controls (the window grows for it
  // while such a plan is shown) the panel "RackPlan" lists what is taken from the rack
  // per length, what to buy, the offcuts to keep, the waste and any pieces not cut, with
  // the button TAKE FROM STOCK. A plan of the default kind hides the panel again.
  void LoadRackResult(const RackResult& result, float minOffcut);
  // For the diagram of such a plan: how many of its patterns come from the rack (the
  // first ones; -1 for other plans) and the MIN OFFCUT it was made with.
  int rackPatterns() const { return rackPatterns_; }
  float rackMinOffcut() const { return rackMinOffcut_; }
  void hideRackPlan();
  bool rackPlanShown() const;
  // The lines of the panel, for the report.
  QStringList rackPlanLines() const;
  // Enables TAKE FROM STOCK (off once the plan has been taken).
  void setTakeEnabled(bool enabled);

 signals:
  // TAKE FROM STOCK was pressed.
  void takeFromStock();
  // A window of this one was created; the main window closes such windows at END.
  void windowCreated(QWidget* window);

 private:
  void buildCopyAction();

  const ModuleState& state_;
  QListWidget* list_ = nullptr;
  QLineEdit* totalBars_[4] = {};
  QLabel* label1_[4] = {};
  QLineEdit* totalLength_ = nullptr;
  QLineEdit* wastage_ = nullptr;
  QFont labelFont_;  // the bar labels' font in the layout's size
  QString error_;
  float cutWidth_ = 0;
  QString cutWidthText_;
  RunTables run_;
  PlanMade planMade_;
  QPushButton* showDiagram_ = nullptr;
  QListWidget* rackPlan_ = nullptr;
  int rackPatterns_ = -1;
  float rackMinOffcut_ = 0;
  QPushButton* take_ = nullptr;
  QPointer<Diagram> diagram_;
};

}  // namespace kestor
