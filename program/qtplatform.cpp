#include "qtplatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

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

bool QtPlatform::openViewer(const QString& path) {
  // Hands the file to the desktop, which starts its default viewer and does not wait.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QDate QtPlatform::today() { return QDate::currentDate(); }

std::unique_ptr<QPrinter> QtPlatform::printer() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

CalcFunction QtPlatform::calc(QString* error) {
  if (calc_) return calc_;
  if (!library_.isLoaded()) {
    library_.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/kestor_2"));
    if (!library_.load()) {
      if (error) *error = library_.errorString();
      return nullptr;
    }
  }
  calc_ = reinterpret_cast<CalcFunction>(library_.resolve("_calc"));
  if (!calc_ && error) *error = library_.errorString();
  return calc_;
}

}  // namespace kestor
