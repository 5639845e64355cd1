// One program for each working directory: the lock in the directory, the request by
// which a later start raises the running program (in this process, two claims standing
// for two programs), and the real program started twice in one directory, and again
// after the first one crashed.
#include "singleinstance.h"
#include "windowtest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <signal.h>

#include <memory>

using kestor::SingleInstance;
using kestor::testing::ScratchDir;
using Claim = SingleInstance::Claim;

class tst_SingleInstance : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void secondClaimRaisesTheFirst();
  void noOneToRaise();
  void realProgram();

 private:
  // The program started in the scratch directory on the offscreen platform.
  std::unique_ptr<QProcess> startProgram();
  qint64 lockHolder() const;

  QTemporaryDir runtime_;  // the user's runtime directory for the whole test
  std::unique_ptr<ScratchDir> dir_;
};

void tst_SingleInstance::initTestCase() {
  // The sockets go into a runtime directory of the test's own, which only the user may
  // enter, as a desktop's is.
  QVERIFY(runtime_.isValid());
  QVERIFY(QFile::setPermissions(runtime_.path(),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), runtime_.path());
}

void tst_SingleInstance::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
}

void tst_SingleInstance::cleanup() { dir_.reset(); }

// The first claim in a directory holds it; a later one, by any name of the directory,
// finds it held and raises the first with its token; another directory is free, and the
// directory is free again once the first has gone.
void tst_SingleInstance::secondClaimRaisesTheFirst() {
  auto first = std::make_unique<SingleInstance>(dir_->path());
  QCOMPARE(first->claim(), Claim::Only);
  QVERIFY(QFile::exists(dir_->filePath(".kestor.lock")));
  QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

  QVERIFY(QFile::link(dir_->path(), dir_->filePath("link")));
  for (const QString& name : {dir_->path(), QStringLiteral("."), dir_->filePath("link")}) {
    SingleInstance second(name);
    QCOMPARE(second.claim(), Claim::Another);
    QVERIFY(second.raiseRunning("token " + name.toUtf8()));
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(raised.takeFirst().at(0).toByteArray(), "token " + name.toUtf8());
  }
  // A request without a token.
  SingleInstance plain(dir_->path());
  QVERIFY(plain.raiseRunning(QByteArray()));
  QTRY_COMPARE(raised.count(), 1);
  QCOMPARE(raised.takeFirst().at(0).toByteArray(), QByteArray());

  QVERIFY(QDir().mkdir(dir_->filePath("other")));
  SingleInstance other(dir_->filePath("other"));
  QCOMPARE(other.claim(), Claim::Only);

  first.reset();
  QVERIFY(!QFile::exists(dir_->filePath(".kestor.lock")));
  SingleInstance next(dir_->path());
  QCOMPARE(next.claim(), Claim::Only);
}

// Where no program listens, the request fails within its time.
void tst_SingleInstance::noOneToRaise() {
  SingleInstance nobody(dir_->path());
  QElapsedTimer clock;
  clock.start();
  QVERIFY(!nobody.raiseRunning("token", 300));
  QVERIFY(clock.elapsed() < 3000);
}

std::unique_ptr<QProcess> tst_SingleInstance::startProgram() {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process->setProcessEnvironment(env);
  process->setWorkingDirectory(dir_->path());
  process->setProgram(QStringLiteral(KESTOR_PROGRAM_PATH));
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  return process;
}

qint64 tst_SingleInstance::lockHolder() const {
  QFile lock(dir_->filePath(".kestor.lock"));
  if (!lock.open(QIODevice::ReadOnly)) return 0;
  return lock.readLine().trimmed().toLongLong();
}

// The program itself: a second start in the same directory ends at once and leaves the
// first running; a lock left by a program that was killed does not stop the next start.
void tst_SingleInstance::realProgram() {
  std::unique_ptr<QProcess> first = startProgram();
  QVERIFY(first->waitForStarted());
  QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first->processId(), 20000);

  std::unique_ptr<QProcess> second = startProgram();
  QVERIFY(second->waitForFinished(20000));
  QCOMPARE(second->exitStatus(), QProcess::NormalExit);
  QCOMPARE(second->exitCode(), 0);
  QCOMPARE(first->state(), QProcess::Running);

  // Killed: its lock stays behind with the id of a process that has gone.
  first->kill();
  QVERIFY(first->waitForFinished(20000));
  QVERIFY(QFile::exists(dir_->filePath(".kestor.lock")));

  std::unique_ptr<QProcess> third = startProgram();
  QVERIFY(third->waitForStarted());
  QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third->processId(), 20000);
  QVERIFY(!third->waitForFinished(500));
  third->kill();
  QVERIFY(third->waitForFinished(20000));
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
