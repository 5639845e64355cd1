// CUT end to end through the helper program and the optimiser library: the result window
// must show what the library wrote to the result file, line for line and field for field.
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using kestor::Finput;
using kestor::Output;
using kestor::testing::AddParts;
using kestor::testing::FileBytes;
using kestor::testing::RealOptimiserRun;
using kestor::testing::RunCut;

namespace {

// The result file as the test reads it, independently of the program's reader.
struct FileResult {
  QStringList lines;
  // Kept as text, not numbers, so that the window is held to the file's own spelling, such as
  // 6000.00.
  QStringList counts, lengths;
  double totalLength = 0, totalWaste = 0;
};

// Every failure returns an empty or unfilled result instead of reporting it; the caller notices
// because counts then has fewer entries than barCount, which must be at least 1 for this to work.
FileResult ReadBack(int barCount) {
  FileResult r;
  QFile file("tmp.out");
  if (!file.open(QIODevice::ReadOnly)) return r;
  const QByteArray bytes = file.readAll();
  if (!bytes.endsWith("\r\n")) return r;
  const QStringList lines = QString::fromLatin1(bytes.chopped(2)).split("\r\n");
  const qsizetype bars = lines.indexOf("BARS:");
  // The bar lines follow BARS:, then one line that is passed over, then the totals. With BARS: at
  // index 5 and two bars, the bars are at 6 and 7 and the totals at 9, so at least 10 lines are
  // needed.
  if (bars < 0 || lines.size() < bars + barCount + 3) return r;
  r.lines = lines.mid(0, bars);
  for (int i = 0; i < barCount; ++i) {
    const QStringList fields = lines[bars + 1 + i].split("  ");
    r.counts << fields.value(0);
    r.lengths << fields.value(1).trimmed();
  }
  // Runs of blanks are collapsed first, since each extra blank would otherwise give an empty field
  // and shift the second total.
  const QStringList totals = lines[bars + 2 + barCount].simplified().split(' ');
  r.totalLength = totals.value(0).toDouble();
  r.totalWaste = totals.value(1).toDouble();
  return r;
}

}  // namespace

class tst_CutLibrary : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void resultWindowShowsTheFile_data();
  void resultWindowShowsTheFile();
  void fourBarLengthsThenOne();
  void noPlanForTheseLengths();

 private:
  void run(const QStringList& bars, const QString& cutWidth);
  void compareWithFile(int barCount);

  std::unique_ptr<RealOptimiserRun> run_;
};

void tst_CutLibrary::initTestCase() {
  // Qt Test skips all the test functions when this check fails, so a helper that was not built
  // shows up as one failure.
  QVERIFY(QFileInfo(QStringLiteral(KESTOR_CALC_PATH)).isExecutable());
}

// Qt Test calls this before each data row as well as each plain test, so no row sees the window or
// the messages of another.
void tst_CutLibrary::init() {
  run_ = std::make_unique<RealOptimiserRun>(QStringLiteral(KESTOR_CALC_PATH));
  QVERIFY(run_->dir.isValid());
}

void tst_CutLibrary::cleanup() {
  run_.reset();
}

void tst_CutLibrary::run(const QStringList& bars, const QString& cutWidth) {
  RunCut(run_->finput, bars, cutWidth);
  // For runs that must succeed: any message shown fails the test.
  QCOMPARE(run_->platform.texts(), QStringList{});
}

// Call it after a completed run; barCount is the number of bar lengths that run used, 1 to 4.
void tst_CutLibrary::compareWithFile(int barCount) {
  QCOMPARE(run_->finput.state().BarCount, barCount);
  const FileResult file = ReadBack(barCount);
  // Must come before the loop, which indexes counts and lengths up to barCount.
  QCOMPARE(file.counts.size(), barCount);
  Output* out = run_->finput.output();
  QVERIFY(out->isVisible());
  QCOMPARE(out->listEntries(), file.lines);
  for (int i = 0; i < 4; ++i) {
    if (i < barCount) {
      QCOMPARE(out->totalBarsText(i), " " + file.counts[i]);
      QCOMPARE(out->label1Text(i), "of " + file.lengths[i]);
    } else {
      // Slots past the last bar length must be blank, also when an earlier run had filled them.
      QCOMPARE(out->totalBarsText(i), QString());
      QCOMPARE(out->label1Text(i), QString());
    }
  }
  // Compared as numbers: a total of 6000.00 in the file is expected as 6000 after the blank.
  QCOMPARE(out->totalLengthText(), " " + QString::number(file.totalLength, 'g', 15));
  QCOMPARE(out->wastageText(), " " + QString::number(file.totalWaste, 'g', 15));
  QVERIFY(run_->finput.printt()->findChild<QCheckBox*>("CL")->isEnabled());
}

void tst_CutLibrary::resultWindowShowsTheFile_data() {
  QTest::addColumn<QStringList>("parts");  // length, quantity, length, quantity, ...
  QTest::addColumn<QStringList>("bars");
  QTest::addColumn<QString>("cutWidth");
  QTest::addColumn<int>("barCount");
  QTest::addColumn<bool>("wraps");

  QTest::newRow("two bars, three parts")
      << QStringList{"2500", "2", "1500", "3", "1000", "4"} << QStringList{"4000", "6000"}
      << "5" << 2 << false;
  QTest::newRow("one bar") << QStringList{"2500", "2", "1500", "3", "1000", "4"}
      << QStringList{"6000"} << "5" << 1 << false;
  // The empty and the zero field do not count as bar lengths, so four fields give a barCount of 2.
  QTest::newRow("skipped fields") << QStringList{"2500", "2", "1500", "3", "1000", "4"}
      << QStringList{"6000", "", "0", "3000"} << "0" << 2 << false;
  // 23 parts of 25 take 575 of the 600 bar, a pattern expected to run on to a continuation line.
  QTest::newRow("wrapped pattern") << QStringList{"25", "23"} << QStringList{"600"} << "0"
      << 1 << true;
  QTest::newRow("empty part list") << QStringList{} << QStringList{"600"} << "0" << 1
      << false;
}

void tst_CutLibrary::resultWindowShowsTheFile() {
  QFETCH(QStringList, parts);
  QFETCH(QStringList, bars);
  QFETCH(QString, cutWidth);
  QFETCH(int, barCount);
  QFETCH(bool, wraps);

  AddParts(run_->finput, parts);
  // A failed check inside a helper function returns only from that helper, so the test has to ask
  // before it goes on.
  if (QTest::currentTestFailed()) return;
  run(bars, cutWidth);
  compareWithFile(barCount);
  const QStringList entries = run_->finput.output()->listEntries();
  QCOMPARE(entries.isEmpty(), parts.isEmpty());
  bool continued = false;
  // A continuation line is recognised by twelve blanks and a plus sign at its start.
  for (const QString& e : entries) continued |= e.startsWith(QString(12, ' ') + "+");
  QCOMPARE(continued, wraps);
}

void tst_CutLibrary::fourBarLengthsThenOne() {
  AddParts(run_->finput, {"2900", "3", "1900", "5", "700", "7"});
  if (QTest::currentTestFailed()) return;
  run({"6000", "5000", "4000", "3000"}, "3");
  compareWithFile(4);
  // The lengths were entered longest first, yet 6000 is expected in the last slot.
  QCOMPARE(run_->finput.output()->label1Text(3), QString("of 6000.00"));

  // The same window and parts are used again: 5000 from the third field must move to slot 0, and
  // the other three slots must be emptied.
  run({"", "", "5000", ""}, "3");
  compareWithFile(1);
  QCOMPARE(run_->finput.output()->label1Text(0), QString("of 5000.00"));
}

// Lengths for which the search finds no plan at all, so it writes no result file: the
// message says so, and the result window and the result file keep the plan of the run
// before.
void tst_CutLibrary::noPlanForTheseLengths() {
  AddParts(run_->finput, {"2500", "2"});
  if (QTest::currentTestFailed()) return;
  run({"6000"}, "0");
  const QStringList before = run_->finput.output()->listEntries();
  QVERIFY(!before.isEmpty());
  const QByteArray file = FileBytes("tmp.out");
  QVERIFY(file.contains("BARS:"));

  // The answer has to be in place before confirmClearAll asks its question.
  run_->platform.answer(kestor::Platform::Answer::Yes);
  QVERIFY(run_->finput.confirmClearAll());
  run_->platform.clearShown();
  AddParts(run_->finput, {"1e-30", "1"});
  // Calls RunCut directly because run() would fail on the message expected here.
  RunCut(run_->finput, {"3e38"}, "0");
  QCOMPARE(run_->platform.texts(),
           QStringList{"NO CUTTING PLAN COULD BE MADE FOR THESE LENGTHS"});
  QCOMPARE(run_->finput.output()->listEntries(), before);
  QCOMPARE(run_->finput.state().BarCount, 1);
  QCOMPARE(FileBytes("tmp.out"), file);
  QCOMPARE(QDir().entryList(QDir::Files), QStringList{"tmp.out"});
}

QTEST_MAIN(tst_CutLibrary)
#include "tst_cut_library.moc"
