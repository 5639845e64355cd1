// The file chooser "CHOOSE  FILE": a file name picked by mounted file system, directory,
// name pattern and name, and for reading a part list a quantity multiplier. The file
// commands open it with a mode (kept in ModuleState::FileMode); OK builds the full path
// and hands it to the operation of that mode. It is not modal, and hiding it keeps the
// directory and the multiplier for the next opening.
#pragma once

#include "filemode.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestor {

class Platform;
struct ModuleState;

class ChFile : public QWidget {
  Q_OBJECT

 public:
  ChFile(ModuleState& state, Platform& platform, QWidget* parent = nullptr);

  // Sets the chooser up for a mode and shows it: FileMode, the multiplier shown for
  // reading an input list, the pattern and name for the mode ("*.out" for the report,
  // "*.pdf" for its PDF, "*.csv" for the plan as CSV), and the name field locked when
  // only an existing file may be picked.
  void open(FileMode mode);

  // The full path built by the last OK.
  QString filePath() const { return filePath_; }

  // The directory the directory list stands in.
  QString dirPath() const { return dirPath_; }

  // The operations OK calls, by FileMode; set by the window that owns the chooser.
  std::function<void(const QString& path, int16_t multiplier)> loadInputFile;
  std::function<void(const QString& path)> saveInputFile;
  // The rack of the STOCK window from and to an input list file.
  std::function<void(const QString& path, int16_t multiplier)> loadStockFile;
  std::function<void(const QString& path)> saveStockFile;
  std::function<void(const QString& path)> writeReportFile;
  std::function<void(const QString& path)> writeReportPdf;
  std::function<void(const QString& path)> writeReportCsv;

 protected:
  // Closing by the window frame does what CANCEL does: the chooser is hidden and keeps
  // its state.
  void closeEvent(QCloseEvent* event) override;

 private:
  void onOk();
  void onCancel();
  void onDriveChanged(int index);
  void onDirActivated(QListWidgetItem* item);
  void onPatternChanged();
  void onFileChosen();

  // The multiplier typed into Qty, or 0 (after a message) when it is not a whole number
  // from 1 to 32767.
  int16_t ValidateQuantity();

  // Moves the directory list to path: both lists are read anew and the name is emptied.
  void setDirPath(const QString& path);
  void fillDirList();
  void fillFileList();
  void fillDriveList();
  void syncDriveToDir();

  ModuleState& state_;
  Platform& platform_;
  QString dirPath_;
  QString filePath_;
  QStringList nameFilters_;

  QLabel* label1_ = nullptr;
  QLineEdit* fname_ = nullptr;
  QListWidget* file_ = nullptr;
  QLabel* labelDir_ = nullptr;
  QListWidget* dir_ = nullptr;
  QLabel* labelPattern_ = nullptr;
  QComboBox* pattern_ = nullptr;
  QLabel* labelDrive_ = nullptr;
  QComboBox* drive_ = nullptr;
  QLabel* labelQty_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace kestor
