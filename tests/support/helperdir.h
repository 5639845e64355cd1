// A directory of its own for the helper program kestor_calc, with stand-in optimiser
// libraries beside it under the names of the real ones: the helper loads its library
// from the directory it lies in, so a copy of it here loads whatever the test puts here.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kestor::testing {

class HelperDir {
 public:
  // Copies the helper program at helperPath into a new temporary directory.
  explicit HelperDir(const QString& helperPath) {
    valid_ = dir_.isValid() && QFile::copy(helperPath, this->helperPath()) &&
             QFile::setPermissions(this->helperPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner);
  }

  bool isValid() const { return valid_; }
  QString path() const { return dir_.path(); }
  QString helperPath() const { return dir_.filePath(QStringLiteral("kestor_calc")); }
  QString libraryPath(const QString& name) const {
    return dir_.filePath(QStringLiteral("lib") + name + QStringLiteral(".so"));
  }

  // Puts the library at path beside the helper as the optimiser library name, replacing
  // the one there.
  bool putLibrary(const QString& path, const QString& name = QStringLiteral("kestor_2")) {
    removeLibrary(name);
    return QFile::copy(path, libraryPath(name));
  }

  // Puts a file of the given contents where the library name belongs.
  bool putFile(const QByteArray& contents, const QString& name = QStringLiteral("kestor_2")) {
    removeLibrary(name);
    QFile file(libraryPath(name));
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
  }

  void removeLibrary(const QString& name = QStringLiteral("kestor_2")) {
    QFile::remove(libraryPath(name));
  }

  // A program beside the helper that runs it with no file allowed to grow beyond the
  // given number of 512-byte blocks, as on a disk that is (nearly) full: a write beyond
  // fails instead of ending the process. Its path, empty when it could not be made.
  QString sizeLimitedHelper(int blocks) {
    const QString path = dir_.filePath(QStringLiteral("kestor_calc_limited"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) return {};
    script.write(QStringLiteral("#!/bin/sh\ntrap '' XFSZ\nulimit -f %1 || exit 99\n"
                                "exec \"$(dirname \"$0\")/kestor_calc\"\n")
                     .arg(blocks)
                     .toUtf8());
    script.close();
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
      return {};
    return path;
  }

 private:
  QTemporaryDir dir_;
  bool valid_ = false;
};

}  // namespace kestor::testing
