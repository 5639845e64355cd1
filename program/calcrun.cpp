#include "calcrun.h"

#include "platform.h"
#include "resultreader.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kestor {
namespace {

// How often a run that goes on reports its time and its best plan's waste.
constexpr int kTickMs = 200;

// Removes what writers that have gone left of their temporary files beside the run's
// file (its name, ".~" and the writer's process id): a program that was killed during a
// run leaves its child's. A file whose writer still lives is left alone.
void RemoveOrphanedTemporaryFiles(const QString& runFile) {
  const QString prefix = runFile + QStringLiteral(".~");
  QDir dir = QDir::current();
  for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System)) {
    bool number = false;
    const long long pid = name.mid(prefix.size()).toLongLong(&number);
    if (!number || pid <= 0) continue;
    if (kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) dir.remove(name);
  }
}

}  // namespace

CalcRun::CalcRun(Platform& platform, CalcRequest request, QString resultFile, QObject* parent)
    : QObject(parent),
      platform_(platform),
      request_(std::move(request)),
      resultFile_(std::move(resultFile)),
      runFile_(resultFile_ + QStringLiteral(".new")),
      ticker_(new QTimer(this)) {
  request_.resultFile = QFile::encodeName(runFile_).toStdString();
  ticker_->setInterval(kTickMs);
  connect(ticker_, &QTimer::timeout, this, &CalcRun::reportProgress);
}

CalcRun::~CalcRun() { abandon(); }

bool CalcRun::start(int msecs) {
  if (run_ || !goesOn()) return !goesOn();
  clock_.start();
  // Whatever lies under the run's own name now was not written by this run (an earlier
  // program ended before it took its plan over): it goes, or nothing starts.
  if (unlink(request_.resultFile.c_str()) != 0 && errno != ENOENT) {
    outcome_.end = Outcome::End::Unprepared;
    return true;
  }
  RemoveOrphanedTemporaryFiles(runFile_);
  inCall_ = true;
  run_ = platform_.startOptimiser(request_);
  run_->setOnEnded([this] {
    if (inCall_ || !goesOn()) return;
    settle(true);
    emit ended();
  });
  run_->waitForEnd(msecs);
  inCall_ = false;
  if (run_->end() != OptimiserRun::End::Running) settle(true);
  else ticker_->start();
  return !goesOn();
}

void CalcRun::stop() { endNow(true); }

void CalcRun::abandon() { endNow(false); }

void CalcRun::endNow(bool takePlan) {
  if (!run_ || !goesOn()) return;
  inCall_ = true;
  run_->stop();
  inCall_ = false;
  settle(takePlan);
}

void CalcRun::reportProgress() {
  if (!goesOn()) return;
  // Each plan replaces the run's file whole (written beside it and renamed over it), so
  // whatever is found there is a complete plan of this run. A rack run's file has a form
  // of its own, without a best waste to show: its run reports the time alone.
  if (request_.entry != CalcEntry::Calc) {
    emit progress(elapsedMs(), false, 0.0);
    return;
  }
  const ResultFile plan = ReadResultFile(request_.resultFile, request_.lastBar + 1);
  emit progress(elapsedMs(), plan.ok(), plan.ok() ? plan.totalWaste : 0.0);
}

void CalcRun::settle(bool takePlan) {
  ticker_->stop();
  outcome_.elapsedMs = clock_.elapsed();
  outcome_.detail = run_->detail();
  outcome_.writeFailed = run_->writeFailed();
  using End = Outcome::End;
  switch (run_->end()) {
    case OptimiserRun::End::Running:  // cannot be: the run has ended when it settles
    case OptimiserRun::End::Failed: outcome_.end = End::Failed; break;
    case OptimiserRun::End::Completed: outcome_.end = End::Completed; break;
    case OptimiserRun::End::Stopped: outcome_.end = End::Stopped; break;
    case OptimiserRun::End::NotStarted: outcome_.end = End::NotStarted; break;
    case OptimiserRun::End::LoadFailed: outcome_.end = End::LoadFailed; break;
  }
  const bool result = outcome_.end == End::Completed || outcome_.end == End::Stopped;
  // Only a plain file, as the optimiser's writer leaves it, is taken: never through a link.
  const char* const own = request_.resultFile.c_str();
  struct stat written {};
  const bool wrote = lstat(own, &written) == 0 && S_ISREG(written.st_mode);
  if (takePlan && result && wrote) {
    // One rename: the result file is the earlier plan or this one, never neither.
    if (std::rename(own, QFile::encodeName(resultFile_).constData()) == 0) {
      outcome_.planTaken = true;
      return;
    }
    outcome_.writeFailed = true;
  }
  unlink(own);
}

}  // namespace kestor
