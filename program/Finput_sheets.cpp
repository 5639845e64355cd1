// Part lists from spreadsheets: rows pasted into the part list (Ctrl+V and the list's
// context menu) and CSV files read by READ from file and ADD from file. Every row goes
// through ADD with its checks; the rows are checked before they are taken (partrows.h),
// so that a file is taken whole or not at all, and a paste stops at the row that fails.
#include "Finput.h"

#include "csvtable.h"
#include "messages.h"
#include "partrows.h"
#include "platform.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>

#include <string>

namespace kestor {
namespace {

// A CSV part list is a few kilobytes; a file beyond this is no part list.
constexpr qint64 kMaxCsvBytes = qint64{4} << 20;

QString Qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void Finput::buildSheetControls() {
  auto* paste = new QAction(QStringLiteral("Paste"), list_);
  paste->setObjectName(QStringLiteral("PasteRows"));
  paste->setShortcut(QKeySequence::Paste);
  paste->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(paste);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(paste, &QAction::triggered, this, [this] {
    if (const QClipboard* clipboard = QGuiApplication::clipboard())
      pasteRows(clipboard->text());
  });
}

void Finput::pasteRows(const QString& text) {
  // Spreadsheets put a selection on the clipboard as lines of tab-separated fields.
  const QByteArray bytes = text.toUtf8();
  const CsvPartList list =
      CsvParts(ParseCsv(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), '\t'));
  auto refuse = [this](int line, const char* why) {
    platform_.message(this,
                      QString::fromLatin1(kPasteBadRow) + QString::number(line) +
                          QStringLiteral(": ") + QString::fromLatin1(why),
                      Platform::Buttons::Ok);
  };
  PartRowCheck check(state_);
  for (const CsvPartRow& row : list.rows) {
    setEntryTexts(Qs(row.length), Qs(row.quantity));
    if (const Refusal refusal = check.take(row.length, row.quantity)) {
      // As ADD leaves a refused entry: in the fields, the focus in the one at fault.
      refuse(row.line, refusal.message);
      (refusal.field == EntryField::Quantity ? qty_ : length_)->setFocus();
      return;
    }
    if (addEntry(true) != AddResult::Added) return;  // the check above took it: not reached
  }
  if (!list.ok()) refuse(list.errorLine, list.error);
}

void Finput::LoadCsvParts(QFile& file, int16_t multiplier) {
  const QByteArray bytes = file.read(kMaxCsvBytes + 1);
  const bool read = file.error() == QFileDevice::NoError && bytes.size() <= kMaxCsvBytes;
  file.close();
  if (!read) {
    platform_.message(this, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
    return;
  }
  const CsvPartsToTake taken = CheckCsvParts(
      std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), state_, multiplier);
  if (!taken.message.empty()) {
    platform_.message(this, Qs(taken.message), Platform::Buttons::Ok);
    return;
  }
  for (const CsvPartRow& row : taken.rows) {
    setEntryTexts(Qs(row.length), Qs(row.quantity));
    if (addEntry(true) != AddResult::Added) {  // checked above: not reached
      platform_.message(this, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
      return;
    }
  }
}

}  // namespace kestor
