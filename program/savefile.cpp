#include "savefile.h"

#include "filecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestor {

bool HoldsWildcard(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString WithExtension(const QString& path, const QString& extension) {
  const QFileInfo typed(path);
  const QString name = typed.fileName();
  if (name.isEmpty() || name.contains(QLatin1Char('.')) || typed.isDir()) return path;
  return path + QLatin1Char('.') + extension;
}

bool WriteWholeFile(const QString& path, std::string_view text) {
  if (!MayWritePlainFile(QFile::encodeName(path).toStdString())) return false;
  QSaveFile file(path);
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // QSaveFile keeps what is written in a buffer, and its commit replaces the old file even
  // when putting that buffer out failed (a full disk): the buffer is put out, and checked,
  // first.
  const auto size = static_cast<qint64>(text.size());
  if (file.write(text.data(), size) != size || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace kestor
