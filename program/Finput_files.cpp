// The file commands of the main window: reading, adding and writing input list files,
// restoring the last input from "tmp.inp", and the file chooser they open.
#include "ChFile.h"
#include "Finput.h"
#include "Printt.h"
#include "csvtable.h"
#include "filecheck.h"
#include "inputlist.h"
#include "messages.h"
#include "numtext.h"
#include "platform.h"
#include "savefile.h"

#include <QFile>

#include <span>
#include <string>

namespace kestor {
namespace {

// The last input, read by RESTORE LAST from the working directory and never written.
const char kLastInput[] = "tmp.inp";

}  // namespace

void Finput::onRead() {
  // The list is emptied before a file is chosen, so CANCEL in the chooser leaves it empty.
  if (state_.NextSlot > 1 && !confirmClearAll()) return;
  chooser()->open(FileMode::ReadInput);
}

void Finput::onFadd() { chooser()->open(FileMode::AddInput); }

void Finput::onWrite() { chooser()->open(FileMode::WriteInput); }

void Finput::onRestore() {
  // Asked every time, with an empty list as well: the whole list is replaced.
  if (!confirmClearAll()) return;
  LoadInputFile(QString::fromLatin1(kLastInput), 1);
}

ChFile* Finput::chooser() {
  if (!chooser_) {
    chooser_ = new ChFile(state_, platform_);
    chooser_->loadInputFile = [this](const QString& path, int16_t multiplier) {
      LoadInputFile(path, multiplier);
    };
    chooser_->saveInputFile = [this](const QString& path) { SaveInputFile(path); };
    chooser_->loadStockFile = [this](const QString& path, int16_t multiplier) {
      LoadStockFile(path, multiplier);
    };
    chooser_->saveStockFile = [this](const QString& path) { SaveStockFile(path); };
    chooser_->writeReportFile = [this](const QString& path) { printt_->WriteReportFile(path); };
    chooser_->writeReportPdf = [this](const QString& path) { printt_->WriteReportPdf(path); };
    chooser_->writeReportCsv = [this](const QString& path) { printt_->WriteReportCsv(path); };
    adoptWindow(chooser_);
  }
  return chooser_;
}

void Finput::SaveInputFile(const QString& path) {
  const int n = state_.NextSlot - 1;
  const std::string text =
      InputListText(std::span<const float>(state_.PartLen + 1, static_cast<size_t>(n)),
                    std::span<const int16_t>(state_.PartQty + 1, static_cast<size_t>(n)));

  // Only a regular file (or a new one) is written, whole or not at all (savefile.h).
  if (!WriteWholeFile(path, text))
    platform_.message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
}

void Finput::LoadInputFile(const QString& path, int16_t multiplier) {
  // Only a regular file is opened: reading a device or a pipe could block the program
  // or never end.
  QFile file(path);
  if (!IsPlainFile(QFile::encodeName(path).toStdString()) || !file.open(QIODevice::ReadOnly)) {
    platform_.message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
    return;
  }
  // A part list from a spreadsheet is told by its content (csvtable.h).
  const QByteArray head = file.peek(65536);
  if (LooksLikeCsv(std::string_view(head.constData(), static_cast<size_t>(head.size())))) {
    LoadCsvParts(file, multiplier);
    return;
  }

  // The file is read as a stream, chunk by chunk, and no further than its first damaged
  // field, so a huge file costs no more memory than a small one.
  qint64 fetched = 0;
  InputListReader reader([&file, &fetched](char* buffer, size_t size) -> std::ptrdiff_t {
    const qint64 got = file.read(buffer, static_cast<qint64>(size));
    if (got > 0) fetched += got;
    return static_cast<std::ptrdiff_t>(got);
  });
  InputListReader::Status status;
  bool damaged = false;
  while (!damaged && (status = reader.next()) == InputListReader::Status::Record) {
    const InputRecord& record = reader.record();
    const std::optional<int16_t> quantity = MultiplyQuantity(record.quantity, multiplier);
    if (!quantity) {
      damaged = true;
      break;
    }
    setEntryTexts(QString::fromStdString(ShortForm(record.length)), QString::number(*quantity));
    // A record ADD refuses by its field check (a quantity below 1) is skipped with ADD's
    // message; one the part table cannot take makes the file damaged. No file stays open
    // while a message waits for the user: the file is closed for it and read on from
    // where it was left.
    const bool asks = *quantity < 1;
    if (asks) file.close();
    damaged = addEntry(true) == AddResult::Damaged;
    if (asks && (!file.open(QIODevice::ReadOnly) || !file.seek(fetched))) damaged = true;
  }
  if (damaged || status != InputListReader::Status::End)
    platform_.message(this, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
}

}  // namespace kestor
