// One run of the optimiser for a request. The calculation run (calcrun.h) asks its
// Platform to start one (platform.h); the real one runs the helper program kestor_calc
// in a child process, which loads the optimiser library and calls its _calc, so that
// the windows keep answering however long the search takes, and the search can be
// ended at any moment.
#pragma once

#include "calcrequest.h"
#include "kestor_2.h"

#include <QString>

#include <functional>
#include <memory>

class QProcess;

namespace kestor {

// The signature of the optimiser's one export, as its header declares it.
using CalcFunction = decltype(&_calc);

class OptimiserRun {
 public:
  enum class End {
    Running,
    Completed,   // _calc returned; its plan is in the result file, if it found one
    Stopped,     // ended by stop(); the result file holds the last complete plan, if any
    NotStarted,  // the helper program could not be started (detail says why)
    LoadFailed,  // the optimiser library or its _calc could not be loaded (detail says why)
    Failed,      // the run ended otherwise: a crash, an unexpected exit code
  };

  virtual ~OptimiserRun() = default;
  OptimiserRun(const OptimiserRun&) = delete;
  OptimiserRun& operator=(const OptimiserRun&) = delete;

  // Waits up to msecs for the run to end, handling no events meanwhile; true once it has.
  virtual bool waitForEnd(int msecs) = 0;

  // Ends a run that still goes on and waits until it has gone. Afterwards end() is
  // Stopped, or what the run ended with if it ended on its own before.
  virtual void stop() = 0;

  End end() const { return end_; }
  QString detail() const { return detail_; }
  // True when the optimiser said that a plan could not be written, whatever the end:
  // the result file then holds an earlier plan than the best it found, or none.
  bool writeFailed() const { return writeFailed_; }

  // Called once, from the event loop, when the run ends on its own; never from inside
  // waitForEnd() or stop(). It must not destroy the run.
  void setOnEnded(std::function<void()> onEnded) { onEnded_ = std::move(onEnded); }

 protected:
  OptimiserRun() = default;
  void setEnd(End end, const QString& detail = {}) {
    end_ = end;
    detail_ = detail;
  }
  void setWriteFailed() { writeFailed_ = true; }
  void notifyEnded() {
    if (onEnded_) onEnded_();
  }

 private:
  End end_ = End::Running;
  QString detail_;
  bool writeFailed_ = false;
  std::function<void()> onEnded_;
};

// The run in the helper program at helperPath, started at once: the request goes to its
// standard input; its standard error gives the detail of a failure, and the fixed line
// of a plan that could not be written (replace_file.h). Destroying a run that still goes
// on ends the child first.
class ProcessRun : public OptimiserRun {
 public:
  ProcessRun(const QString& helperPath, const CalcRequest& request);
  ~ProcessRun() override;

  bool waitForEnd(int msecs) override;
  void stop() override;

 private:
  // Takes the end from the child's exit once it has gone.
  void settle();

  std::unique_ptr<QProcess> process_;
  QString tempFile_;  // where the child's writer puts a plan before it renames it
  bool stopping_ = false;
  bool waiting_ = false;
};

}  // namespace kestor
