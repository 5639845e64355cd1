// CUT through the real window and the real helper program, with stand-in optimiser
// libraries beside it (standin_calc.cpp): a run that ends at once looks as a call in the
// window's thread did; a longer one goes on beside the window, which repaints, shows the
// search time and the waste of the best plan so far, and disables what the run uses;
// STOP ends it with the last complete plan; a run that fails leaves the windows as they
// were; END during a run ends the child.
#include "ChFile.h"
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "helperdir.h"
#include "resultreader.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <signal.h>

#include <cerrno>
#include <memory>

using kestor::Finput;
using kestor::Output;
using kestor::testing::AddParts;
using kestor::testing::FakePlatform;
using kestor::testing::FileBytes;
using kestor::testing::HelperDir;
using kestor::testing::PressCut;
using kestor::testing::ScratchDir;
using kestor::testing::SetBars;

namespace {

// Everything of the main window that the run disables while it goes on beside it.
const char* const kRunCommands[] = {"Length",    "Qty",     "List", "Add",   "Change",
                                    "Delete",    "DeleteAll", "Restore", "Read", "Fadd",
                                    "Write",     "LBar0",   "LBar1", "LBar2", "LBar3",
                                    "WCut",      "LeastStock"};

// Counts the events of one type that reach the watched objects.
class EventCounter : public QObject {
 public:
  explicit EventCounter(QEvent::Type type) : type_(type) {}
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }

 private:
  QEvent::Type type_;
};

// The plan number of the stand-in's plan in the first result line ("... ; plan 7").
int PlanNumber(const QStringList& entries) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("; plan (\\d+)$")).match(entries.value(0));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The file in which the stand-in notes the process id of each run (in the scratch
// working directory).
const char kPidFile[] = "standin.pid";

// The process id of the stand-in's last run, 0 while there is none.
long StandinPid() {
  QFile file(QString::fromLatin1(kPidFile));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return file.readAll().trimmed().split('\n').last().toLong();
}

bool ProcessGone(long pid) { return kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

}  // namespace

class tst_CutProcess : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void quickRunLooksAsBefore();
  void longRunGoesOnBesideTheWindow();
  void stopShowsTheLastCompletePlan();
  void stopBeforeAnyPlan();
  void failedRun_data();
  void failedRun();
  void planThatCannotBeWritten_data();
  void planThatCannotBeWritten();
  void endDuringARun_data();
  void endDuringARun();

 private:
  void mode(const char* mode, int ms = 0);
  void startLongRun();
  void completeQuickRun();
  QWidget* main(const char* name) const { return finput_->findChild<QWidget*>(name); }
  QPushButton* button(const char* name) const { return finput_->findChild<QPushButton*>(name); }
  QLabel* label(const char* name) const { return finput_->findChild<QLabel*>(name); }
  QCheckBox* cl() const { return finput_->printt()->findChild<QCheckBox*>("CL"); }
  QWidget* printGo() const { return finput_->printt()->findChild<QWidget*>("PrintGo"); }
  QStringList shown() const;
  void verifyCommandsEnabled(bool enabled);
  void verifyNoTemporaryFile();

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<HelperDir> helper_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

void tst_CutProcess::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  helper_ = std::make_unique<HelperDir>(QStringLiteral(KESTOR_CALC_PATH));
  QVERIFY(helper_->isValid());
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC)));
  platform_ = std::make_unique<FakePlatform>();
  platform_->helperPath = helper_->helperPath();
  finput_ = std::make_unique<Finput>(*platform_);
  qputenv("KESTOR_STANDIN_PIDS",
          QFile::encodeName(dir_->filePath(QString::fromLatin1(kPidFile))));
  mode("quick");
  AddParts(*finput_, {"2500", "2", "1500", "3"});
  SetBars(*finput_, {"6000", "4000", "", ""}, "3");
}

void tst_CutProcess::cleanup() {
  finput_.reset();
  platform_.reset();
  helper_.reset();
  dir_.reset();
  qunsetenv("KESTOR_STANDIN");
  qunsetenv("KESTOR_STANDIN_MS");
  qunsetenv("KESTOR_STANDIN_PIDS");
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// The stand-in's behaviour for the next runs (the helper inherits the environment).
void tst_CutProcess::mode(const char* mode, int ms) {
  qputenv("KESTOR_STANDIN", mode);
  qputenv("KESTOR_STANDIN_MS", QByteArray::number(ms));
}

QStringList tst_CutProcess::shown() const {
  Output* out = finput_->output();
  QStringList all = out->listEntries();
  for (int i = 0; i < 4; ++i) all << out->totalBarsText(i) << out->label1Text(i);
  all << out->totalLengthText() << out->wastageText();
  return all;
}

void tst_CutProcess::verifyCommandsEnabled(bool enabled) {
  for (const char* name : kRunCommands) QVERIFY2(main(name)->isEnabled() == enabled, name);
  QCOMPARE(printGo()->isEnabled(), enabled);
  QCOMPARE(finput_->printt()->findChild<QWidget*>("Preview")->isEnabled(), enabled);
  QCOMPARE(finput_->chooser()->isEnabled(), enabled);
  // What the run does not use stays at hand.
  for (const char* name : {"Cut", "End", "Readme"}) QVERIFY2(main(name)->isEnabled(), name);
}

void tst_CutProcess::verifyNoTemporaryFile() {
  QCOMPARE(QDir().entryList({"tmp.out.*"}, QDir::Files), QStringList{});
}

// CUT with a stand-in that runs on: the call returns after the first moment with the run
// going on beside the window.
void tst_CutProcess::startLongRun() {
  PressCut(*finput_);
  QVERIFY(finput_->runGoesOn());
  QCOMPARE(platform_->texts(), QStringList{});
}

void tst_CutProcess::completeQuickRun() {
  mode("quick");
  PressCut(*finput_);
  QTRY_VERIFY_WITH_TIMEOUT(!finput_->runGoesOn(), 20000);
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(PlanNumber(finput_->output()->listEntries()), 1);
}

// A run that ends at once: nothing of a run beside the window shows, nothing is
// disabled; the plan comes up as it always did.
void tst_CutProcess::quickRunLooksAsBefore() {
  EventCounter shows(QEvent::Show), enables(QEvent::EnabledChange);
  for (const char* name : {"Stop", "RunTime", "RunWaste"}) main(name)->installEventFilter(&shows);
  for (const char* name : kRunCommands) main(name)->installEventFilter(&enables);
  printGo()->installEventFilter(&enables);
  // However loaded the machine, the quick stand-in ends within the first wait.
  platform_->firstWaitMs = 20000;

  PressCut(*finput_);

  QVERIFY(!finput_->runGoesOn());
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(shows.count, 0);
  QCOMPARE(enables.count, 0);
  Output* out = finput_->output();
  QVERIFY(out->isVisible());
  QCOMPARE(out->listEntries(), (QStringList{"1 x 4000 =  4000 ; residue 0 ; plan 1",
                                            "2 x 6000 =  6000 ; residue 0 ; plan 1"}));
  QCOMPARE(out->wastageText(), QString(" 975"));
  QCOMPARE(button("Cut")->text(), QString("CUT"));
  QCOMPARE(button("Cut")->font().pointSizeF(), 10.0);
  QVERIFY(cl()->isEnabled());
  QCOMPARE(finput_->state().BarCount, 2);
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(out));
}

// A plan every 100 ms for 2 s: the window goes on painting, shows the search time and
// each new best plan's waste, keeps what the run uses out of reach, and shows the last
// plan as the result when the run ends.
void tst_CutProcess::longRunGoesOnBesideTheWindow() {
  mode("slow");
  finput_->chooser();  // an open chooser could load a part list into the run
  EventCounter paints(QEvent::Paint);
  label("RunTime")->installEventFilter(&paints);
  startLongRun();

  QCOMPARE(button("Cut")->text(), QString("WAIT!"));
  QCOMPARE(button("Cut")->font().pointSizeF(), 18.0);
  QVERIFY(button("Stop")->isVisible());
  QVERIFY(label("RunTime")->isVisible());
  QVERIFY(label("RunTime")->text().startsWith("SEARCH  TIME  "));
  verifyCommandsEnabled(false);

  // The waste of each new best plan, read from the result file as the run goes on.
  const QRegularExpression waste(QStringLiteral("^BEST  WASTE  (\\d+)$"));
  QTRY_VERIFY(waste.match(label("RunWaste")->text()).hasMatch() &&
              label("RunWaste")->isVisible());
  const int first = waste.match(label("RunWaste")->text()).captured(1).toInt();
  QTRY_VERIFY(waste.match(label("RunWaste")->text()).captured(1).toInt() < first);
  // The search time is painted anew as it goes on.
  QTRY_VERIFY(paints.count >= 4);
  QVERIFY(finput_->runGoesOn());

  // CUT while the run goes on starts nothing.
  QTest::mouseClick(button("Cut"), Qt::LeftButton);
  QCOMPARE(platform_->requests.size(), size_t{1});

  QTRY_VERIFY_WITH_TIMEOUT(!finput_->runGoesOn(), 20000);
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(PlanNumber(finput_->output()->listEntries()), 20);
  QCOMPARE(finput_->output()->wastageText(), QString(" 500"));
  QVERIFY(finput_->output()->isVisible());
  QVERIFY(cl()->isEnabled());
  QCOMPARE(button("Cut")->text(), QString("CUT"));
  QCOMPARE(button("Cut")->font().pointSizeF(), 10.0);
  for (const char* name : {"Stop", "RunTime", "RunWaste"}) QVERIFY2(!main(name)->isVisible(), name);
  verifyCommandsEnabled(true);
}

// STOP ends the child; the plan in the result file, the last complete one, is shown as
// the result of a completed run, and the main window says after how long it stopped.
void tst_CutProcess::stopShowsTheLastCompletePlan() {
  mode("slow");
  startLongRun();
  QTRY_VERIFY(label("RunWaste")->isVisible());
  const long pid = StandinPid();
  QVERIFY(pid > 0);

  QTest::mouseClick(button("Stop"), Qt::LeftButton);

  QVERIFY(!finput_->runGoesOn());
  QVERIFY(ProcessGone(pid));
  QCOMPARE(platform_->texts(), QStringList{});
  const kestor::ResultFile file = kestor::ReadResultFile("tmp.out", 2);
  QVERIFY(file.ok());
  Output* out = finput_->output();
  QVERIFY(out->isVisible());
  const int plan = PlanNumber(out->listEntries());
  QVERIFY(plan >= 1 && plan < 20);
  QCOMPARE(out->listEntries(),
           (QStringList{QString::fromStdString(file.lines[0]), QString::fromStdString(file.lines[1])}));
  QCOMPARE(out->wastageText(), " " + QString::number(1000 - 25 * plan));
  QVERIFY(out->planMade().stopped);  // the report says so
  QVERIFY(cl()->isEnabled());
  QCOMPARE(button("Cut")->text(), QString("CUT"));
  QVERIFY(label("RunTime")->isVisible());
  QVERIFY2(QRegularExpression(QStringLiteral("^SEARCH STOPPED AFTER \\d+\\.\\d s$"))
               .match(label("RunTime")->text())
               .hasMatch(),
           qPrintable(label("RunTime")->text()));
  QVERIFY(!button("Stop")->isVisible());
  verifyCommandsEnabled(true);
  verifyNoTemporaryFile();

  // The next CUT takes the word back.
  completeQuickRun();
  QVERIFY(!label("RunTime")->isVisible());
  QVERIFY(!out->planMade().stopped);
}

// STOP before the search has written any plan: as a run that found none, with the
// windows and the result file as they were.
void tst_CutProcess::stopBeforeAnyPlan() {
  completeQuickRun();
  const QStringList before = shown();
  const QByteArray fileBefore = FileBytes("tmp.out");
  mode("nothing", 10000);
  startLongRun();
  QTest::mouseClick(button("Stop"), Qt::LeftButton);
  QVERIFY(!finput_->runGoesOn());
  QCOMPARE(platform_->texts(),
           QStringList{"THE SEARCH WAS STOPPED BEFORE IT FOUND A CUTTING PLAN"});
  QCOMPARE(shown(), before);
  // The result file of the plan shown is kept.
  QCOMPARE(FileBytes("tmp.out"), fileBefore);
  verifyNoTemporaryFile();
  QVERIFY(!label("RunTime")->isVisible());
  verifyCommandsEnabled(true);
}

void tst_CutProcess::failedRun_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<int>("ms");          // when the stand-in fails
  QTest::addColumn<QString>("message");  // the message, or how it begins
  const QString crashed = QStringLiteral("THE OPTIMISER STOPPED UNEXPECTEDLY");
  const QString noLibrary = QStringLiteral("UNABLE TO LOAD THE OPTIMISER LIBRARY kestor_2\n\n");
  QTest::newRow("crash at once") << "crash" << 0 << crashed;
  QTest::newRow("crash while the run goes on") << "crash" << 700 << crashed;
  QTest::newRow("exit code") << "exit" << 0 << crashed;
  QTest::newRow("exit code while the run goes on") << "exit" << 700 << crashed;
  QTest::newRow("no plan found") << "nothing" << 0
                                 << "NO CUTTING PLAN COULD BE MADE FOR THESE LENGTHS";
  QTest::newRow("no plan found after a while")
      << "nothing" << 700 << "NO CUTTING PLAN COULD BE MADE FOR THESE LENGTHS";
  QTest::newRow("library missing") << "nolibrary" << 0 << noLibrary;
  QTest::newRow("library without _calc") << "nocalc" << 0 << noLibrary;
  QTest::newRow("helper missing") << "nohelper" << 0 << "UNABLE TO START THE OPTIMISER\n\n";
}

// A run that fails: its message, the windows and the result file as before the run, and
// a later CUT works.
void tst_CutProcess::failedRun() {
  QFETCH(QString, failure);
  QFETCH(int, ms);
  QFETCH(QString, message);

  completeQuickRun();
  const QStringList before = shown();
  const QByteArray fileBefore = FileBytes("tmp.out");
  const QFont buttonFont = button("Cut")->font();
  AddParts(*finput_, {"1000", "1"});  // Cut-to-Length off until the next completed run
  QVERIFY(!cl()->isEnabled());

  if (failure == "nolibrary") helper_->removeLibrary();
  else if (failure == "nocalc") QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_NOCALC)));
  else if (failure == "nohelper") platform_->helperPath = helper_->path() + "/no_such_helper";
  else mode(failure.toLatin1().constData(), ms);

  PressCut(*finput_);
  QTRY_VERIFY_WITH_TIMEOUT(!finput_->runGoesOn(), 20000);

  QCOMPARE(platform_->texts().size(), 1);
  QVERIFY2(platform_->texts().front().startsWith(message), qPrintable(platform_->texts().front()));
  QCOMPARE(shown(), before);
  QCOMPARE(FileBytes("tmp.out"), fileBefore);
  QVERIFY(!cl()->isEnabled());
  QCOMPARE(button("Cut")->text(), QString("CUT"));
  QCOMPARE(button("Cut")->font(), buttonFont);
  QCOMPARE(finput_->state().BarCount, 2);
  for (const char* name : {"Stop", "RunTime", "RunWaste"}) QVERIFY2(!main(name)->isVisible(), name);
  verifyCommandsEnabled(true);
  verifyNoTemporaryFile();

  // The program goes on, and the next CUT works.
  platform_->clearShown();
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC)));
  platform_->helperPath = helper_->helperPath();
  completeQuickRun();
  QVERIFY(cl()->isEnabled());
}

void tst_CutProcess::planThatCannotBeWritten_data() {
  QTest::addColumn<int>("sizeLimit");  // 512-byte blocks a file may have
  QTest::newRow("only earlier plans fit") << 1;
  QTest::newRow("no room at all") << 0;
}

// A disk that fills up during the search (a file size limit stands in for it): the plans
// that could not be written are not passed over in silence. An earlier plan of the run
// that was written is shown, marked as not the best found; without one, the windows and
// the result file stay as they were.
void tst_CutProcess::planThatCannotBeWritten() {
  QFETCH(int, sizeLimit);
  completeQuickRun();
  const QStringList before = shown();
  const QByteArray fileBefore = FileBytes("tmp.out");
  mode("growing");
  platform_->helperPath = helper_->sizeLimitedHelper(sizeLimit);
  QVERIFY(!platform_->helperPath.isEmpty());
  platform_->clearShown();

  PressCut(*finput_);
  QTRY_VERIFY_WITH_TIMEOUT(!finput_->runGoesOn(), 20000);

  verifyNoTemporaryFile();
  if (sizeLimit == 0) {
    QCOMPARE(platform_->texts(), QStringList{"UNABLE TO WRITE THE RESULT FILE"});
    QCOMPARE(shown(), before);
    QCOMPARE(FileBytes("tmp.out"), fileBefore);
    QVERIFY(!label("RunTime")->isVisible());
    return;
  }
  QCOMPARE(platform_->texts(),
           QStringList{"UNABLE TO WRITE THE RESULT FILE\n\nTHE PLAN SHOWN IS NOT THE BEST FOUND"});
  const int plan = PlanNumber(finput_->output()->listEntries());
  QVERIFY(plan > 1 && plan < 8);
  QCOMPARE(finput_->output()->wastageText(), " " + QString::number(1000 - 25 * plan));
  QVERIFY(cl()->isEnabled());
  QCOMPARE(button("Cut")->text(), QString("CUT"));
  QVERIFY(label("RunTime")->isVisible());
  QCOMPARE(label("RunTime")->text(), QString("NOT THE BEST PLAN FOUND"));
  QVERIFY(finput_->output()->planMade().notBest);  // and the report says so

  // The mark goes with the next CUT.
  platform_->helperPath = helper_->helperPath();
  platform_->clearShown();
  completeQuickRun();
  QVERIFY(!label("RunTime")->isVisible());
}

void tst_CutProcess::endDuringARun_data() {
  QTest::addColumn<bool>("byFrame");
  QTest::addColumn<bool>("confirmed");
  QTest::newRow("END, OK") << false << true;
  QTest::newRow("END, Cancel") << false << false;
  QTest::newRow("window frame, OK") << true << true;
}

// END during a run asks as always; OK ends the child first, Cancel lets the run go on.
void tst_CutProcess::endDuringARun() {
  QFETCH(bool, byFrame);
  QFETCH(bool, confirmed);
  mode("slow");
  startLongRun();
  QTRY_VERIFY(StandinPid() > 0);
  const long pid = StandinPid();
  QSignalSpy ended(finput_.get(), &Finput::ended);

  platform_->answer(confirmed ? kestor::Platform::Answer::Ok : kestor::Platform::Answer::Cancel);
  if (byFrame) finput_->close();
  else QTest::mouseClick(button("End"), Qt::LeftButton);

  QCOMPARE(platform_->texts(), QStringList{"EXIT  THE  APPLICATION"});
  if (confirmed) {
    QCOMPARE(ended.count(), 1);
    QVERIFY(!finput_->runGoesOn());
    QVERIFY(ProcessGone(pid));
    QVERIFY(!finput_->isVisible());
    verifyNoTemporaryFile();
  } else {
    QCOMPARE(ended.count(), 0);
    QVERIFY(finput_->runGoesOn());
    QVERIFY(button("Stop")->isVisible());
    QTest::mouseClick(button("Stop"), Qt::LeftButton);
    QVERIFY(!finput_->runGoesOn());
  }
}

QTEST_MAIN(tst_CutProcess)
#include "tst_cut_process.moc"
