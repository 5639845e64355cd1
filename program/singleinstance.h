// One program for each working directory. Two programs in one directory would share
// its result file and its last-input file, and one window could show the plan the other
// made for its own parts. So the program holds a lock file in its working directory while
// it runs; a second start there finds it held, asks the running program to come to the
// front, and ends. A lock left by a program that crashed (its process is gone) is taken
// over, so it never blocks a new start.
//
// The running program listens on a local socket in the user's runtime directory, named
// from the user and the directory's canonical path, so that every way of naming the
// directory (a link, a relative path) reaches the same program. The request carries the desktop's activation
// token of the second start, if it had one, so that the desktop lets the first window
// take the focus.
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace kestor {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The name of the lock file in the working directory.
  static constexpr const char* kLockFileName = ".kestor.lock";

  enum class Claim {
    Only,     // the lock is this program's: it is the only one in the directory
    Another,  // a running program holds the lock
    NoLock,   // no lock file can be made there (a read-only directory, say)
  };

  // For the working directory dir.
  explicit SingleInstance(const QString& dir, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the directory's lock, and with it starts listening for later starts.
  Claim claim();

  // For a later start: asks the program that holds the lock to come to the front,
  // handing it activationToken. True when the request reached it within timeoutMs.
  bool raiseRunning(const QByteArray& activationToken, int timeoutMs = 3000);

 signals:
  // A later start in the directory asked this program to come to the front.
  void raiseRequested(const QByteArray& activationToken);

 private:
  void listen();

  QString dir_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace kestor
