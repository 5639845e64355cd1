/*
 * Edits the rack by copy and replace: a handler checks what was entered, alters a copy of the
 * store's rack and hands the copy to the store. Once the store has accepted it, the window is
 * filled again from the store and rackChanged() goes out; otherwise the rack stays as it was. Rows
 * are listed in the order of pieces(), so a row number doubles as an index into the rack until the
 * next change. The flag busy_ keeps signals raised by refilling the list or by an open message box
 * from being taken for the user's actions.
 */
#include "Stock.h"

#include "messages.h"
#include "numtext.h"
#include "platform.h"
#include "rack.h"
#include "twips.h"
#include "winfont.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>
#include <iterator>

namespace kestor {
namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// The length a line shows and its field takes: as entered when that rounds to the stored
// length, else the stored one.
double ShownLength(const RackPiece& p) {
  // For an entered 0.1 the stored float is about 0.1000000015; casting 0.1 to float gives that
  // same value, so 0.1 is returned and not the stored value's stray digits.
  return static_cast<float>(p.entered) == p.length ? p.entered : double(p.length);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

QLineEdit* MakeField(QWidget* parent, const char* name, const QFont& font) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setFont(font);
  return field;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

Stock::Stock(RackStore& store, Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), platform_(platform) {
  setObjectName(QStringLiteral("Stock"));
  setWindowTitle(QStringLiteral("STOCK"));
  setFont(WindowFont());
  const QFont bold = SansFont(9.75, true);

  labelLength_ = MakeLabel(this, "LabelLength", QStringLiteral("Length"));
  PlaceTwips(labelLength_, 360, 120, 1095, 255);
  length_ = MakeField(this, "Length", bold);
  PlaceTwips(length_, 360, 360, 1215, 375);
  labelQty_ = MakeLabel(this, "LabelQty", QStringLiteral("Quantity"));
  PlaceTwips(labelQty_, 1680, 120, 855, 255);
  qty_ = MakeField(this, "Qty", bold);
  PlaceTwips(qty_, 1680, 360, 735, 375);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("List"));
  list_->setFont(bold);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  PlaceTwips(list_, 360, 840, 2055, 2460);
  add_ = MakeButton(this, "Add", QStringLiteral("ADD"));
  PlaceTwips(add_, 2640, 360, 1335, 375);
  change_ = MakeButton(this, "Change", QStringLiteral("CHANGE"));
  PlaceTwips(change_, 2640, 960, 1335, 375);
  delete_ = MakeButton(this, "Delete", QStringLiteral("DELETE"));
  PlaceTwips(delete_, 2640, 1800, 1335, 375);
  deleteAll_ = MakeButton(this, "DeleteAll", QStringLiteral("DELETE  ALL"));
  PlaceTwips(deleteAll_, 2640, 2640, 1335, 375);
  labelMinOffcut_ = MakeLabel(this, "LabelMinOffcut", QStringLiteral("MIN OFFCUT"));
  PlaceTwips(labelMinOffcut_, 360, 3480, 1455, 255);
  minOffcut_ = MakeField(this, "MinOffcut", bold);
  minOffcut_->setAccessibleName(labelMinOffcut_->text());
  PlaceTwips(minOffcut_, 360, 3720, 1215, 375);
  undoTake_ = MakeButton(this, "UndoTake", QStringLiteral("UNDO TAKE"));
  PlaceTwips(undoTake_, 2640, 3600, 1335, 495);
  read_ = MakeButton(this, "Read", QStringLiteral("READ  from  file"));
  PlaceTwips(read_, 360, 4320, 1335, 495);
  write_ = MakeButton(this, "Write", QStringLiteral("WRITE  to  file"));
  PlaceTwips(write_, 1920, 4320, 1335, 495);
  for (QPushButton* b : {add_, change_, delete_, deleteAll_, undoTake_, read_, write_})
    b->setAccessibleName(b->text());
  // An edit field has no caption of its own, so assistive tools are given the text of the label
  // above it.
  length_->setAccessibleName(labelLength_->text());
  qty_->setAccessibleName(labelQty_->text());
  setGeometry(TwipsRect(this, 8400, 1590, 4335, 5040));

  // Left to the order of creation, Tab would reach the list before ADD.
  QWidget* const order[] = {length_, qty_, add_, change_, delete_, deleteAll_,
                            list_, minOffcut_, undoTake_, read_, write_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(add_, &QPushButton::clicked, this, &Stock::onAdd);
  connect(change_, &QPushButton::clicked, this, &Stock::onChange);
  connect(delete_, &QPushButton::clicked, this, &Stock::onDelete);
  connect(deleteAll_, &QPushButton::clicked, this, &Stock::onDeleteAll);
  connect(undoTake_, &QPushButton::clicked, this, &Stock::onUndoTake);
  connect(read_, &QPushButton::clicked, this, &Stock::readRequested);
  connect(write_, &QPushButton::clicked, this, &Stock::writeRequested);
  // Qt sends editingFinished on Enter and also when the field loses focus. A message box opened by
  // the commit takes the focus, so without the test of busy_ the commit could run again inside
  // itself.
  connect(minOffcut_, &QLineEdit::editingFinished, this, [this] {
    if (!busy_) commitMinOffcut();
  });
  connect(list_, &QListWidget::itemSelectionChanged, this, &Stock::onSelect);
  // Clicking the row that is already selected changes no selection, so the click is connected too
  // and fills the fields again. A click on another row may run onSelect() twice, to the same
  // effect.
  connect(list_, &QListWidget::itemClicked, this, &Stock::onSelect);
  refresh();
}

// Clearing the list drops the selection, so a row has to be chosen anew after each change. Text in
// MIN OFFCUT that was not committed is overwritten too.
void Stock::refresh() {
  busy_ = true;
  list_->clear();
  for (const RackPiece& p : store_.rack().pieces())
    list_->addItem(Qs(DisplayForm(ShownLength(p)) + " " + DisplayForm(double(p.count))));
  minOffcut_->setText(Qs(store_.rack().minOffcutText()));
  undoTake_->setEnabled(store_.canUndoTake());
  busy_ = false;
}

// Clears busy_ at the end instead of restoring it, so a caller that needs the flag afterwards must
// set it again.
void Stock::message(const char* text) {
  busy_ = true;
  platform_.message(this, QString::fromLatin1(text), Platform::Buttons::Ok);
  busy_ = false;
}

// Qt keeps a current row even when that row is no longer selected, so both are tested; -1 means
// that nothing is chosen.
int Stock::selectedRow() const {
  const int row = list_->currentRow();
  if (row < 0) return -1;
  const QListWidgetItem* item = list_->item(row);
  return item && item->isSelected() ? row : -1;
}

bool Stock::checkEntry(double& length, double& count) {
  const RackEntry entry =
      CheckRackEntry(length_->text().toStdString(), qty_->text().toStdString());
  if (entry.message) {
    message(entry.message);
    (entry.focusCount ? qty_ : length_)->setFocus();
    return false;
  }
  length = entry.length;
  count = std::floor(entry.count);
  return true;
}

bool Stock::commitMinOffcut() {
  const std::string text = minOffcut_->text().toStdString();
  Rack changed = store_.rack();
  if (!changed.setMinOffcut(text)) {
    message(kMinOffcutNotValid);
    minOffcut_->setFocus();
    return false;
  }
  // Leaving the field untouched also ends up here; it counts as success, without writing the file
  // or emitting rackChanged().
  if (changed == store_.rack() && changed.minOffcutText() == store_.rack().minOffcutText())
    return true;
  // After a failed write the field goes back to the stored text, so that merely leaving it does
  // not try the same write again.
  if (!store_.change(changed)) {
    message(kRackNotWritten);
    refresh();
    return false;
  }
  refresh();
  emit rackChanged();
  return true;
}

// Writes the changed rack and shows it, or says that it could not be written and keeps
// the rack as it was; clearEntry empties the entry fields for the next entry.
void Stock::apply(const Rack& changed, bool clearEntry) {
  // Returning here leaves the entry fields filled, so the same entry can be tried again.
  if (!store_.change(changed)) {
    message(kRackNotWritten);
    return;
  }
  refresh();
  if (clearEntry) {
    length_->clear();
    qty_->clear();
    length_->setFocus();
  }
  emit rackChanged();
}

void Stock::onAdd() {
  double length = 0, count = 0;
  if (!checkEntry(length, count)) return;
  Rack changed = store_.rack();
  if (const char* refusal = changed.refusal(length, count)) {
    // The focus goes to the field to correct. The refusal is compared by address, not by its
    // characters, so refusal() has to return these very constants.
    message(refusal);
    (refusal == kLengthNotPositive || refusal == kTableFull ? length_ : qty_)->setFocus();
    return;
  }
  changed.insert(length, static_cast<int16_t>(count));
  apply(changed, true);
}

void Stock::onChange() {
  const int row = selectedRow();
  if (row < 0) {
    message(kChooseChange);
    return;
  }
  double length = 0, count = 0;
  if (!checkEntry(length, count)) return;
  Rack changed = store_.rack();
  if (const char* refusal = changed.refusal(length, count, row)) {
    message(refusal);
    (refusal == kLengthNotPositive ? length_ : qty_)->setFocus();
    return;
  }
  // The removal comes first because row is an index into the rack before the insertion. insert()
  // is given no row, so the piece need not stay on its old one.
  changed.remove(row);
  changed.insert(length, static_cast<int16_t>(count));
  apply(changed, true);
}

void Stock::onDelete() {
  const int row = selectedRow();
  if (row < 0) {
    message(kChooseDelete);
    return;
  }
  Rack changed = store_.rack();
  changed.remove(row);
  // The entry fields keep their text, so a piece deleted by mistake can be put back with ADD while
  // they still show it.
  apply(changed, false);
}

void Stock::onDeleteAll() {
  busy_ = true;
  const auto answer =
      platform_.message(this, QString::fromLatin1(kConfirmClear), Platform::Buttons::YesNo);
  busy_ = false;
  if (answer != Platform::Answer::Yes) return;
  // Copied after the answer, so the copy is of the rack as it stands once the question is closed.
  Rack changed = store_.rack();
  changed.clear();
  apply(changed, true);
}

void Stock::onSelect() {
  const int row = selectedRow();
  // The row is checked against the rack, not the list, because it is used as an index into
  // pieces().
  if (busy_ || row < 0 || row >= store_.rack().size()) return;
  const RackPiece p = store_.rack().pieces()[static_cast<size_t>(row)];
  length_->setText(Qs(ShortForm(ShownLength(p))));
  qty_->setText(QString::number(p.count));
  length_->setFocus();
}

void Stock::onUndoTake() {
  if (!store_.canUndoTake()) return;
  // The preview comes before anything is altered, so a lack of room or an answer other than Yes
  // leaves the rack as it is.
  const RackUndo undo = store_.previewUndoTake();
  if (!undo.room) {
    message(kUndoNoRoom);
    return;
  }
  if (!undo.missing.empty()) {
    QString text = QString::fromLatin1(kUndoOffcutsGone);
    // Pieces are joined as count x length: 2 of 350 and 1 of 120 read "2 x 350, 1 x 120".
    for (size_t i = 0; i < undo.missing.size(); ++i) {
      const RackPiece& p = undo.missing[i];
      if (i > 0) text += QStringLiteral(", ");
      text += QString::number(p.count) + QStringLiteral(" x ") + Qs(ShortForm(ShownLength(p)));
    }
    busy_ = true;
    const auto answer = platform_.message(this, text, Platform::Buttons::YesNo);
    busy_ = false;
    if (answer != Platform::Answer::Yes) return;
  }
  // The store puts the earlier rack back itself, so there is no changed copy to pass to apply(),
  // and its refresh and signal are repeated below.
  if (!store_.undoTake()) {
    message(kRackNotWritten);
    return;
  }
  refresh();
  emit rackChanged();
}

}  // namespace kestor
