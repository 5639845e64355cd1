#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace kestor {
namespace {

// What a later start sends: this word, a blank, the activation token, a line end.
constexpr char kRaise[] = "raise";
// The longest request a running program reads.
constexpr qsizetype kMaxRequest = 4096;

QString Canonical(const QString& dir) {
  const QString canonical = QDir(dir).canonicalPath();
  return canonical.isEmpty() ? QDir(dir).absolutePath() : canonical;
}

// The local socket for a directory (its canonical path).
QString ServerName(const QString& canonicalDir) {
  const QByteArray hash =
      QCryptographicHash::hash(canonicalDir.toUtf8(), QCryptographicHash::Sha256).toHex();
  const QString name = QStringLiteral("kestor-%1-%2")
                           .arg(static_cast<qulonglong>(getuid()))
                           .arg(QString::fromLatin1(hash.left(32)));
  // The user's own runtime directory (only the user can enter it, and the session ends
  // with it); the temporary directory where a desktop has none.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

}  // namespace

SingleInstance::SingleInstance(const QString& dir, QObject* parent)
    : QObject(parent),
      dir_(Canonical(dir)),
      lock_(QDir(dir_).filePath(QString::fromLatin1(kLockFileName))) {
  // The program holds the lock for as long as it runs, however long that is: only a
  // holder that has gone makes the lock stale, never its age.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim() {
  if (lock_.isLocked()) return Claim::Only;
  // A lock whose program has gone is removed by tryLock itself.
  if (lock_.tryLock(100)) {
    listen();
    return Claim::Only;
  }
  return lock_.error() == QLockFile::LockFailedError ? Claim::Another : Claim::NoLock;
}

void SingleInstance::listen() {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = ServerName(dir_);
  // The lock is ours, so a socket left under the name is one a crashed program left.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) return;  // later starts then cannot raise this one
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kMaxRequest) socket->abort();
          return;
        }
        const QByteArray line = socket->readLine(kMaxRequest).trimmed();
        socket->disconnectFromServer();
        const qsizetype blank = line.indexOf(' ');
        if (line.left(blank < 0 ? line.size() : blank) != kRaise) return;
        emit raiseRequested(blank < 0 ? QByteArray() : line.mid(blank + 1));
      });
    }
  });
}

bool SingleInstance::raiseRunning(const QByteArray& activationToken, int timeoutMs) {
  const QString name = ServerName(dir_);
  const QDeadlineTimer deadline(timeoutMs);
  // The running program may have taken the lock a moment ago and not listen yet.
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1)))) {
      QByteArray request = QByteArray(kRaise) + ' ' + activationToken.left(kMaxRequest / 2);
      request.replace('\n', ' ');
      socket.write(request + '\n');
      const bool sent =
          socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1)));
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(100);
      return sent;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

}  // namespace kestor
