#include "qtplatform.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace kestor {

Platform::Answer QtPlatform::message(QWidget* parent, const QString& text, Buttons buttons) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("KESTOR"));
  box.setText(text);
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  }
}

QtPlatform::~QtPlatform() {
  // A launcher still running may be the viewer itself (where the desktop has no file
  // manager, xdg-open runs the viewer and waits for it): it is left running, not killed
  // with the program.
  for (QProcess* process : launchers_) process->disconnect();
  launchers_.clear();
}

void QtPlatform::openViewer(const QString& path, std::function<void(bool shown)> done) {
  // The desktop's launcher starts the default viewer for the file's type and says by its
  // exit status whether it found one; the program goes on while it runs.
  const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (launcher.isEmpty()) {
    done(false);
    return;
  }
  auto* process = new QProcess;
  process->setProgram(launcher);
  process->setArguments({path});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  launchers_.push_back(process);
  auto report = [this, process, done](bool shown) {
    launchers_.erase(std::remove(launchers_.begin(), launchers_.end(), process),
                     launchers_.end());
    process->disconnect();
    process->deleteLater();
    done(shown);
  };
  QObject::connect(process, &QProcess::finished, process,
                   [report](int code, QProcess::ExitStatus status) {
                     report(status == QProcess::NormalExit && code == 0);
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [report](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) report(false);
                   });
  process->start();
}

QDate QtPlatform::today() { return QDate::currentDate(); }

std::unique_ptr<QPrinter> QtPlatform::printer() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool QtPlatform::choosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  // The report is always printed whole: there is no selection, current page or range.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  return dialog.exec() == QDialog::Accepted;
}

void QtPlatform::previewPrint(QWidget* parent, QPrinter& printer,
                              const std::function<void(QPrinter&)>& paint) {
  QPrintPreviewDialog dialog(&printer, parent);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&paint](QPrinter* target) { paint(*target); });
  dialog.exec();
}

std::unique_ptr<OptimiserRun> QtPlatform::startOptimiser(const CalcRequest& request) {
  return std::make_unique<ProcessRun>(
      QCoreApplication::applicationDirPath() + QStringLiteral("/kestor_calc"), request);
}

}  // namespace kestor
