// The calculation run of CUT as one object: the optimiser's run (a child process in the
// program, optimiserrun.h), its clock, STOP, and what became of the result file. The
// main window starts it, shows what it reports and forwards STOP; the run tells it by
// its signals how far it has got and that it has ended, and by outcome() what happened.
//
// The result file of the last completed run stays as it is until this run has written
// a plan of its own: the optimiser writes into a file of the run's own (the result
// file's name followed by ".new", cleared before the start), and that file is renamed
// over the result file only when the run ends as a result (it returned, or STOP ended
// it) with a plan in it. A crash, a helper or library that cannot be loaded, STOP
// before the first plan and a search that finds none leave the result file as it was,
// and nothing is ever read that this run did not write.
#pragma once

#include "calcrequest.h"
#include "optimiserrun.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace kestor {

class Platform;

class CalcRun : public QObject {
  Q_OBJECT

 public:
  struct Outcome {
    // How the optimiser's run ended. Running until it has; Unprepared when the run's own
    // file could not be cleared, so that nothing was started.
    enum class End { Running, Completed, Stopped, Unprepared, NotStarted, LoadFailed, Failed };
    End end = End::Running;
    // A plan of this run is now the result file.
    bool planTaken = false;
    // A plan of this run could not be written (or not be made the result file): the
    // plan taken, if any, is an earlier one than the best the search found.
    bool writeFailed = false;
    // What the child said on standard error, for a run that could not start or load.
    QString detail;
    qint64 elapsedMs = 0;
  };

  // A run of the request (the library and entry it names, the arguments), whose plan
  // becomes the file resultFile of the working directory. The request's own result file
  // name is set by the run. Nothing starts before start().
  CalcRun(Platform& platform, CalcRequest request,
          QString resultFile = QStringLiteral("tmp.out"), QObject* parent = nullptr);
  // A run that still goes on is abandoned.
  ~CalcRun() override;

  // Clears the run's own file, starts the optimiser through the platform and waits up to
  // msecs for it to end, handling no events meanwhile. True when the run has ended by
  // then (outcome() says how).
  bool start(int msecs);
  bool goesOn() const { return outcome_.end == Outcome::End::Running; }

  // Ends a run that goes on and waits until it has gone; a plan it wrote becomes the
  // result file, as when it returns.
  void stop();
  // Ends a run that goes on and takes nothing from it (the program ends).
  void abandon();

  const Outcome& outcome() const { return outcome_; }
  const CalcRequest& request() const { return request_; }
  // The file the optimiser writes its plans into while the run goes on.
  const QString& runFile() const { return runFile_; }
  qint64 elapsedMs() const { return clock_.isValid() ? clock_.elapsed() : 0; }

  // Emits progress() now.
  void reportProgress();

 signals:
  // While the run goes on, every few tenths of a second from the event loop: the time it
  // has taken, and whether it has written a plan yet with that plan's total waste (never
  // for a rack run, whose file has no such total).
  void progress(qint64 elapsedMs, bool havePlan, double bestWaste);
  // The run ended on its own, seen from the event loop. Not emitted from start(), stop()
  // or abandon(), whose callers see the end themselves; a receiver must not destroy the
  // run inside its slot (a queued connection does not).
  void ended();

 private:
  // Ends a run that goes on, for stop() and abandon().
  void endNow(bool takePlan);
  // Takes the end from the optimiser's run and settles the result file.
  void settle(bool takePlan);

  Platform& platform_;
  CalcRequest request_;
  QString resultFile_;
  QString runFile_;
  std::unique_ptr<OptimiserRun> run_;
  Outcome outcome_;
  QElapsedTimer clock_;
  QTimer* ticker_ = nullptr;
  bool inCall_ = false;  // inside start(), stop() or abandon()
};

}  // namespace kestor
