#include "optimiserrun.h"

#include "replace_file.h"

#include <QFile>
#include <QProcess>

namespace kestor {
namespace {

// How long the child gets to go after it has been asked to, before it is killed.
constexpr int kTermWaitMs = 2000;
// What of the child's standard error goes into a message.
constexpr qsizetype kMaxDetail = 1000;

}  // namespace

ProcessRun::ProcessRun(const QString& helperPath, const CalcRequest& request)
    : process_(std::make_unique<QProcess>()) {
  QProcess& p = *process_;
  p.setProgram(helperPath);
  p.setStandardOutputFile(QProcess::nullDevice());
  // The end of the child is taken from the event loop; inside waitForEnd() and stop()
  // the caller takes it itself.
  QObject::connect(&p, &QProcess::finished, &p, [this] {
    if (end() != End::Running) return;
    settle();
    if (!waiting_) notifyEnded();
  });

  waiting_ = true;
  p.start(QIODevice::ReadWrite);
  if (!p.waitForStarted()) {
    waiting_ = false;
    setEnd(End::NotStarted, p.errorString());
    return;
  }
  // The writer of the result file puts each plan into this file first and renames it
  // over the result file: a child that is ended in between leaves it behind.
  tempFile_ = QFile::decodeName(request.resultFile.c_str()) + QStringLiteral(".~") +
              QString::number(p.processId());
  const std::string bytes = EncodeCalcRequest(request);
  p.write(bytes.data(), static_cast<qint64>(bytes.size()));
  p.closeWriteChannel();
  p.waitForBytesWritten();
  waiting_ = false;
}

ProcessRun::~ProcessRun() {
  process_->disconnect();
  if (end() == End::Running) stop();
}

bool ProcessRun::waitForEnd(int msecs) {
  if (end() == End::Running) {
    waiting_ = true;
    process_->waitForFinished(msecs);
    waiting_ = false;
    if (end() == End::Running && process_->state() == QProcess::NotRunning) settle();
  }
  return end() != End::Running;
}

void ProcessRun::stop() {
  if (end() != End::Running) return;
  waiting_ = true;
  stopping_ = true;
  process_->terminate();
  if (!process_->waitForFinished(kTermWaitMs)) {
    process_->kill();
    process_->waitForFinished(-1);
  }
  waiting_ = false;
  if (end() == End::Running) settle();
}

void ProcessRun::settle() {
  QProcess& p = *process_;
  const bool returned = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  // The writer's fixed line says that a plan was lost; the rest is the detail.
  QByteArray other;
  for (const QByteArray& line : p.readAllStandardError().split('\n')) {
    if (line == opt::WRITE_FAILED_LINE) setWriteFailed();
    else if (other.size() < kMaxDetail) other += line + '\n';
  }
  const QString errors = QString::fromLocal8Bit(other.left(kMaxDetail)).trimmed();
  if (returned) {
    setEnd(End::Completed);
  } else if (stopping_) {
    setEnd(End::Stopped);
  } else if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == kCalcExitNoLibrary) {
    setEnd(End::LoadFailed, errors);
  } else {
    setEnd(End::Failed, errors);
  }
  if (end() != End::Completed && !tempFile_.isEmpty()) QFile::remove(tempFile_);
}

}  // namespace kestor
