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

#include <cmath>
#include <iterator>
#include <string>

namespace kestor {
namespace {

constexpr int kCapacity = 100;          // part lengths the table and the optimiser can take
constexpr double kMaxQuantity = 32767;  // quantities are 16-bit signed
// Item data of a list line: the length as entered, from which the line was built.
constexpr int kEnteredLengthRole = Qt::UserRole;

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// A list line: the display form of the length as entered, one blank, the display form of
// the quantity.
QString LineText(double length, int16_t quantity) {
  return Qs(DisplayForm(length) + " " + DisplayForm(static_cast<double>(quantity)));
}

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
  }
  return stock_;
}

bool Finput::fromStock() const { return fromStock_->isChecked(); }

bool Finput::leastStock() const { return leastStock_->isChecked(); }

bool Finput::ValidateEntry() {
  // A length that does not fit a stored (single-precision) length is no length at all.
  if (!SingleValue(Text(length_))) {
    platform_.message(this, QString::fromLatin1(kLengthNotDecimal), Platform::Buttons::Ok);
    length_->setFocus();
    return false;
  }
  const auto quantity = NumericValue(Text(qty_));
  if (quantity && *quantity == std::floor(*quantity) && std::floor(*quantity) > 0) return true;
  platform_.message(this, QString::fromLatin1(kQtyNotInteger), Platform::Buttons::Ok);
  qty_->setFocus();
  return false;
}

int Finput::FindSlot(float L) const {
  int a = 1;
  while (a < state_.NextSlot && L < state_.PartLen[a]) ++a;
  return a;
}

const char* Finput::TableRefusal(float L, double quantity, int ignoredSlot,
                                 QLineEdit** field) const {
  // The sorted search of InsertPart ends at the first slot not above L; it needs every
  // stored length above 0 to stop at the end mark.
  if (!(L > 0) || !std::isfinite(L)) {
    *field = length_;
    return kLengthNotPositive;
  }
  if (quantity > kMaxQuantity) {
    *field = qty_;
    return kQtyTooLarge;
  }
  const int a = FindSlot(L);
  const bool merges = a < state_.NextSlot && state_.PartLen[a] == L && a != ignoredSlot;
  if (merges) {
    if (state_.PartQty[a] + quantity > kMaxQuantity) {
      *field = qty_;
      return kMergeTooLarge;
    }
  } else if (ignoredSlot == 0 && state_.NextSlot > kCapacity) {
    *field = length_;
    return kTableFull;
  }
  return nullptr;
}

Finput::AddResult Finput::addEntry(bool loadingFile) {
  const std::string lengthText = Text(length_);
  // A record whose length is a number too large to store makes the file damaged; typed,
  // the field's own check refuses it.
  if (loadingFile && IsNumeric(lengthText) && !SingleValue(lengthText)) return AddResult::Damaged;
  if (!ValidateEntry()) return AddResult::Refused;

  const double length = EntryLength();
  const double quantity = std::floor(*NumericValue(Text(qty_)));
  const float L = static_cast<float>(length);
  QLineEdit* field = nullptr;
  if (const char* refusal = TableRefusal(L, quantity, 0, &field)) {
    if (loadingFile) return AddResult::Damaged;
    platform_.message(this, QString::fromLatin1(refusal), Platform::Buttons::Ok);
    field->setFocus();
    return AddResult::Refused;
  }

  InsertPart(length, static_cast<int16_t>(quantity));
  selected_.reset();
  qty_->clear();
  length_->clear();
  length_->setFocus();
  printt_->setCutToLengthEnabled(false);
  return AddResult::Added;
}

void Finput::InsertPart(double length, int16_t quantity) {
  const float L = static_cast<float>(length);
  if (!(L > 0) || !std::isfinite(L)) return;  // addEntry refuses these; the search needs L > 0
  int a = 1;
  while (L < state_.PartLen[a]) ++a;
  if (L == state_.PartLen[a]) {
    state_.PartQty[a] = static_cast<int16_t>(state_.PartQty[a] + quantity);
    RemoveLine(a - 1);
    InsertLine(a - 1, length, state_.PartQty[a]);
    return;
  }
  if (state_.NextSlot > kCapacity) return;  // no room: addEntry refuses this as well
  InsertLine(a - 1, length, quantity);
  ++state_.NextSlot;
  for (int i = state_.NextSlot; i >= a + 1; --i) {
    state_.PartLen[i] = state_.PartLen[i - 1];
    state_.PartQty[i] = state_.PartQty[i - 1];
  }
  state_.PartLen[a] = L;
  state_.PartQty[a] = quantity;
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

void Finput::InsertLine(int row, double length, int16_t quantity) {
  auto* item = new QListWidgetItem(LineText(length, quantity));
  item->setData(kEnteredLengthRole, length);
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
  --state_.NextSlot;
  for (int i = row + 1; i <= state_.NextSlot; ++i) {
    state_.PartLen[i] = state_.PartLen[i + 1];
    state_.PartQty[i] = state_.PartQty[i + 1];
  }
  state_.PartLen[state_.NextSlot + 1] = 0;
  RemoveLine(row);
  printt_->setCutToLengthEnabled(false);
}

void Finput::onChange() {
  const int row = SelectedRow();
  if (row < 0) {
    platform_.message(this, QString::fromLatin1(kChooseChange), Platform::Buttons::Ok);
    return;
  }
  if (!ValidateEntry()) return;
  // The line goes only when its replacement can be taken, so a refused entry loses
  // nothing.
  const double length = EntryLength();
  const double quantity = std::floor(*NumericValue(Text(qty_)));
  QLineEdit* field = nullptr;
  if (const char* refusal =
          TableRefusal(static_cast<float>(length), quantity, row + 1, &field)) {
    platform_.message(this, QString::fromLatin1(refusal), Platform::Buttons::Ok);
    field->setFocus();
    return;
  }
  onDelete();
  onAdd();
}

void Finput::onSelect(int row) {
  if (listBusy_ || row < 0 || row + 1 >= state_.NextSlot) return;
  const float stored = state_.PartLen[row + 1];
  const QString text = Qs(ShortForm(stored));
  // The line's length as entered rounds to the stored one and rebuilds the same line;
  // should the two ever differ, the stored value itself is taken.
  const QVariant entered = list_->item(row)->data(kEnteredLengthRole);
  const double length =
      entered.isValid() && static_cast<float>(entered.toDouble()) == stored ? entered.toDouble()
                                                                            : double(stored);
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
  state_.NextSlot = 1;
  for (float& len : state_.PartLen) len = 0;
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
