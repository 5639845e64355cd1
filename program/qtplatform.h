// The desktop services for the real program: Qt message boxes, the desktop's default
// viewer, the system clock, the default printer, Qt's print dialog and print preview, and
// the helper program kestor_calc next to the program, which runs the optimiser library
// that lies beside it.
#pragma once

#include "platform.h"

#include <vector>

class QProcess;

namespace kestor {

class QtPlatform : public Platform {
 public:
  Answer message(QWidget* parent, const QString& text, Buttons buttons) override;
  ~QtPlatform() override;
  void openViewer(const QString& path, std::function<void(bool shown)> done) override;
  QDate today() override;
  std::unique_ptr<QPrinter> printer() override;
  bool choosePrinter(QWidget* parent, QPrinter& printer) override;
  void previewPrint(QWidget* parent, QPrinter& printer,
                    const std::function<void(QPrinter&)>& paint) override;
  std::unique_ptr<OptimiserRun> startOptimiser(const CalcRequest& request) override;

 private:
  // Launchers of the viewer that have not reported yet.
  std::vector<QProcess*> launchers_;
};

}  // namespace kestor
