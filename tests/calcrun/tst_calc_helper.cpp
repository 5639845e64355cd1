// The helper program kestor_calc on its own, with stand-in optimiser libraries beside it:
// which library it loads and what it says when it cannot, which requests it refuses, and
// a writer killed at random moments, which must never leave a damaged result file. And
// the real helper with the real library, whose result file must be byte for byte the one
// that the library writes when it is called in the caller's own process.
#include "calcrequest.h"
#include "helperdir.h"
#include "optimiserrun.h"
#include "resultreader.h"
#include "windowtest.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <memory>
#include <random>

using kestor::CalcRequest;
using kestor::EncodeCalcRequest;
using kestor::ResultFile;
using kestor::testing::HelperDir;
using kestor::testing::ScratchDir;

namespace {

CalcRequest Request(const std::string& optimiser = "kestor_2") {
  CalcRequest r;
  r.optimiser = optimiser;
  r.resultFile = "tmp.out";
  r.barLen = {4000, 6000, 0, 0, 0};
  r.lastBar = 1;
  r.n = 1;
  r.partLen[1] = 2500;
  r.partQty[1] = 3;
  return r;
}

// The real helper program, beside the real libraries, on the request: it must return.
void RunRealHelper(const CalcRequest& r) {
  QProcess helper;
  helper.start(QStringLiteral(KESTOR_CALC_PATH), {});
  helper.write(QByteArray::fromStdString(EncodeCalcRequest(r)));
  helper.closeWriteChannel();
  QVERIFY(helper.waitForFinished(60000));
  QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
  QCOMPARE(helper.exitCode(), 0);
}

struct Outcome {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString errors;
};

}  // namespace

class tst_CalcHelper : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void loadsTheNamedLibraryBesideItself_data();
  void loadsTheNamedLibraryBesideItself();
  void libraryThatCannotBeLoaded_data();
  void libraryThatCannotBeLoaded();
  void requestThatIsRefused_data();
  void requestThatIsRefused();
  void killedWriterLeavesACompletePlan();
  void realLibrarySameBytesAsInProcess_data();
  void realLibrarySameBytesAsInProcess();
  void rackEntrySameBytesAsInProcess();

 private:
  QProcess* start(const QByteArray& request, const QString& mode);
  Outcome run(const QByteArray& request, const QString& mode = QStringLiteral("quick"));
  // Where the stand-in notes each run that loaded it: in the test's scratch directory.
  QString pidFile() const { return work_->filePath(QStringLiteral("standin.pid")); }

  std::unique_ptr<ScratchDir> work_;
  std::unique_ptr<HelperDir> helper_;
  std::unique_ptr<QProcess> process_;
};

void tst_CalcHelper::init() {
  work_ = std::make_unique<ScratchDir>();
  QVERIFY(work_->isValid());
  helper_ = std::make_unique<HelperDir>(QStringLiteral(KESTOR_CALC_PATH));
  QVERIFY(helper_->isValid());
}

void tst_CalcHelper::cleanup() {
  process_.reset();
  helper_.reset();
  work_.reset();
}

QProcess* tst_CalcHelper::start(const QByteArray& request, const QString& mode) {
  process_ = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTOR_STANDIN"), mode);
  env.insert(QStringLiteral("KESTOR_STANDIN_PIDS"), pidFile());
  process_->setProcessEnvironment(env);
  process_->start(helper_->helperPath(), {});
  process_->write(request);
  process_->closeWriteChannel();
  return process_.get();
}

Outcome tst_CalcHelper::run(const QByteArray& request, const QString& mode) {
  QProcess* p = start(request, mode);
  Outcome out;
  if (!p->waitForFinished(20000)) return out;
  out.exitCode = p->exitCode();
  out.status = p->exitStatus();
  out.errors = QString::fromLocal8Bit(p->readAllStandardError());
  return out;
}

void tst_CalcHelper::loadsTheNamedLibraryBesideItself_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("least waste") << "kestor_2";
  QTest::newRow("least stock") << "kestor_ls";
}

// Only the library the request names is there; the helper finds it beside itself, not
// in the working directory or the library path, and its _calc writes the plan.
void tst_CalcHelper::loadsTheNamedLibraryBesideItself() {
  QFETCH(QString, name);
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC), name));
  const std::string bytes = EncodeCalcRequest(Request(name.toStdString()));
  const Outcome out = run(QByteArray::fromStdString(bytes));
  QCOMPARE(out.status, QProcess::NormalExit);
  QCOMPARE(out.exitCode, 0);
  const ResultFile result = kestor::ReadResultFile("tmp.out", 2);
  QVERIFY(result.ok());
  QCOMPARE(result.totalWaste, 975.0);
  QCOMPARE(result.bars[1].length, std::string("6000.00"));
}

void tst_CalcHelper::libraryThatCannotBeLoaded_data() {
  QTest::addColumn<QString>("library");  // what lies where libkestor_2.so belongs
  QTest::addColumn<QString>("reason");   // a part of the text on standard error
  QTest::newRow("missing") << "" << "libkestor_2.so";
  QTest::newRow("no _calc in it") << "nocalc" << "_calc";
  QTest::newRow("not a library") << "text" << "libkestor_2.so";
  QTest::newRow("only the other library") << "other" << "libkestor_2.so";
}

// A load failure has its own exit code and says why; nothing is written.
void tst_CalcHelper::libraryThatCannotBeLoaded() {
  QFETCH(QString, library);
  QFETCH(QString, reason);
  if (library == "nocalc") QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_NOCALC)));
  if (library == "text") QVERIFY(helper_->putFile("not a shared library\n"));
  if (library == "other")
    QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC), "kestor_ls"));

  const Outcome out = run(QByteArray::fromStdString(EncodeCalcRequest(Request())));
  QCOMPARE(out.status, QProcess::NormalExit);
  QCOMPARE(out.exitCode, kestor::kCalcExitNoLibrary);
  QVERIFY2(out.errors.contains(reason), qPrintable(out.errors));
  QVERIFY(!QFile::exists("tmp.out"));
  QVERIFY(!QFile::exists(pidFile()));
}

void tst_CalcHelper::requestThatIsRefused_data() {
  QTest::addColumn<QByteArray>("request");
  const QByteArray good = QByteArray::fromStdString(EncodeCalcRequest(Request()));
  QTest::newRow("nothing") << QByteArray();
  QTest::newRow("not a request") << QByteArray("kestor_2 tmp.out 6000\n");
  QTest::newRow("cut short") << good.left(good.size() - 1);
  QTest::newRow("one byte too many") << good + 'x';
  QTest::newRow("far too long") << good + QByteArray(1 << 20, 'x');
  QTest::newRow("a library given as a path")
      << QByteArray::fromStdString(EncodeCalcRequest(Request(KESTOR_STANDIN_CALC)));
  QTest::newRow("a library outside the list")
      << QByteArray::fromStdString(EncodeCalcRequest(Request("standin_calc")));
  CalcRequest elsewhere = Request();
  elsewhere.resultFile = "../tmp.out";
  QTest::newRow("a result file outside the working directory")
      << QByteArray::fromStdString(EncodeCalcRequest(elsewhere));
  CalcRequest badCount = Request();
  badCount.n = 101;
  QTest::newRow("more than 100 lengths")
      << QByteArray::fromStdString(EncodeCalcRequest(badCount));
}

// A request that is not exactly one valid request loads no library at all.
void tst_CalcHelper::requestThatIsRefused() {
  QFETCH(QByteArray, request);
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC)));
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC), "standin_calc"));
  const Outcome out = run(request);
  QCOMPARE(out.status, QProcess::NormalExit);
  QCOMPARE(out.exitCode, kestor::kCalcExitBadRequest);
  QVERIFY(!QFile::exists(pidFile()));
  QVERIFY(!QFile::exists("tmp.out"));
}

// The writer replaces the result file by a complete one again and again, plans of 1 to
// 200 patterns; it is killed at random moments while it writes. Whatever moment that
// is, the result file is a complete plan: its bar count, patterns and total agree.
void tst_CalcHelper::killedWriterLeavesACompletePlan() {
  QVERIFY(helper_->putLibrary(QStringLiteral(KESTOR_STANDIN_CALC)));
  const QByteArray request = QByteArray::fromStdString(EncodeCalcRequest(Request()));
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> delayUs(0, 30000);
  constexpr int kRounds = 60;
  for (int round = 0; round < kRounds; ++round) {
    QFile::remove("tmp.out");
    QProcess* p = start(request, QStringLiteral("rapid"));
    QVERIFY(p->waitForStarted());
    // Killed once writing has begun, at a random moment of it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("tmp.out"), 20000);
    QThread::usleep(static_cast<unsigned long>(delayUs(random)));
    p->kill();
    QVERIFY(p->waitForFinished(20000));
    QCOMPARE(p->exitStatus(), QProcess::CrashExit);

    const ResultFile result = kestor::ReadResultFile("tmp.out", 1);
    QVERIFY2(result.ok(), qPrintable(QStringLiteral("round %1").arg(round)));
    int patterns = 0;
    for (const std::string& line : result.lines) patterns += !line.empty() && line[0] != ' ';
    QVERIFY(patterns >= 1 && patterns <= 200);
    QCOMPARE(int(result.bars[0].count), patterns);
    QCOMPARE(result.totalLength, 6000.0 * patterns);
    // A temporary file the kill left behind is the program's to clear, not the file's.
    for (const QString& name : QDir().entryList({"tmp.out.~*"}, QDir::Files))
      QFile::remove(name);
  }
}

void tst_CalcHelper::realLibrarySameBytesAsInProcess_data() {
  QTest::addColumn<QList<float>>("bars");
  QTest::addColumn<float>("cutWidth");
  QTest::addColumn<QList<float>>("parts");  // length, quantity, length, quantity, ...
  using L = QList<float>;
  QTest::newRow("two bars, three parts") << L{4000, 6000} << 5.0f
                                         << L{2500, 2, 1500, 3, 1000, 4};
  QTest::newRow("four bars, tenths") << L{3000, 4000, 5000, 6000} << 3.0f
                                     << L{2900.3f, 3, 1900.7f, 5, 700.1f, 7, 333.3f, 11};
  QTest::newRow("negative cut width") << L{600} << -0.5f << L{25, 23, 12.5f, 4};
  QTest::newRow("empty part list") << L{600} << 0.0f << L{};
}

void tst_CalcHelper::realLibrarySameBytesAsInProcess() {
  QFETCH(QList<float>, bars);
  QFETCH(float, cutWidth);
  QFETCH(QList<float>, parts);

  CalcRequest r;
  r.resultFile = "tmp.out";
  for (qsizetype i = 0; i < bars.size(); ++i) r.barLen[size_t(i)] = bars[i];
  r.lastBar = int16_t(bars.size() - 1);
  r.cutWidth = cutWidth;
  r.n = int16_t(parts.size() / 2);
  for (int i = 0; i < r.n; ++i) {
    r.partLen[size_t(i + 1)] = parts[2 * i];
    r.partQty[size_t(i + 1)] = int16_t(parts[2 * i + 1]);
  }

  RunRealHelper(r);
  if (QTest::currentTestFailed()) return;

  QLibrary library(QStringLiteral(KESTOR_OPTIMISER_PATH));
  QVERIFY2(library.load(), qPrintable(library.errorString()));
  const auto calc = reinterpret_cast<kestor::CalcFunction>(library.resolve("_calc"));
  QVERIFY(calc);
  calc("direct.out", r.barLen.data(), r.lastBar, r.cutWidth, r.n, r.partLen.data(),
       r.partQty.data());

  QFile viaHelper(QStringLiteral("tmp.out")), direct(QStringLiteral("direct.out"));
  QVERIFY(viaHelper.open(QIODevice::ReadOnly));
  QVERIFY(direct.open(QIODevice::ReadOnly));
  const QByteArray bytes = viaHelper.readAll();
  QVERIFY(bytes.contains("BARS:\r\n"));
  QCOMPARE(bytes, direct.readAll());
}

// The rack entry of kestor_ls through the helper: its arguments arrive as they are, so
// its file is the one the entry writes when it is called in the caller's own process.
void tst_CalcHelper::rackEntrySameBytesAsInProcess() {
#ifndef KESTOR_LS_PATH
  QSKIP("kestor_ls is not built");
#else
  CalcRequest r;
  r.optimiser = "kestor_ls";
  r.entry = kestor::CalcEntry::Rack;
  r.resultFile = "tmp.out";
  r.rack.stocks = 2;
  r.rack.stockLen = {6000, 2500};
  r.rack.onHand = {10, 1};
  r.rack.minOffcut = 200;
  r.cutWidth = 3;
  r.n = 2;
  r.partLen[1] = 1000;
  r.partQty[1] = 10;
  r.partLen[2] = 700.5f;
  r.partQty[2] = 3;

  RunRealHelper(r);
  if (QTest::currentTestFailed()) return;

  QLibrary library(QStringLiteral(KESTOR_LS_PATH));
  QVERIFY2(library.load(), qPrintable(library.errorString()));
  using RackFunction = int16_t (*)(const char*, int16_t, const float*, const int16_t*, float,
                                   float, int16_t, const float*, int16_t*);
  const auto rack = reinterpret_cast<RackFunction>(library.resolve("_calc_rack"));
  QVERIFY(rack);
  rack("direct.out", r.rack.stocks, r.rack.stockLen.data(), r.rack.onHand.data(),
       r.rack.minOffcut, r.cutWidth, r.n, r.partLen.data(), r.partQty.data());

  const QByteArray bytes = kestor::testing::FileBytes(QStringLiteral("tmp.out"));
  QVERIFY2(bytes.contains("STOCK:\r\n") && bytes.contains("TOTAL:\r\n"), bytes.constData());
  QCOMPARE(bytes, kestor::testing::FileBytes(QStringLiteral("direct.out")));
#endif
}

QTEST_GUILESS_MAIN(tst_CalcHelper)
#include "tst_calc_helper.moc"
