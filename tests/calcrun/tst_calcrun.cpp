// The calculation run on its own, without a window: the real helper program with the
// stand-in optimiser beside it (standin_calc.cpp). What becomes of the result file after
// every kind of end (the earlier plan stays unless the run wrote one of its own, and
// nothing the run did not write is taken), a plan that could not be written (a file
// size limit stands in for a full disk), and what the run reports while it goes on.
#include "calcrun.h"
#include "fakeplatform.h"
#include "helperdir.h"
#include "resultreader.h"
#include "windowtest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using kestor::CalcRequest;
using kestor::CalcRun;
using kestor::testing::FakePlatform;
using kestor::testing::FileBytes;
using kestor::testing::HelperDir;
using kestor::testing::ScratchDir;
using End = CalcRun::Outcome::End;

Q_DECLARE_METATYPE(End)

namespace {

// The result file of an earlier run, which the windows show.
const QByteArray kEarlier =
    "1 x 6000 =  5000 ; residue 1000 ; earlier\r\nBARS:\r\n0  4000.00\r\n1  6000.00\r\n"
    "TOTAL:\r\n6000.00 1000.00\r\n";

CalcRequest Request() {
  CalcRequest r;
  r.barLen = {4000, 6000, 0, 0, 0};
  r.lastBar = 1;
  r.cutWidth = 3;
  r.n = 1;
  r.partLen[1] = 2500;
  r.partQty[1] = 3;
  return r;
}

// The stand-in's plan number in a result file ("... ; plan 7" on its first line).
int PlanNumber(const QByteArray& file) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^[^\\r]*; plan (\\d+)\\r")).match(QString::fromLatin1(file));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

class tst_CalcRun : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void resultFileAfterTheRun_data();
  void resultFileAfterTheRun();
  void nothingTheRunDidNotWriteIsTaken();
  void runFileThatCannotBeCleared();
  void progressWhileTheRunGoesOn();
  void abandonedRunTakesNothing();

 private:
  void mode(const char* mode, int ms = 0);
  std::unique_ptr<CalcRun> startRun(int quickMs = 0);

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<HelperDir> helper_;
  std::unique_ptr<FakePlatform> platform_;
};

void tst_CalcRun::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  helper_ = std::make_unique<HelperDir>(QStringLiteral(KESTOR_CALC_PATH));
  QVERIFY(helper_->isValid());
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC)));
  platform_ = std::make_unique<FakePlatform>();
  platform_->helperPath = helper_->helperPath();
  QFile earlier(QStringLiteral("tmp.out"));
  QVERIFY(earlier.open(QIODevice::WriteOnly));
  earlier.write(kEarlier);
}

void tst_CalcRun::cleanup() {
  platform_.reset();
  helper_.reset();
  dir_.reset();
  qunsetenv("KESTOR_STANDIN");
  qunsetenv("KESTOR_STANDIN_MS");
  qunsetenv("KESTOR_STANDIN_WROTE");
}

void tst_CalcRun::mode(const char* mode, int ms) {
  qputenv("KESTOR_STANDIN", mode);
  qputenv("KESTOR_STANDIN_MS", QByteArray::number(ms));
}

std::unique_ptr<CalcRun> tst_CalcRun::startRun(int quickMs) {
  auto run = std::make_unique<CalcRun>(*platform_, Request());
  run->start(quickMs);
  return run;
}

void tst_CalcRun::resultFileAfterTheRun_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<int>("ms");
  QTest::addColumn<bool>("stop");        // STOP once the run goes on (and has a plan, if any)
  QTest::addColumn<int>("sizeLimit");    // 512-byte blocks a file may have; -1 for none
  QTest::addColumn<End>("end");
  QTest::addColumn<bool>("planTaken");
  QTest::addColumn<bool>("writeFailed");
  QTest::addColumn<int>("plan");  // the plan in the result file: 0 the earlier one, -1 any of the run's

  QTest::newRow("plan") << "quick" << 0 << false << -1 << End::Completed << true << false << 1;
  QTest::newRow("no plan found")
      << "nothing" << 0 << false << -1 << End::Completed << false << false << 0;
  QTest::newRow("crash after a plan")
      << "crash" << 0 << false << -1 << End::Failed << false << false << 0;
  QTest::newRow("crash while the run goes on")
      << "crash" << 400 << false << -1 << End::Failed << false << false << 0;
  QTest::newRow("unexpected exit code")
      << "exit" << 0 << false << -1 << End::Failed << false << false << 0;
  QTest::newRow("STOP after plans") << "slow" << 0 << true << -1 << End::Stopped << true << false
                                    << -1;
  QTest::newRow("STOP before a plan")
      << "nothing" << 10000 << true << -1 << End::Stopped << false << false << 0;
  QTest::newRow("library missing")
      << "nolibrary" << 0 << false << -1 << End::LoadFailed << false << false << 0;
  QTest::newRow("helper missing")
      << "nohelper" << 0 << false << -1 << End::NotStarted << false << false << 0;
  // The later, longer plans do not fit: the last one that did is the result, and the run
  // says that it is not the best found.
  QTest::newRow("later plans cannot be written")
      << "growing" << 0 << false << 1 << End::Completed << true << true << -1;
  QTest::newRow("no plan can be written")
      << "growing" << 0 << false << 0 << End::Completed << false << true << 0;
  QTest::newRow("STOP after a plan that cannot be written")
      << "growing" << 10000 << true << 1 << End::Stopped << true << true << -1;
}

// The result file is the earlier one unless this run wrote a plan and ended as a result
// (it returned, or STOP ended it); no file of the run is left behind.
void tst_CalcRun::resultFileAfterTheRun() {
  QFETCH(QString, mode);
  QFETCH(int, ms);
  QFETCH(bool, stop);
  QFETCH(int, sizeLimit);
  QFETCH(End, end);
  QFETCH(bool, planTaken);
  QFETCH(bool, writeFailed);
  QFETCH(int, plan);

  if (mode == "nolibrary") helper_->removeLibrary();
  else if (mode == "nohelper") platform_->helperPath = helper_->path() + "/no_such_helper";
  else this->mode(mode.toLatin1().constData(), ms);
  if (sizeLimit >= 0) {
    platform_->helperPath = helper_->sizeLimitedHelper(sizeLimit);
    QVERIFY(!platform_->helperPath.isEmpty());
  }

  // The stand-in says when it has tried all its plans, so that STOP comes after the
  // later ones have failed however slowly the machine runs.
  const QString wrote = dir_->filePath(QStringLiteral("standin.wrote"));
  if (mode == "growing") qputenv("KESTOR_STANDIN_WROTE", QFile::encodeName(wrote));

  std::unique_ptr<CalcRun> run = startRun();
  QSignalSpy ended(run.get(), &CalcRun::ended);
  if (stop) {
    QVERIFY(run->goesOn());
    // STOP once the run has written a plan (and tried the ones after it), or at once
    // when none comes.
    if (mode != "nothing") QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run->runFile()), 20000);
    if (mode == "growing") QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(wrote), 20000);
    run->stop();
    QCOMPARE(ended.count(), 0);
  } else {
    QTRY_VERIFY_WITH_TIMEOUT(!run->goesOn(), 20000);
    // Once at most: not when start() saw the end already.
    QVERIFY(ended.count() <= 1);
  }
  QVERIFY(!run->goesOn());

  const CalcRun::Outcome& out = run->outcome();
  QCOMPARE(out.end, end);
  QCOMPARE(out.planTaken, planTaken);
  QCOMPARE(out.writeFailed, writeFailed);
  const QByteArray file = FileBytes(QStringLiteral("tmp.out"));
  if (plan == 0) {
    QCOMPARE(file, kEarlier);
  } else {
    const int number = PlanNumber(file);
    if (plan > 0) QCOMPARE(number, plan);
    else QVERIFY2(number >= 1 && number < (mode == "growing" ? 8 : 20), file.constData());
    QVERIFY(kestor::ParseResultFile(file.toStdString(), 2).ok());
  }
  QCOMPARE(QDir().entryList({"tmp.out*"}, QDir::Files | QDir::Hidden | QDir::System),
           QStringList{"tmp.out"});
}

// A file left under the run's own name (by a run of a program that ended before it took
// its plan over) is cleared before the start, so a run that writes nothing takes nothing.
// So is a temporary file of a writer that has gone (the id above any process's); one
// whose writer lives (this process) stays.
void tst_CalcRun::nothingTheRunDidNotWriteIsTaken() {
  mode("nothing");
  const QByteArray plan =
      "1 x 6000 =  6000 ; residue 0 ; plan 99\r\nBARS:\r\n0  4000.00\r\n1  6000.00\r\n"
      "TOTAL:\r\n6000.00 0.00\r\n";
  const QString live = QStringLiteral("tmp.out.new.~%1").arg(QCoreApplication::applicationPid());
  for (const QString& name : {QStringLiteral("tmp.out.new"), QStringLiteral("tmp.out.new.~99999999"), live}) {
    QFile stale(name);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(plan);
  }
  std::unique_ptr<CalcRun> run = startRun();
  QTRY_VERIFY_WITH_TIMEOUT(!run->goesOn(), 20000);
  QCOMPARE(run->outcome().end, End::Completed);
  QVERIFY(!run->outcome().planTaken);
  QCOMPARE(FileBytes(QStringLiteral("tmp.out")), kEarlier);
  QCOMPARE(QDir().entryList({"tmp.out*"}, QDir::Files), (QStringList{"tmp.out", live}));
}

// What cannot be cleared from under the run's own name stops the run before it starts.
void tst_CalcRun::runFileThatCannotBeCleared() {
  QVERIFY(QDir().mkpath(QStringLiteral("tmp.out.new/inside")));
  std::unique_ptr<CalcRun> run = startRun();
  QVERIFY(!run->goesOn());
  QCOMPARE(run->outcome().end, End::Unprepared);
  QVERIFY(platform_->requests.empty());
  QCOMPARE(FileBytes(QStringLiteral("tmp.out")), kEarlier);
}

// While the run goes on: its time, and the waste of the best plan it has written, read
// from its own file, never from the earlier result file.
void tst_CalcRun::progressWhileTheRunGoesOn() {
  mode("slow");
  std::unique_ptr<CalcRun> run = startRun();
  QSignalSpy progress(run.get(), &CalcRun::progress);
  QSignalSpy ended(run.get(), &CalcRun::ended);
  QVERIFY(run->goesOn());
  QTRY_VERIFY_WITH_TIMEOUT(!run->goesOn(), 20000);
  QCOMPARE(ended.count(), 1);
  QVERIFY(progress.count() >= 3);
  qint64 lastTime = -1;
  double lastWaste = 1e9;
  bool sawPlan = false;
  for (const QList<QVariant>& report : progress) {
    const qint64 time = report[0].toLongLong();
    QVERIFY(time >= lastTime);
    lastTime = time;
    if (!report[1].toBool()) {
      QVERIFY(!sawPlan);  // once there is a plan, there always is one
      continue;
    }
    sawPlan = true;
    const double waste = report[2].toDouble();
    QVERIFY(waste < 1000 && waste <= lastWaste);  // never the earlier file's 1000
    lastWaste = waste;
  }
  QVERIFY(sawPlan);
  QVERIFY(lastTime <= run->outcome().elapsedMs);
}

// A run abandoned as the program ends leaves the result file of the plan shown.
void tst_CalcRun::abandonedRunTakesNothing() {
  mode("slow");
  std::unique_ptr<CalcRun> run = startRun();
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run->runFile()), 20000);
  run.reset();
  QCOMPARE(FileBytes(QStringLiteral("tmp.out")), kEarlier);
  QCOMPARE(QDir().entryList({"tmp.out*"}, QDir::Files), QStringList{"tmp.out"});
}

QTEST_GUILESS_MAIN(tst_CalcRun)
#include "tst_calcrun.moc"
