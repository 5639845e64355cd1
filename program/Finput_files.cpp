// The file commands of the main window: reading, adding and writing input list files,
// restoring the last input from "tmp.inp", and the file chooser they open.
#include "ChFile.h"
#include "Finput.h"
#include "Printt.h"
#include "inputlist.h"
#include "messages.h"
#include "numtext.h"
#include "platform.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <span>
#include <string_view>

namespace kestor {
namespace {

// The last input, read by RESTORE LAST from the working directory and never written.
const char kLastInput[] = "tmp.inp";

}  // namespace

void Finput::onRead() {
  // The list is emptied before a file is chosen, so CANCEL in the chooser leaves it empty.
  if (state_.NextSlot > 1 && !confirmClearAll()) return;
  chooser()->open(QStringLiteral("READINP"));
}

void Finput::onFadd() { chooser()->open(QStringLiteral("ADDINP")); }

void Finput::onWrite() { chooser()->open(QStringLiteral("WRITEINP")); }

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
    chooser_->writeReportFile = [this](const QString& path) { printt_->WriteReportFile(path); };
    adoptWindow(chooser_);
  }
  return chooser_;
}

void Finput::SaveInputFile(const QString& path) {
  const int n = state_.NextSlot - 1;
  const std::string text =
      InputListText(std::span<const float>(state_.PartLen + 1, static_cast<size_t>(n)),
                    std::span<const int16_t>(state_.PartQty + 1, static_cast<size_t>(n)));

  // Only a regular file (or a new one) is written: a device or a pipe of that name would
  // not hold a part list. The new contents replace the old ones only once they are
  // completely written, so a failed write leaves an existing file as it was.
  const QFileInfo info(path);
  bool ok = !info.exists() || info.isFile();
  if (ok) {
    QSaveFile file(path);
    file.setDirectWriteFallback(true);  // a writable file in a directory we may not add to
    ok = file.open(QIODevice::WriteOnly);
    if (ok) {
      ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
      if (ok)
        ok = file.commit();
      else
        file.cancelWriting();
    }
  }
  if (!ok) platform_.message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
}

void Finput::LoadInputFile(const QString& path, int16_t multiplier) {
  // The file is read whole and closed before its records are added, so no message box
  // of ADD waits with the file open. Only a regular file is opened: reading a device or
  // a pipe could block the program.
  QByteArray bytes;
  {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
      platform_.message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
      return;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      platform_.message(this, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
      return;
    }
  }

  InputListReader reader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  InputListReader::Status status;
  while ((status = reader.next()) == InputListReader::Status::Record) {
    const InputRecord& record = reader.record();
    const std::optional<int16_t> quantity = MultiplyQuantity(record.quantity, multiplier);
    if (!quantity) break;
    setEntryTexts(QString::fromStdString(ShortForm(record.length)), QString::number(*quantity));
    // A record ADD refuses by its field check (a quantity below 1) is skipped with ADD's
    // message; one the part table cannot take makes the file damaged.
    if (addEntry(true) == AddResult::Damaged) break;
  }
  if (status != InputListReader::Status::End)
    platform_.message(this, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
}

}  // namespace kestor
