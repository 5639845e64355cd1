#include "Finput.h"

#include "ChFile.h"
#include "Output.h"
#include "Printt.h"
#include "Stock.h"
#include "calcrequest.h"
#include "calcrun.h"
#include "messages.h"
#include "numtext.h"
#include "platform.h"
#include "rack.h"
#include "twips.h"
#include "winfont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <iterator>
#include <string>

namespace kestor {
namespace {

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

QString Qs(const std::string& s) { return QString::fromStdString(s); }

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

QLineEdit* MakeField(QWidget* parent, const QString& name, const QFont& font) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setFont(font);
  return field;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

Finput::Finput(Platform& platform, QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      optimiserName_(QString::fromLatin1(kDefaultOptimiser.data(),
                                         static_cast<qsizetype>(kDefaultOptimiser.size()))) {
  rack_ = std::make_unique<RackStore>(QDir::currentPath().toStdString());
  setObjectName(QStringLiteral("Finput"));
  setWindowTitle(QStringLiteral("INPUT"));
  setFont(WindowFont());
  buildControls();
  setGeometry(TwipsRect(this, 1125, 1590, 7065, 5730));

  state_.NextSlot = 1;
  printt_ = std::make_unique<Printt>(*this);
  printt_->show();
  show();
  activateWindow();
  length_->setFocus();

  const RackLoad load = rack_->load();
  if (load.status == RackLoad::Status::KeptAside)
    platform_.message(this, QString::fromLatin1(kRackKeptAside) + QString::fromStdString(load.keptAs),
                      Platform::Buttons::Ok);
  else if (load.status == RackLoad::Status::Stuck)
    platform_.message(this, QString::fromLatin1(kRackStuck), Platform::Buttons::Ok);
}

Finput::~Finput() {
  abandonRun();
  for (auto& window : adopted_) delete window.data();
}

void Finput::adoptWindow(QWidget* window) {
  if (window) adopted_.emplace_back(window);
}

void Finput::buildControls() {
  const QFont bold = SansFont(9.75, true);

  labelLength_ = MakeLabel(this, "LabelLength", QStringLiteral("Length"));
  PlaceTwips(labelLength_, 360, 120, 1095, 255);
  length_ = MakeField(this, QStringLiteral("Length"), bold);
  PlaceTwips(length_, 360, 360, 1215, 375);
  labelQty_ = MakeLabel(this, "LabelQty", QStringLiteral("Quantity"));
  PlaceTwips(labelQty_, 1680, 120, 855, 255);
  qty_ = MakeField(this, QStringLiteral("Qty"), bold);
  PlaceTwips(qty_, 1680, 360, 735, 375);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("List"));
  list_->setFont(bold);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(false);
  PlaceTwips(list_, 360, 840, 2055, 2460);

  add_ = MakeButton(this, "Add", QStringLiteral("ADD"));
  PlaceTwips(add_, 2640, 360, 1335, 375);
  change_ = MakeButton(this, "Change", QStringLiteral("CHANGE"));
  PlaceTwips(change_, 2640, 960, 1335, 375);
  delete_ = MakeButton(this, "Delete", QStringLiteral("DELETE"));
  PlaceTwips(delete_, 2640, 1800, 1335, 375);
  deleteAll_ = MakeButton(this, "DeleteAll", QStringLiteral("DELETE  ALL"));
  PlaceTwips(deleteAll_, 2640, 2640, 1335, 375);
  restore_ = MakeButton(this, "Restore", QStringLiteral("RESTORE LAST"));
  PlaceTwips(restore_, 2640, 3240, 1335, 495);
  read_ = MakeButton(this, "Read", QStringLiteral("READ  from  file"));
  PlaceTwips(read_, 360, 4080, 1335, 495);
  fadd_ = MakeButton(this, "Fadd", QStringLiteral("ADD  from  file"));
  PlaceTwips(fadd_, 1920, 4080, 1335, 495);
  write_ = MakeButton(this, "Write", QStringLiteral("WRITE  to  file"));
  PlaceTwips(write_, 3480, 4080, 1215, 495);
  readme_ = MakeButton(this, "Readme", QStringLiteral("READ ME"));
  PlaceTwips(readme_, 1200, 5160, 2055, 495);

  labelBar_ = MakeLabel(this, "LabelBar", QStringLiteral("BAR  LENGTHS"));
  PlaceTwips(labelBar_, 4920, 120, 1455, 255);
  for (int i = 0; i < 4; ++i) {
    lbar_[i] = MakeField(this, QStringLiteral("LBar%1").arg(i), bold);
    PlaceTwips(lbar_[i], 4920, 480 + 480 * i, 1215, 375);
  }
  wcut_ = MakeField(this, QStringLiteral("WCut"), bold);
  wcut_->setText(QStringLiteral("0"));
  PlaceTwips(wcut_, 4920, 3120, 855, 375);
  labelCut_ = MakeLabel(this, "LabelCut", QStringLiteral("CUT  WIDTH"));
  PlaceTwips(labelCut_, 5880, 3240, 1095, 255);
  cut_ = MakeButton(this, "Cut", QStringLiteral("CUT"));
  PlaceTwips(cut_, 5040, 3840, 1815, 735);
  end_ = MakeButton(this, "End", QStringLiteral("END"));
  PlaceTwips(end_, 5760, 4680, 1095, 615);
  // CUT's choice of optimiser, in the free space between the cut width and CUT.
  leastStock_ = new QCheckBox(QStringLiteral("LEAST STOCK"), this);
  leastStock_->setObjectName(QStringLiteral("LeastStock"));
  leastStock_->setAccessibleName(leastStock_->text());
  leastStock_->setChecked(false);
  PlaceTwips(leastStock_, 4920, 3540, 2055, 270);

  // The rack: STOCK and FROM STOCK in the free space between the bar lengths and the cut
  // width; both take the focus after the window's own cycle.
  stockButton_ = MakeButton(this, "StockButton", QStringLiteral("STOCK"));
  stockButton_->setAccessibleName(stockButton_->text());
  PlaceTwips(stockButton_, 4920, 2340, 1215, 375);
  fromStock_ = new QCheckBox(QStringLiteral("FROM STOCK"), this);
  fromStock_->setObjectName(QStringLiteral("FromStock"));
  fromStock_->setAccessibleName(fromStock_->text());
  PlaceTwips(fromStock_, 4920, 2775, 2055, 270);
  connect(stockButton_, &QPushButton::clicked, this, [this] {
    Stock* window = stockWindow();
    window->show();
    window->raise();
    window->activateWindow();
  });
  buildRunControls();
  buildSheetControls();

  // The window's own cycle first, so that Tab from the cut width reaches CUT; the
  // controls added to it come after READ ME, from the top down (STOP only while it is
  // shown).
  QWidget* const order[] = {length_,  qty_,     add_,     change_,      delete_,    deleteAll_,
                            restore_, list_,    read_,    write_,       fadd_,      lbar_[0],
                            lbar_[1], lbar_[2], lbar_[3], wcut_,        cut_,       end_,
                            readme_,  stockButton_, fromStock_, leastStock_, stop_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // Text the user types or edits into Length is taken as it reads.
  connect(length_, &QLineEdit::textEdited, this, [this] { selected_.reset(); });
  connect(add_, &QPushButton::clicked, this, &Finput::onAdd);
  connect(change_, &QPushButton::clicked, this, &Finput::onChange);
  connect(delete_, &QPushButton::clicked, this, &Finput::onDelete);
  connect(deleteAll_, &QPushButton::clicked, this, &Finput::onDeleteAll);
  connect(restore_, &QPushButton::clicked, this, &Finput::onRestore);
  connect(read_, &QPushButton::clicked, this, &Finput::onRead);
  connect(fadd_, &QPushButton::clicked, this, &Finput::onFadd);
  connect(write_, &QPushButton::clicked, this, &Finput::onWrite);
  connect(readme_, &QPushButton::clicked, this, &Finput::onReadme);
  connect(cut_, &QPushButton::clicked, this, &Finput::onCut);
  connect(leastStock_, &QCheckBox::toggled, this, [this](bool on) {
    const std::string_view name = kOptimiserNames[on ? 1 : 0];
    setOptimiserName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  });
  connect(end_, &QPushButton::clicked, this, &Finput::close);
  // A line chosen by mouse or keyboard changes the selection; a click on the line that is
  // already selected changes nothing, so the click is taken as well. Tabbing into the list
  // only moves its cursor and selects nothing.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { onSelect(SelectedRow()); });
  connect(list_, &QListWidget::itemClicked, this, [this] { onSelect(SelectedRow()); });
}

void Finput::setEntryTexts(const QString& length, const QString& qty) {
  selected_.reset();
  length_->setText(length);
  qty_->setText(qty);
}

Stock* Finput::stockWindow() {
  if (!stock_) {
    stock_ = new Stock(*rack_, platform_);
    adoptWindow(stock_);
    // The file commands of the rack go through the file chooser. The rack is replaced
    // only once a file has been read whole, but asked about first as the part list is.
    connect(stock_, &Stock::readRequested, this, [this] {
      if (!rack_->rack().empty() &&
          platform_.message(stock_, QString::fromLatin1(kConfirmClear),
                            Platform::Buttons::YesNo) != Platform::Answer::Yes)
        return;
      chooser()->open(FileMode::ReadStock);
    });
    connect(stock_, &Stock::writeRequested, this,
            [this] { chooser()->open(FileMode::WriteStock); });
  }
  return stock_;
}

bool Finput::fromStock() const { return fromStock_->isChecked(); }

bool Finput::leastStock() const { return leastStock_->isChecked(); }

QLineEdit* Finput::FieldOf(EntryField field) const {
  switch (field) {
    case EntryField::Length:
      return length_;
    case EntryField::Quantity:
      return qty_;
    case EntryField::None:
      break;
  }
  return nullptr;
}

void Finput::ShowRefusal(const Refusal& refusal) {
  platform_.message(this, QString::fromLatin1(refusal.message), Platform::Buttons::Ok);
  if (QLineEdit* field = FieldOf(refusal.field)) field->setFocus();
}

std::optional<EntryCheck> Finput::ValidateEntry() {
  EntryCheck check = CheckEntry(Text(length_), Text(qty_));
  if (check.refusal) {
    ShowRefusal(check.refusal);
    return std::nullopt;
  }
  check.length = EntryLength();
  return check;
}

Finput::AddResult Finput::addEntry(bool loadingFile) {
  const std::string lengthText = Text(length_);
  // A record whose length is a number too large to store makes the file damaged; typed,
  // the field's own check refuses it.
  if (loadingFile && IsNumeric(lengthText) && !SingleValue(lengthText)) return AddResult::Damaged;
  const std::optional<EntryCheck> entry = ValidateEntry();
  if (!entry) return AddResult::Refused;

  if (const Refusal refusal = state_.refusal(entry->length, entry->quantity)) {
    if (loadingFile) return AddResult::Damaged;
    ShowRefusal(refusal);
    return AddResult::Refused;
  }

  InsertPart(entry->length, static_cast<int16_t>(entry->quantity));
  selected_.reset();
  qty_->clear();
  length_->clear();
  length_->setFocus();
  printt_->setCutToLengthEnabled(false);
  return AddResult::Added;
}

void Finput::InsertPart(double length, int16_t quantity) {
  const PartTable::Placed placed = state_.insert(length, quantity);
  if (placed.slot == 0) return;  // addEntry refuses what the table cannot take
  // A merge rebuilds its line in the same place with the new total.
  if (placed.merged) RemoveLine(placed.slot - 1);
  InsertLine(placed.slot - 1);
}

int Finput::SelectedRow() const {
  const int row = list_->currentRow();
  if (row < 0) return -1;
  const QListWidgetItem* item = list_->item(row);
  return item && item->isSelected() ? row : -1;
}

void Finput::RemoveLine(int row) {
  listBusy_ = true;
  const bool wasCurrent = list_->currentRow() == row;
  delete list_->takeItem(row);
  // The removed line was the selection; no other line becomes selected in its place.
  if (wasCurrent) {
    list_->setCurrentRow(-1);
    list_->clearSelection();
  }
  listBusy_ = false;
}

void Finput::InsertLine(int row) {
  auto* item = new QListWidgetItem(Qs(state_.lineText(row + 1)));
  listBusy_ = true;
  list_->insertItem(row, item);
  listBusy_ = false;
}

double Finput::EntryLength() const {
  if (selected_ && length_->text() == selected_->text) return selected_->length;
  return *NumericValue(Text(length_));
}

void Finput::onAdd() { addEntry(false); }

void Finput::onDelete() {
  const int row = SelectedRow();
  if (row < 0) {
    platform_.message(this, QString::fromLatin1(kChooseDelete), Platform::Buttons::Ok);
    return;
  }
  state_.remove(row + 1);
  RemoveLine(row);
  printt_->setCutToLengthEnabled(false);
}

void Finput::onChange() {
  const int row = SelectedRow();
  if (row < 0) {
    platform_.message(this, QString::fromLatin1(kChooseChange), Platform::Buttons::Ok);
    return;
  }
  const std::optional<EntryCheck> entry = ValidateEntry();
  if (!entry) return;
  // The line goes only when its replacement can be taken, so a refused entry loses
  // nothing.
  if (const Refusal refusal = state_.refusal(entry->length, entry->quantity, row + 1)) {
    ShowRefusal(refusal);
    return;
  }
  onDelete();
  onAdd();
}

void Finput::onSelect(int row) {
  if (listBusy_ || row < 0 || row + 1 >= state_.NextSlot) return;
  const QString text = Qs(ShortForm(state_.PartLen[row + 1]));
  const double length = state_.selectionLength(row + 1);
  length_->setText(text);
  selected_ = SelectedLength{text, length};
  qty_->setText(QString::number(state_.PartQty[row + 1]));
  length_->setFocus();
}

void Finput::onDeleteAll() { confirmClearAll(); }

bool Finput::confirmClearAll() {
  if (platform_.message(this, QString::fromLatin1(kConfirmClear), Platform::Buttons::YesNo) !=
      Platform::Answer::Yes)
    return false;
  listBusy_ = true;
  list_->clear();
  listBusy_ = false;
  selected_.reset();
  length_->clear();
  qty_->clear();
  length_->setFocus();
  state_.clear();
  printt_->setCutToLengthEnabled(false);
  return true;
}

void Finput::onReadme() {
  const QString path = QDir::current().filePath(QStringLiteral("readme.txt"));
  if (!QFileInfo(path).isFile()) {
    platform_.message(this, QString::fromLatin1(kReadmeMissing), Platform::Buttons::Ok);
    return;
  }
  // The launcher reports later; the window stays usable meanwhile.
  platform_.openViewer(path, [window = QPointer<Finput>(this)](bool shown) {
    if (!shown && window)
      window->platform_.message(window, QString::fromLatin1(kNoViewer), Platform::Buttons::Ok);
  });
}

// END and closing the window by its frame both end the program after asking, so that an
// unsaved part list is not lost by a stray click. A run that goes on is ended first.
void Finput::closeEvent(QCloseEvent* event) {
  if (!ending_) {
    if (platform_.message(this, QString::fromLatin1(kConfirmExit), Platform::Buttons::OkCancel) !=
        Platform::Answer::Ok) {
      event->ignore();
      return;
    }
    ending_ = true;
    abandonRun();
    // The result window, the file chooser and the report window go in this order,
    // whichever of the first two was made first; then any other window this one owns.
    QWidget* const first[] = {output_, chooser_};
    for (QWidget* window : first)
      if (window) window->close();
    for (auto& window : adopted_)
      if (window && window != first[0] && window != first[1]) window->close();
    printt_->close();
  }
  event->accept();
  emit ended();
}

}  // namespace kestor
