// Services of the desktop that the windows use: message boxes, the viewer for the user
// guide, today's date, the printer and the runs of the optimiser. The windows receive a
// Platform; the program passes the Qt one (qtplatform.h), tests pass a stand-in that
// answers message boxes from a script and records what was asked.
#pragma once

#include "optimiserrun.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace kestor {

class Platform {
 public:
  enum class Buttons { Ok, OkCancel, YesNo };
  enum class Answer { Ok, Cancel, Yes, No };

  virtual ~Platform() = default;

  // A modal message box titled "KESTOR" with the given text and buttons; returns the
  // button pressed (closing the box counts as Cancel or No).
  virtual Answer message(QWidget* parent, const QString& text, Buttons buttons) = 0;

  // Starts the desktop's viewer for a file and returns at once. done is called later, on
  // this thread, when the start has been reported: false when no viewer could be
  // started or the launcher found none that can show the file.
  virtual void openViewer(const QString& path, std::function<void(bool shown)> done) = 0;

  // Today's date.
  virtual QDate today() = 0;

  // The printer for the calculation report, or nullptr when none is available.
  virtual std::unique_ptr<QPrinter> printer() = 0;

  // The system's print dialog for printer: the user picks the printer and its settings,
  // which printer takes on. True when the user accepted them.
  virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;

  // The print preview of what paint puts on printer, page by page and with zoom; paint is
  // called whenever the preview is drawn anew. Returns when the user has closed it.
  virtual void previewPrint(QWidget* parent, QPrinter& printer,
                            const std::function<void(QPrinter&)>& paint) = 0;

  // Starts one run of the optimiser for the request (the library it names, the result
  // file, the arguments of _calc). The run may have ended already when this returns; one
  // that cannot be started or cannot load its library says so in its end().
  virtual std::unique_ptr<OptimiserRun> startOptimiser(const CalcRequest& request) = 0;
};

}  // namespace kestor
