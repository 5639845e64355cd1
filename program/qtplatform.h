// The desktop services for the real program: Qt message boxes, the desktop's default
// viewer, the system clock, the default printer and the optimiser library next to the
// program.
#pragma once

#include "platform.h"

#include <QLibrary>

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
  CalcFunction calc(QString* error) override;

 private:
  // The optimiser, loaded at the first call of calc() and kept loaded from then on.
  QLibrary library_;
  CalcFunction calc_ = nullptr;
  // Launchers of the viewer that have not reported yet.
  std::vector<QProcess*> launchers_;
};

}  // namespace kestor
