// CUT through the main window's button, with a recording stand-in for the optimiser run
// (called in this process): the bar table and the other arguments handed over, the checks
// with their messages and focus, the caption while the optimiser runs, what a run that
// cannot complete leaves behind, and input that arrives while the run is waited for.
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using kestor::Finput;
using kestor::Output;
using kestor::testing::AddPart;
using kestor::testing::FakePlatform;
using kestor::testing::PressCut;
using kestor::testing::ScratchDir;
using kestor::testing::SetBars;

namespace {

// What the stand-in saw at its last call, and what it writes.
struct Recorder {
  enum class Writes { Plan, Nothing, Damaged };

  int calls = 0;
  QByteArray fileName;
  float barLen[5] = {};
  int lastBar = -99;
  float cutWidth = -99;
  int n = -99;
  float partLen[102] = {};
  int16_t partQty[102] = {};
  bool resultExisted = false;
  QByteArray resultBefore;  // what "tmp.out" held during the call
  QString caption;
  QFont font;

  Writes writes = Writes::Plan;
  // Writes its plan, but leaves a directory where "tmp.out" belongs.
  bool resultIsDirectory = false;
  QPushButton* cut = nullptr;      // the button whose caption is recorded
  // Input for the button posted during the call, as a user's click would arrive.
  std::function<void(QPushButton*)> inputDuringCall;
};

Recorder rec;

// A plan of one pattern per bar length, so every bar line has a count of its own.
int16_t RecordingCalc(const char* file, const float* bars, int16_t lastBar, float cutWidth,
                      int16_t n, const float* partLen, int16_t* partQty) {
  ++rec.calls;
  rec.fileName = file;
  for (int i = 0; i < 5; ++i) rec.barLen[i] = bars[i];
  rec.lastBar = lastBar;
  rec.cutWidth = cutWidth;
  rec.n = n;
  std::copy(partLen, partLen + 102, rec.partLen);
  std::copy(partQty, partQty + 102, rec.partQty);
  rec.resultExisted = QFile::exists(QString::fromLocal8Bit(file));
  QFile before(QStringLiteral("tmp.out"));
  rec.resultBefore = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
  if (rec.cut) {
    rec.caption = rec.cut->text();
    rec.font = rec.cut->font();
    if (rec.inputDuringCall) rec.inputDuringCall(rec.cut);
  }
  partQty[0] = n;
  if (rec.resultIsDirectory) {
    QFile::remove(QStringLiteral("tmp.out"));
    QDir().mkdir(QStringLiteral("tmp.out"));
  }
  if (rec.writes == Recorder::Writes::Nothing) return 0;
  FILE* out = std::fopen(file, "wb");
  if (!out) return 0;
  if (rec.writes == Recorder::Writes::Damaged) {
    std::fputs("1 x 600 =  590 ; residue 10\r\nTOTAL:\r\n", out);
  } else {
    double total = 0;
    for (int b = 0; b <= lastBar; ++b) {
      std::fprintf(out, "%d x %g =  %g ; residue 0\r\n", b + 1, double(bars[b]),
                   double(bars[b]));
      total += (b + 1) * double(bars[b]);
    }
    std::fputs("BARS:\r\n", out);
    for (int b = 0; b <= lastBar; ++b) std::fprintf(out, "%d  %6.2f\r\n", b + 1, double(bars[b]));
    std::fprintf(out, "TOTAL:\r\n%6.2f %6.2f\r\n", total, 0.0);
  }
  std::fclose(out);
  return 0;
}

}  // namespace

class tst_Cut : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void barLengths_data();
  void barLengths();
  void completedRun();
  void runThatCannotComplete_data();
  void runThatCannotComplete();
  void libraryLoadedAtFirstCall();
  void leastStockRunsItsLibrary();
  void inputDuringTheCallIsDropped_data();
  void inputDuringTheCallIsDropped();

 private:
  QLineEdit* field(const QString& name) const { return finput_->findChild<QLineEdit*>(name); }
  QPushButton* cutButton() const { return finput_->findChild<QPushButton*>("Cut"); }
  QCheckBox* cl() const { return finput_->printt()->findChild<QCheckBox*>("CL"); }
  QStringList shown() const;

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

void tst_Cut::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  platform_ = std::make_unique<FakePlatform>();
  platform_->calcFunction = &RecordingCalc;
  finput_ = std::make_unique<Finput>(*platform_);
  rec = Recorder{};
  rec.cut = cutButton();
}

void tst_Cut::cleanup() {
  finput_.reset();
  platform_.reset();
  dir_.reset();
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Everything the result window shows.
QStringList tst_Cut::shown() const {
  Output* out = finput_->findChild<Output*>();
  if (!out) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((out = qobject_cast<Output*>(w))) break;
  }
  if (!out) return {};
  QStringList all = out->listEntries();
  for (int i = 0; i < 4; ++i) all << out->totalBarsText(i) << out->label1Text(i);
  all << out->totalLengthText() << out->wastageText();
  return all;
}

void tst_Cut::barLengths_data() {
  QTest::addColumn<QStringList>("bars");
  QTest::addColumn<QString>("part");  // longest part; empty for an empty part list
  QTest::addColumn<QString>("cutWidth");
  QTest::addColumn<QList<float>>("barLen");
  QTest::addColumn<int>("barCount");     // lengths taken; BarCount after a completed run
  QTest::addColumn<QString>("message");  // empty: the optimiser is called
  QTest::addColumn<QString>("focus");    // the control with the focus afterwards (a click
                                         // on CUT gives the button the focus)

  using L = QList<float>;
  const QString none;
  QTest::newRow("empty and 0 skipped") << QStringList{"6000", "", "0", "3000"} << "2500"
      << "0" << L{3000, 6000, 0, 0, 0} << 2 << none << "Cut";
  QTest::newRow("four lengths sorted") << QStringList{"6000", "5000", "4000", "3000"}
      << "2500" << "3" << L{3000, 4000, 5000, 6000, 0} << 4 << none << "Cut";
  QTest::newRow("equal lengths both kept") << QStringList{"6000", "6000", "", ""} << "2500"
      << "0" << L{6000, 6000, 0, 0, 0} << 2 << none << "Cut";
  QTest::newRow("no bar length") << QStringList{"", "0", "", "0"} << "2500" << "0"
      << L{0, 0, 0, 0, 0} << 0 << "Define bar lengths!" << "LBar0";
  QTest::newRow("bar length not numeric") << QStringList{"6000", "5000", "abc", ""}
      << "2500" << "0" << L{5000, 6000, 0, 0, 0} << 2
      << "The bar length must be a decimal value." << "LBar2";
  QTest::newRow("part as long as bar") << QStringList{"6000", "", "", ""} << "6000" << "0"
      << L{6000, 0, 0, 0, 0} << 1 << none << "Cut";
  QTest::newRow("part longer than bar") << QStringList{"6000", "", "", ""} << "6000.5"
      << "0" << L{6000, 0, 0, 0, 0} << 1 << "PART LONGER THAN BAR" << "Cut";
  QTest::newRow("cut width empty") << QStringList{"6000", "", "", ""} << "2500" << ""
      << L{6000, 0, 0, 0, 0} << 1 << "The cut width must be a decimal value." << "WCut";
  QTest::newRow("negative cut width") << QStringList{"6000", "", "", ""} << "3000"
      << "-2000" << L{6000, 0, 0, 0, 0} << 1 << "The cut width must not be negative."
      << "WCut";
  QTest::newRow("empty part list") << QStringList{"3000", "", "", ""} << "" << "0"
      << L{3000, 0, 0, 0, 0} << 1 << none << "Cut";
  QTest::newRow("negative length breaks the order") << QStringList{"-100", "6000", "", ""}
      << "" << "0" << L{6000, -100, 0, 0, 0} << 2 << "PART LONGER THAN BAR" << "Cut";
}

void tst_Cut::barLengths() {
  QFETCH(QStringList, bars);
  QFETCH(QString, part);
  QFETCH(QString, cutWidth);
  QFETCH(QList<float>, barLen);
  QFETCH(int, barCount);
  QFETCH(QString, message);
  QFETCH(QString, focus);

  if (!part.isEmpty()) AddPart(*finput_, part, "1");
  SetBars(*finput_, bars, cutWidth);
  PressCut(*finput_);

  // A run stopped by a check leaves BarCount as it was (no run has completed here).
  QCOMPARE(finput_->state().BarCount, message.isEmpty() ? barCount : 0);
  QCOMPARE(finput_->focusWidget()->objectName(), focus);
  if (message.isEmpty()) {
    QCOMPARE(platform_->texts(), QStringList{});
    QCOMPARE(rec.calls, 1);
    for (int i = 0; i < 5; ++i) QCOMPARE(rec.barLen[i], barLen[i]);
    QCOMPARE(rec.lastBar, barCount - 1);
    QCOMPARE(rec.cutWidth, cutWidth.toFloat());
    QCOMPARE(rec.n, part.isEmpty() ? 0 : 1);
  } else {
    QCOMPARE(platform_->texts(), QStringList{message});
    QCOMPARE(platform_->shown().front().buttons, kestor::Platform::Buttons::Ok);
    QCOMPARE(rec.calls, 0);
    QCOMPARE(cutButton()->text(), QString("CUT"));
  }
}

void tst_Cut::completedRun() {
  AddPart(*finput_, "2500", "2");
  AddPart(*finput_, "1500", "3");
  AddPart(*finput_, "1000", "4");
  SetBars(*finput_, {"6000", "", "4000", ""}, "5");
  const QByteArray earlier =
      "9 x 1 =  1 ; residue 0\r\nBARS:\r\n9  1.00\r\n9  1.00\r\nTOTAL:\r\n1.00 1.00\r\n";
  QFile stale("tmp.out");
  QVERIFY(stale.open(QIODevice::WriteOnly));
  stale.write(earlier);
  stale.close();
  const QFont defaultFont = cutButton()->font();
  QVERIFY(!cl()->isEnabled());

  PressCut(*finput_);

  QCOMPARE(platform_->texts(), QStringList{});
  // The arguments: the file name, the bar table, the tables of the part list from slot 0.
  // The optimiser writes a file of the run's own, which is not there when it starts; the
  // earlier result file stays as it was until the run has written its plan.
  QCOMPARE(rec.fileName, QByteArray("tmp.out.new"));
  QVERIFY(!rec.resultExisted);
  QCOMPARE(rec.resultBefore, earlier);
  QCOMPARE(rec.lastBar, 1);
  QCOMPARE(rec.cutWidth, 5.0f);
  QCOMPARE(rec.n, 3);
  for (int i = 0; i < 102; ++i) {
    QCOMPARE(rec.partLen[i], finput_->state().PartLen[i]);
    if (i > 0) QCOMPARE(rec.partQty[i], finput_->state().PartQty[i]);
  }
  QCOMPARE(finput_->state().PartQty[0], 3);
  QCOMPARE(platform_->requests.back().optimiser, std::string("kestor_2"));
  // While the optimiser runs the button says so in large bold type.
  QCOMPARE(rec.caption, QString("WAIT!"));
  QCOMPARE(rec.font.pointSizeF(), 18.0);
  QVERIFY(rec.font.bold());
  QVERIFY(defaultFont.pointSizeF() != 18.0);

  // Afterwards: CUT in 10-point regular, the report window with Cut-to-Length enabled,
  // the result window filled, shown and in front.
  QCOMPARE(cutButton()->text(), QString("CUT"));
  QCOMPARE(cutButton()->font().pointSizeF(), 10.0);
  QVERIFY(!cutButton()->font().bold());
  QVERIFY(finput_->printt()->isVisible());
  QVERIFY(cl()->isEnabled());
  Output* out = finput_->output();
  QVERIFY(out->isVisible());
  QCOMPARE(out->listEntries(),
           (QStringList{"1 x 4000 =  4000 ; residue 0", "2 x 6000 =  6000 ; residue 0"}));
  QCOMPARE(out->totalBarsText(1), QString(" 2"));
  QCOMPARE(out->label1Text(1), QString("of 6000.00"));
  QVERIFY(out->label1Text(2).isEmpty());
  QCOMPARE(out->totalLengthText(), QString(" 16000"));
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(out));
  // A run that ends at once shows nothing of a run beside the window.
  for (const char* name : {"Stop", "RunTime", "RunWaste"})
    QVERIFY(!finput_->findChild<QWidget*>(name)->isVisible());

  // A second run uses the same window.
  PressCut(*finput_);
  QCOMPARE(rec.calls, 2);
  QCOMPARE(finput_->output(), out);
}

void tst_Cut::runThatCannotComplete_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("message");

  // Stopped by a check after taking four bar lengths, or none: the report must still
  // describe the two-bar plan on screen.
  QTest::newRow("part longer than bar") << "longer" << "PART LONGER THAN BAR";
  QTest::newRow("bad cut width") << "cutwidth" << "The cut width must be a decimal value.";
  QTest::newRow("bad first bar length")
      << "firstbar" << "The bar length must be a decimal value.";
  QTest::newRow("library missing")
      << "library" << "UNABLE TO LOAD THE OPTIMISER LIBRARY kestor_2\n\nlibrary not found";
  QTest::newRow("chosen library missing")
      << "otherlibrary" << "UNABLE TO LOAD THE OPTIMISER LIBRARY kestor_ls\n\nlibrary not found";
  QTest::newRow("no plan found")
      << "nothing" << "NO CUTTING PLAN COULD BE MADE FOR THESE LENGTHS";
  QTest::newRow("result file cannot be replaced")
      << "directory" << "UNABLE TO WRITE THE RESULT FILE";
  QTest::newRow("damaged result file") << "damaged" << "FILE DAMAGED";
}

// After a completed run, a run that stops or fails leaves the result window, the report
// window's Cut-to-Length box and the button as they were.
void tst_Cut::runThatCannotComplete() {
  QFETCH(QString, failure);
  QFETCH(QString, message);
  const bool check = failure == "longer" || failure == "cutwidth" || failure == "firstbar";

  AddPart(*finput_, "2500", "2");
  SetBars(*finput_, {"6000", "3000", "", ""}, "0");
  PressCut(*finput_);
  QCOMPARE(platform_->texts(), QStringList{});
  const QStringList before = shown();
  QVERIFY(!before.isEmpty());
  const QFont buttonFont = cutButton()->font();

  // Cut-to-Length in both states: enabled as the run left it, or disabled by an edit.
  for (bool edited : {false, true}) {
    if (edited) AddPart(*finput_, "2000", "1");
    const bool clEnabled = cl()->isEnabled();
    QCOMPARE(clEnabled, !edited);
    platform_->clearShown();
    if (failure == "longer") {
      SetBars(*finput_, {"6000", "5000", "4000", "3000"}, "0");
      AddPart(*finput_, "7000", "1");
    } else if (failure == "cutwidth") {
      SetBars(*finput_, {"6000", "5000", "4000", "3000"}, "x");
    } else if (failure == "firstbar") {
      SetBars(*finput_, {"abc", "5000", "", ""}, "0");
    } else if (failure == "library") {
      platform_->calcFunction = nullptr;
    } else if (failure == "otherlibrary") {
      platform_->calcFunction = nullptr;
      finput_->setOptimiserName("kestor_ls");
    } else if (failure == "nothing") {
      rec.writes = Recorder::Writes::Nothing;
    } else if (failure == "directory") {
      rec.resultIsDirectory = true;
    } else {
      rec.writes = Recorder::Writes::Damaged;
    }
    const bool clBefore = cl()->isEnabled();

    PressCut(*finput_);

    QCOMPARE(platform_->texts(), QStringList{message});
    QCOMPARE(shown(), before);
    QCOMPARE(cl()->isEnabled(), clBefore);
    QCOMPARE(cutButton()->text(), QString("CUT"));
    QCOMPARE(cutButton()->font(), buttonFont);
    QCOMPARE(finput_->state().BarCount, 2);
    if (failure == "directory") QVERIFY(QDir().rmdir("tmp.out"));
    if (failure == "longer") break;  // the added part changed the state; once is enough
  }
  if (check) QCOMPARE(rec.calls, 1);
}

void tst_Cut::libraryLoadedAtFirstCall() {
  SetBars(*finput_, {"", "", "", ""}, "0");
  PressCut(*finput_);
  QCOMPARE(platform_->texts(), QStringList{"Define bar lengths!"});
  QVERIFY(platform_->requests.empty());

  SetBars(*finput_, {"6000", "", "", ""}, "0");
  PressCut(*finput_);
  QCOMPARE(platform_->requests.size(), size_t{1});
  QCOMPARE(rec.calls, 1);
}

// LEAST STOCK decides which library a CUT runs; everything else of the run stays.
void tst_Cut::leastStockRunsItsLibrary() {
  AddPart(*finput_, "2500", "2");
  SetBars(*finput_, {"6000", "", "", ""}, "0");
  auto* box = finput_->findChild<QCheckBox*>(QStringLiteral("LeastStock"));
  QVERIFY(box);
  for (bool on : {true, false, true}) {
    box->setChecked(on);
    PressCut(*finput_);
    QCOMPARE(platform_->texts(), QStringList{});
    QCOMPARE(platform_->requests.back().optimiser, std::string(on ? "kestor_ls" : "kestor_2"));
    QCOMPARE(rec.fileName, QByteArray("tmp.out.new"));
  }
  QCOMPARE(rec.calls, 3);
}

void tst_Cut::inputDuringTheCallIsDropped_data() {
  QTest::addColumn<QString>("input");
  QTest::newRow("click") << "click";
  QTest::newRow("double-click") << "double";
  QTest::newRow("space key") << "key";
}

// Input on CUT that arrives while the run is waited for (the program does not answer
// then) is dropped when the run returns, not taken as a second CUT afterwards.
void tst_Cut::inputDuringTheCallIsDropped() {
  QFETCH(QString, input);
  rec.inputDuringCall = [input](QPushButton* cut) {
    const QPointF at = QRectF(cut->rect()).center();
    const QPointF global = cut->mapToGlobal(at);
    auto post = [&](QEvent::Type type) {
      QCoreApplication::postEvent(cut, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
    };
    auto release = [&] {
      QCoreApplication::postEvent(cut, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                       Qt::LeftButton, Qt::NoButton,
                                                       Qt::NoModifier));
    };
    if (input == "key") {
      QCoreApplication::postEvent(cut, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                     Qt::NoModifier, " "));
      QCoreApplication::postEvent(cut, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                     Qt::NoModifier, " "));
      return;
    }
    post(QEvent::MouseButtonPress);
    release();
    if (input == "double") {
      post(QEvent::MouseButtonDblClick);
      release();
    }
  };
  AddPart(*finput_, "2500", "2");
  SetBars(*finput_, {"6000", "", "", ""}, "0");
  cutButton()->setFocus();

  PressCut(*finput_);
  QCOMPARE(rec.calls, 1);
  QCOMPARE(cutButton()->text(), QString("CUT"));
  // The event loop runs again: nothing that arrived during the call is left to start a run.
  rec.inputDuringCall = nullptr;
  QTest::qWait(50);
  QCOMPARE(rec.calls, 1);
  QCOMPARE(platform_->texts(), QStringList{});

  // Input after the run is taken as usual.
  PressCut(*finput_);
  QCOMPARE(rec.calls, 2);
}

QTEST_MAIN(tst_Cut)
#include "tst_cut.moc"
