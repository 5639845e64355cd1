// Scaffolding shared by the window tests: a scratch working directory and the steps that
// enter a part list and run CUT through the main window's controls.
#pragma once

#include "Finput.h"
#include "fakeplatform.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace kestor::testing {

// A new temporary directory, made the working directory while the object lives (the
// program's fixed files "tmp.out", "tmp.inp" and "readme.txt" are looked for there). The
// working directory from before comes back first, then the directory is removed.
class ScratchDir {
 public:
  ScratchDir() : previous_(QDir::currentPath()) {
    entered_ = dir_.isValid() && QDir::setCurrent(dir_.path());
  }
  ~ScratchDir() { leave(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // True when the directory was made and entered.
  bool isValid() const { return entered_; }
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

  // Goes back to the working directory from before; false when that failed.
  bool leave() {
    if (!entered_) return true;
    entered_ = false;
    return QDir::setCurrent(previous_);
  }

 private:
  QString previous_;
  QTemporaryDir dir_;
  bool entered_ = false;
};

// The bytes of a file, empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window's part table as "length:quantity" for slots 1 to NextSlot - 1, and a
// note where the end mark after them is missing.
inline QStringList PartTableEntries(Finput& finput) {
  const ModuleState& s = finput.state();
  QStringList out;
  for (int i = 1; i < s.NextSlot; ++i)
    out << QStringLiteral("%1:%2").arg(double(s.PartLen[i])).arg(s.PartQty[i]);
  if (s.PartLen[s.NextSlot] != 0) out << QStringLiteral("no end mark");
  return out;
}

// Puts a length and a quantity into the main window's fields and runs ADD, which must
// take the entry.
inline void AddPart(Finput& finput, const QString& length, const QString& qty) {
  finput.setEntryTexts(length, qty);
  QCOMPARE(finput.addEntry(false), Finput::AddResult::Added);
}

// Adds the parts of a list of the form length, quantity, length, quantity, ...; stops at
// the first that is not taken.
inline void AddParts(Finput& finput, const QStringList& lengthsAndQuantities) {
  for (qsizetype i = 0; i + 1 < lengthsAndQuantities.size(); i += 2) {
    AddPart(finput, lengthsAndQuantities[i], lengthsAndQuantities[i + 1]);
    if (QTest::currentTestFailed()) return;
  }
}

// Puts up to four bar-length texts (the missing ones empty) and the cut width into the
// main window's fields.
inline void SetBars(Finput& finput, const QStringList& bars, const QString& cutWidth) {
  for (int i = 0; i < 4; ++i)
    finput.findChild<QLineEdit*>(QStringLiteral("LBar%1").arg(i))->setText(bars.value(i));
  finput.findChild<QLineEdit*>(QStringLiteral("WCut"))->setText(cutWidth);
}

// Clicks the main window's CUT button.
inline void PressCut(Finput& finput) {
  QTest::mouseClick(finput.findChild<QPushButton*>(QStringLiteral("Cut")), Qt::LeftButton);
}

// Sets the bar lengths and the cut width, then clicks CUT.
inline void RunCut(Finput& finput, const QStringList& bars, const QString& cutWidth) {
  SetBars(finput, bars, cutWidth);
  PressCut(finput);
}

// A scratch working directory and a main window whose runs go through the real helper
// program at helperPath, which loads the built optimiser libraries beside it. Each run is
// waited for to its end, however loaded the machine, so that CUT returns with the plan in
// place. The window goes first, the stand-in next, the directory last.
struct RealOptimiserRun {
  explicit RealOptimiserRun(const QString& helperPath) {
    platform.helperPath = helperPath;
    platform.firstWaitMs = 120000;
  }

  ScratchDir dir;
  FakePlatform platform;
  Finput finput{platform};
};

}  // namespace kestor::testing
