#include "ChFile.h"

#include "messages.h"
#include "modulestate.h"
#include "numtext.h"
#include "platform.h"
#include "twips.h"
#include "volumes.h"
#include "winfont.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace kestor {
namespace {

// The pattern a mode opens with; a report names its file after that pattern too.
QString PatternFor(FileMode mode) {
  const std::string_view pattern = OpeningPattern(mode);
  return QString::fromLatin1(pattern.data(), static_cast<qsizetype>(pattern.size()));
}

// Item data of the directory list: the entry's full path and its depth in the tree.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// Draws the directory list as a tree: each entry moved right by its depth.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + indent(option) * index.data(kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += indent(option) * index.data(kLevelRole).toInt();
    return size;
  }

 private:
  static int indent(const QStyleOptionViewItem& option) {
    return option.fontMetrics.horizontalAdvance(QLatin1Char('M'));
  }
};

QString CleanAbsolute(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The pattern text as name filters: several patterns may be separated by ';'. "*.*"
// stands for every file, names without a dot included.
QStringList NameFilters(const QString& pattern) {
  QStringList filters;
  for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString p = part.trimmed();
    if (p.isEmpty()) continue;
    filters << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
  }
  return filters;
}

}  // namespace

ChFile::ChFile(ModuleState& state, Platform& platform, QWidget* parent)
    : QWidget(parent), state_(state), platform_(platform) {
  setObjectName(QStringLiteral("ChFile"));
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("CHOOSE  FILE"));
  setFont(WindowFont());
  setGeometry(TwipsRect(this, 2670, 3000, 7050, 4050));

  auto makeLabel = [this](const char* name, const QString& caption) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(name));
    return label;
  };

  label1_ = makeLabel("Label1", QStringLiteral("Choose  File "));
  PlaceTwips(label1_, 480, 240, 1815, 255);

  fname_ = new QLineEdit(this);
  fname_->setObjectName(QStringLiteral("FName"));
  PlaceTwips(fname_, 480, 600, 2055, 375);

  file_ = new QListWidget(this);
  file_->setObjectName(QStringLiteral("File"));
  file_->setSelectionMode(QAbstractItemView::SingleSelection);
  PlaceTwips(file_, 480, 1080, 2295, 1785);

  labelDir_ = makeLabel("LabelDir", QStringLiteral("Choose  Directory"));
  PlaceTwips(labelDir_, 2880, 240, 2295, 375);

  dir_ = new QListWidget(this);
  dir_->setObjectName(QStringLiteral("Dir"));
  dir_->setSelectionMode(QAbstractItemView::SingleSelection);
  dir_->setItemDelegate(new IndentDelegate(dir_));
  PlaceTwips(dir_, 2760, 600, 2295, 2280);

  labelPattern_ = makeLabel("LabelPattern", QStringLiteral("File  Pattern"));
  PlaceTwips(labelPattern_, 480, 3120, 1935, 255);

  pattern_ = new QComboBox(this);
  pattern_->setObjectName(QStringLiteral("Pattern"));
  pattern_->setEditable(true);
  pattern_->setInsertPolicy(QComboBox::NoInsert);  // the list of patterns stays as it is
  pattern_->setCompleter(nullptr);  // what is typed is the pattern, not an entry it starts
  pattern_->addItems({QStringLiteral("*.*"), QStringLiteral("*.dat"), QStringLiteral("*.inp"),
                      QStringLiteral("*.out")});
  pattern_->setEditText(QStringLiteral("*.*"));
  PlaceTwips(pattern_, 480, 3480, 2295, 315);

  labelDrive_ = makeLabel("LabelDrive", QStringLiteral("Choose  Drive"));
  PlaceTwips(labelDrive_, 3000, 3120, 2175, 375);

  drive_ = new QComboBox(this);
  drive_->setObjectName(QStringLiteral("Drive"));
  PlaceTwips(drive_, 3000, 3480, 2055, 315);

  labelQty_ = makeLabel("LabelQty", QStringLiteral("Quantity"));
  PlaceTwips(labelQty_, 5400, 240, 1335, 375);

  qty_ = new QLineEdit(QStringLiteral("1"), this);
  qty_->setObjectName(QStringLiteral("Qty"));
  PlaceTwips(qty_, 5400, 600, 855, 375);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OK"));
  PlaceTwips(ok_, 5400, 1560, 1335, 495);

  cancel_ = new QPushButton(QStringLiteral("CANCEL"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  PlaceTwips(cancel_, 5400, 2520, 1335, 375);

  QWidget::setTabOrder(ok_, fname_);
  QWidget::setTabOrder(fname_, file_);
  QWidget::setTabOrder(file_, dir_);
  QWidget::setTabOrder(dir_, cancel_);
  QWidget::setTabOrder(cancel_, drive_);
  QWidget::setTabOrder(drive_, qty_);
  QWidget::setTabOrder(qty_, pattern_);
  ok_->setFocus();  // the first control of the tab order has the focus when first shown

  // The lists start in the working directory with the pattern "*.*".
  nameFilters_ = NameFilters(pattern_->currentText());
  dirPath_ = CleanAbsolute(QDir::currentPath());
  fillDriveList();
  fillDirList();
  fillFileList();

  connect(ok_, &QPushButton::clicked, this, &ChFile::onOk);
  connect(cancel_, &QPushButton::clicked, this, &ChFile::onCancel);
  connect(drive_, &QComboBox::currentIndexChanged, this, &ChFile::onDriveChanged);
  connect(dir_, &QListWidget::itemActivated, this, &ChFile::onDirActivated);
  // Typing into the pattern and picking an entry of its list are handled alike.
  connect(pattern_, &QComboBox::editTextChanged, this, &ChFile::onPatternChanged);
  connect(pattern_, &QComboBox::textActivated, this, &ChFile::onPatternChanged);
  connect(file_, &QListWidget::itemSelectionChanged, this, &ChFile::onFileChosen);
  connect(file_, &QListWidget::itemClicked, this, &ChFile::onFileChosen);
}

void ChFile::open(FileMode mode) {
  const bool reading = ReadsInputList(mode);
  state_.FileMode = mode;
  labelQty_->setVisible(reading);
  qty_->setVisible(reading);

  // The directory and the drives may have changed since the last opening.
  fillDriveList();
  if (!QFileInfo(dirPath_).isDir()) {
    QString existing = dirPath_;
    while (!QFileInfo(existing).isDir() && !QDir(existing).isRoot())
      existing = CleanAbsolute(existing + QStringLiteral("/.."));
    setDirPath(existing);
  } else {
    fillDirList();
  }

  // Setting the pattern reads the file list anew even when its text stays the same.
  {
    const QSignalBlocker block(pattern_);
    pattern_->setEditText(PatternFor(mode));
  }
  onPatternChanged();
  fname_->setText(WritesReport(mode) ? PatternFor(mode) : QString());

  // A chooser that is already shown comes to the front; a hidden one does so by showing.
  const bool wasShown = isVisible();
  show();
  if (wasShown) raise();
  activateWindow();
  fname_->setReadOnly(reading);
}

void ChFile::onOk() {
  const QString prefix = dirPath_.endsWith(QLatin1Char('/')) ? dirPath_ : dirPath_ + QLatin1Char('/');
  filePath_ = prefix + fname_->text();

  switch (state_.FileMode) {
    case FileMode::ReadInput:
    case FileMode::AddInput: {
      const int16_t multiplier = ValidateQuantity();
      if (multiplier == 0) return;  // the chooser stays open
      if (loadInputFile) loadInputFile(filePath_, multiplier);
      break;
    }
    case FileMode::WriteInput:
      if (saveInputFile) saveInputFile(filePath_);
      break;
    case FileMode::ReadStock: {
      const int16_t multiplier = ValidateQuantity();
      if (multiplier == 0) return;  // the chooser stays open
      if (loadStockFile) loadStockFile(filePath_, multiplier);
      break;
    }
    case FileMode::WriteStock:
      if (saveStockFile) saveStockFile(filePath_);
      break;
    case FileMode::ReportFile:
      if (writeReportFile) writeReportFile(filePath_);
      break;
    case FileMode::ReportPdf:
      if (writeReportPdf) writeReportPdf(filePath_);
      break;
    case FileMode::PlanCsv:
      if (writeReportCsv) writeReportCsv(filePath_);
      break;
    case FileMode::None:
      break;
  }
  // Hidden also when the operation reported a failure: it has shown its own message.
  hide();
}

void ChFile::onCancel() { hide(); }

void ChFile::closeEvent(QCloseEvent* event) {
  onCancel();
  event->accept();
}

int16_t ChFile::ValidateQuantity() {
  const std::string text = qty_->text().toStdString();
  const std::optional<double> value = NumericValue(text);
  // A multiplier above 32767 is no 16-bit whole number either, and no quantity could be
  // multiplied by it.
  if (!value || *value != std::floor(*value) || *value < 1 || *value > 32767) {
    platform_.message(this, QString::fromLatin1(kQtyNotInteger),
                      Platform::Buttons::Ok);
    return 0;
  }
  qty_->setFocus();
  return static_cast<int16_t>(*value);
}

void ChFile::onDriveChanged(int index) {
  if (index < 0) return;
  setDirPath(drive_->itemData(index).toString());
}

void ChFile::onDirActivated(QListWidgetItem* item) {
  if (!item) return;
  const QString path = item->data(kPathRole).toString();
  if (path != dirPath_) setDirPath(path);
}

void ChFile::onPatternChanged() {
  nameFilters_ = NameFilters(pattern_->currentText());
  fillFileList();
  fname_->setText(pattern_->currentText());
}

void ChFile::onFileChosen() {
  const QList<QListWidgetItem*> selected = file_->selectedItems();
  if (!selected.isEmpty()) fname_->setText(selected.first()->text());
}

void ChFile::setDirPath(const QString& path) {
  dirPath_ = CleanAbsolute(path);
  fillDirList();
  fillFileList();
  syncDriveToDir();
  fname_->clear();
}

void ChFile::fillDirList() {
  const QSignalBlocker block(dir_);
  dir_->clear();
  const QStyle* style = this->style();
  const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);

  // The path from the root down to the current directory, one entry per level.
  QStringList parts = dirPath_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path = QStringLiteral("/");
  int level = 0;
  auto add = [this, &level](const QString& text, const QString& full, const QIcon& icon) {
    auto* item = new QListWidgetItem(icon, text, dir_);
    item->setData(kPathRole, full);
    item->setData(kLevelRole, level);
    return item;
  };
  QListWidgetItem* current = add(QStringLiteral("/"), path, open);
  for (const QString& part : parts) {
    ++level;
    path = path.endsWith(QLatin1Char('/')) ? path + part : path + QLatin1Char('/') + part;
    current = add(part, path, open);
  }

  // Then the subdirectories of the current directory, one level further in.
  ++level;
  const QDir here(dirPath_);
  const QStringList subdirs =
      here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : subdirs) add(name, here.filePath(name), closed);

  dir_->setCurrentItem(current);
}

void ChFile::fillFileList() {
  const QSignalBlocker block(file_);
  file_->clear();
  QDir here(dirPath_);
  here.setNameFilters(nameFilters_);
  file_->addItems(here.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void ChFile::fillDriveList() {
  // The root, the home directory and the volumes that hold user files; the volume of
  // the current directory as well, wherever it lies, so that the list can show it.
  std::vector<MountedVolume> volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    volumes.push_back({QFile::encodeName(CleanAbsolute(volume.rootPath())).toStdString(),
                       volume.device().toStdString(), volume.fileSystemType().toStdString()});
  }
  QStringList roots;
  for (const std::string& root :
       DriveRoots(volumes, QFile::encodeName(CleanAbsolute(QDir::homePath())).toStdString())) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(root));
    if (QFileInfo(path).isDir()) roots << path;
  }
  const QString mine = CleanAbsolute(QStorageInfo(dirPath_).rootPath());
  if (!roots.contains(mine)) roots << mine;

  const QSignalBlocker block(drive_);
  drive_->clear();
  for (const QString& root : roots) drive_->addItem(root, root);
  syncDriveToDir();
}

// Shows in the drive list the file system the current directory lies on, without
// moving the directory.
void ChFile::syncDriveToDir() {
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < drive_->count(); ++i) {
    const QString root = drive_->itemData(i).toString();
    const bool contains = root == QLatin1String("/") || dirPath_ == root ||
                          dirPath_.startsWith(root + QLatin1Char('/'));
    if (contains && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  const QSignalBlocker block(drive_);
  drive_->setCurrentIndex(best);
}

}  // namespace kestor
