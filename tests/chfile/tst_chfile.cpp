// The file chooser over a temporary directory tree, driven by object name.
#include "ChFile.h"
#include "fakeplatform.h"
#include "modulestate.h"
#include "twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kestor::ChFile;
using kestor::FileMode;
using kestor::ModuleState;
using kestor::testing::FakePlatform;

// Registers FileMode with QVariant, which carries the values from addColumn<FileMode> in the _data
// functions to QFETCH in the tests.
Q_DECLARE_METATYPE(kestor::FileMode)

class tst_ChFile : public QObject {
  Q_OBJECT

 private:
  // One callback made by the chooser. what is "load", "save" or "report"; the last two carry no
  // multiplier, so it stays 0 for them.
  struct Call {
    QString what, path;
    int multiplier = 0;
  };

  // One tree serves the whole run, so a test that changes it has to put it back, as
  // vanishedDirectory does by removing what it made.
  QTemporaryDir tmp_;
  QString root_;  // the tree's top directory
  QString savedCwd_;
  // The chooser works on this very object: okWithNoModeCallsNothing changes it from outside and
  // the chooser follows. It is declared before chooser_, so it is destroyed after it.
  ModuleState state_;
  FakePlatform platform_;
  std::unique_ptr<ChFile> chooser_;
  std::vector<Call> calls_;

  // Finds a control by object name. It ends the run with qFatal when there is none, because
  // QVERIFY contains a plain return and cannot stand in a function that returns a value.
  template <typename T>
  T* child(const char* name) {
    T* w = chooser_->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  // Keeps the order shown on screen, so comparing the result with a list checks the sorting as
  // well as the filtering.
  QStringList fileNames() {
    QStringList out;
    auto* list = child<QListWidget>("File");
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // The result mixes two kinds of entry: first the parts of the current path from "/" down, then
  // the subdirectories of the current directory.
  QStringList dirEntries() {
    QStringList out;
    auto* list = child<QListWidget>("Dir");
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Double-clicks the entry of Dir whose text is name.
  void openDirEntry(const QString& name) {
    auto* list = child<QListWidget>("Dir");
    const auto found = list->findItems(name, Qt::MatchExactly);
    // A failure here returns from this helper alone; the calling test goes on and fails at its own
    // checks.
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    // The rectangle below is in viewport coordinates, so the entry must be scrolled into view
    // first. With a deep temporary path the click could otherwise land outside the visible part.
    list->scrollToItem(found.first());
    const QPoint at = list->visualItemRect(found.first()).center();
    // The single click makes the entry the view's pressed item. Qt takes a double click on an item
    // that was not pressed before as a mere press, and no directory would be opened.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  // One click is enough to put the name of the file into FName. The entry is not scrolled to, so
  // it must already be visible.
  void clickFile(const QString& name) {
    auto* list = child<QListWidget>("File");
    const auto found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
  }
  void pressOk() { QTest::mouseClick(child<QPushButton>("OK"), Qt::LeftButton); }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    // Symbolic links are resolved because the chooser starts from the working directory, which the
    // system reports without links. If the temporary directory were reached through a link, the
    // two paths would differ as text.
    root_ = QDir::cleanPath(QFileInfo(tmp_.path()).canonicalFilePath());
    QDir top(root_);
    // The names cover the edge cases of the filter: an extension in capitals, a name without a dot
    // that "*.*" must still list, and e.inp.bak, which contains ".inp" but must not match "*.inp".
    for (const char* name : {"a.inp", "B.INP", "c.dat", "d.out", "noext", "e.inp.bak"}) {
      QFile f(top.filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // mkpath creates sub1 on the way to deeper, so sub1 has both a subdirectory and, below, a file
    // of its own.
    QVERIFY(top.mkpath(QStringLiteral("sub1/deeper")));
    QVERIFY(top.mkpath(QStringLiteral("sub2")));
    QFile inner(top.filePath(QStringLiteral("sub1/x.inp")));
    QVERIFY(inner.open(QIODevice::WriteOnly));
    // Must be read before init() runs for the first test, since init() moves the working directory
    // into the tree.
    savedCwd_ = QDir::currentPath();
  }

  void init() {
    // The chooser starts in the working directory.
    QVERIFY(QDir::setCurrent(root_));
    // Assigned before the chooser is built, so no mode left by the previous test reaches the new
    // one.
    state_ = ModuleState();
    platform_.clearShown();
    calls_.clear();
    // A new chooser for each test, because it remembers its directory and quantity between
    // openings and would hand them on to the next test.
    chooser_ = std::make_unique<ChFile>(state_, platform_);
    // The callbacks only record, so the tests see which operation was asked for and with what
    // path, without touching a file. The 16-bit multiplier is widened to int to compare with the
    // int columns of the data tables.
    chooser_->loadInputFile = [this](const QString& p, int16_t m) { calls_.push_back({"load", p, m}); };
    chooser_->saveInputFile = [this](const QString& p) { calls_.push_back({"save", p}); };
    chooser_->writeReportFile = [this](const QString& p) { calls_.push_back({"report", p}); };
  }

  void cleanup() {
    // The chooser is a top-level window, so it has to be gone before the check below, which would
    // otherwise count it as left behind.
    chooser_.reset();
    QVERIFY(QDir::setCurrent(savedCwd_));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void layoutAndStart() {
    QCOMPARE(chooser_->windowTitle(), QStringLiteral("CHOOSE  FILE"));
    QCOMPARE(chooser_->objectName(), QStringLiteral("ChFile"));
    QVERIFY(!chooser_->isVisible());
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Choose  File "));
    QCOMPARE(child<QLabel>("LabelDir")->text(), QStringLiteral("Choose  Directory"));
    QCOMPARE(child<QLabel>("LabelPattern")->text(), QStringLiteral("File  Pattern"));
    QCOMPARE(child<QLabel>("LabelDrive")->text(), QStringLiteral("Choose  Drive"));
    QCOMPARE(child<QLabel>("LabelQty")->text(), QStringLiteral("Quantity"));
    QCOMPARE(child<QPushButton>("OK")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QPushButton>("Cancel")->text(), QStringLiteral("CANCEL"));
    QCOMPARE(child<QLineEdit>("Qty")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>("FName")->text(), QString());

    auto* pattern = child<QComboBox>("Pattern");
    QVERIFY(pattern->isEditable());
    QCOMPARE(pattern->currentText(), QStringLiteral("*.*"));
    QStringList entries;
    for (int i = 0; i < pattern->count(); ++i) entries << pattern->itemText(i);
    QCOMPARE(entries, QStringList({"*.*", "*.dat", "*.inp", "*.out"}));

    QCOMPARE(chooser_->dirPath(), root_);
    // The order ignores case: B.INP stands between a.inp and c.dat, while an order by character
    // code would put it first.
    QCOMPARE(fileNames(), QStringList({"a.inp", "B.INP", "c.dat", "d.out", "e.inp.bak", "noext"}));
    auto* drive = child<QComboBox>("Drive");
    // The path is kept as the entry's data, apart from the text shown, so the comparison uses
    // currentData().
    QCOMPARE(drive->currentData().toString(),
             QDir::cleanPath(QStorageInfo(root_).rootPath()));

    // The geometry is checked in ReadInput because this mode shows the quantity controls.
    // childrenRect() leaves out hidden children, so in a mode without them they could stick out
    // unnoticed.
    chooser_->open(FileMode::ReadInput);
    QCOMPARE(chooser_->windowModality(), Qt::NonModal);
    QVERIFY(chooser_->isWindow());
    // No control covers another; the file list and the directory list touch along a
    // strip of 15 twips, which hides no more than their frames' edge.
    const QList<QWidget*> controls =
        chooser_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const int edge = kestor::Twips(chooser_.get(), 15);
    for (QWidget* a : controls)
      for (QWidget* b : controls) {
        // The smaller side of the common rectangle is the thickness of the overlap. With an edge
        // of 1 pixel, a strip of 200 by 1 passes and a patch of 20 by 20 fails.
        const QRect both = a->geometry() & b->geometry();
        if (a != b && !both.isEmpty())
          QVERIFY2(std::min(both.width(), both.height()) <= edge,
                   qPrintable(a->objectName() + " overlaps " + b->objectName()));
      }
    QVERIFY(QRect(QPoint(0, 0), chooser_->size()).contains(chooser_->childrenRect()));
  }

  void tabOrder() {
    chooser_->open(FileMode::ReadInput);
    // Without an active window there is no focus widget, and the key clicks below would have no
    // receiver.
    QVERIFY(QTest::qWaitForWindowActive(chooser_.get()));
    child<QPushButton>("OK")->setFocus();
    QStringList order{QStringLiteral("OK")};
    // There are eight controls in the chain. Seven presses visit the others and the eighth must
    // come back to OK, which shows that the chain is closed.
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* w = QApplication::focusWidget();
      // The editable pattern's text field stands for the combo box.
      if (w && w->parentWidget() && w->parentWidget()->objectName() == QStringLiteral("Pattern"))
        w = w->parentWidget();
      order << (w ? w->objectName() : QString());
    }
    QCOMPARE(order, QStringList({"OK", "FName", "File", "Dir", "Cancel", "Drive", "Qty",
                                 "Pattern", "OK"}));
  }

  void openings_data() {
    QTest::addColumn<FileMode>("mode");
    QTest::addColumn<bool>("qtyShown");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("locked");
    QTest::newRow("read") << FileMode::ReadInput << true << "*.*" << "" << true;
    QTest::newRow("add") << FileMode::AddInput << true << "*.*" << "" << true;
    QTest::newRow("write") << FileMode::WriteInput << false << "*.*" << "" << false;
    // The report mode alone starts with its own pattern, and puts that pattern into the name field
    // too, where it can be edited.
    QTest::newRow("report") << FileMode::ReportFile << false << "*.out" << "*.out" << false;
  }
  void openings() {
    QFETCH(FileMode, mode);
    QFETCH(bool, qtyShown);
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, locked);
    // Start from a different state, so each opening has something to change.
    child<QComboBox>("Pattern")->setEditText(QStringLiteral("*.dat"));
    // The report case is preceded by ReadInput and the others by ReportFile, so the pattern
    // differs before the real opening, and for the two reading modes the quantity has to be shown
    // again.
    chooser_->open(mode == FileMode::ReportFile ? FileMode::ReadInput : FileMode::ReportFile);

    chooser_->open(mode);
    QVERIFY(chooser_->isVisible());
    QCOMPARE(state_.FileMode, mode);
    QCOMPARE(child<QLabel>("LabelQty")->isVisible(), qtyShown);
    QCOMPARE(child<QLineEdit>("Qty")->isVisible(), qtyShown);
    QCOMPARE(child<QComboBox>("Pattern")->currentText(), pattern);
    auto* fname = child<QLineEdit>("FName");
    QCOMPARE(fname->text(), name);
    QCOMPARE(fname->isReadOnly(), locked);

    // Locked: typing is refused and only a click on a file fills the name.
    QTest::keyClicks(fname, QStringLiteral("typed"));
    // Typing appends to what the opening put there: WriteInput gives "typed" and ReportFile
    // "*.outtyped". In the reading modes the text stays as it was.
    QCOMPARE(fname->text(), locked ? name : name + QStringLiteral("typed"));
    // In report mode the pattern "*.out" keeps c.dat out of the list, so there would be nothing to
    // click.
    if (mode != FileMode::ReportFile) {
      clickFile(QStringLiteral("c.dat"));
      QCOMPARE(fname->text(), QStringLiteral("c.dat"));
    }
    if (mode == FileMode::ReportFile) QCOMPARE(fileNames(), QStringList({"d.out"}));
  }

  void patternFilters_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("every file") << "*.*" << QStringList{"a.inp", "B.INP", "c.dat", "d.out", "e.inp.bak", "noext"};
    QTest::newRow("inp, any case") << "*.inp" << QStringList{"a.inp", "B.INP"};
    QTest::newRow("two patterns") << "*.dat;*.out" << QStringList{"c.dat", "d.out"};
    QTest::newRow("no match") << "*.xyz" << QStringList{};
    // A pattern without wildcards matches the whole name, so it lists one file at most.
    QTest::newRow("a name") << "noext" << QStringList{"noext"};
  }
  void patternFilters() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);
    chooser_->open(FileMode::ReadInput);
    auto* combo = child<QComboBox>("Pattern");
    auto* fname = child<QLineEdit>("FName");
    // Typed into the pattern's text field.
    combo->lineEdit()->selectAll();
    // The selected text is replaced by the first key, and the filter follows the typing; Return is
    // not needed. The checks look at the state after the last key.
    QTest::keyClicks(combo->lineEdit(), pattern);
    QCOMPARE(fileNames(), files);
    // The name field follows the pattern although it is locked for typing in this mode. A click on
    // a file then replaces the pattern with a real name.
    QCOMPARE(fname->text(), pattern);
    if (!files.isEmpty()) {
      clickFile(files.last());
      QCOMPARE(fname->text(), files.last());
    }
  }

  void patternPickedFromList() {
    chooser_->open(FileMode::AddInput);
    auto* combo = child<QComboBox>("Pattern");
    combo->setFocus();
    // Down arrow picks the next entry of the list.
    QTest::keyClick(combo, Qt::Key_Down);
    // The opening sets "*.*", which is entry 0. The first Down goes to "*.dat" and the second to
    // "*.inp".
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("*.inp"));
    QCOMPARE(fileNames(), QStringList({"a.inp", "B.INP"}));
    QCOMPARE(child<QLineEdit>("FName")->text(), QStringLiteral("*.inp"));
    // The list of patterns does not grow from what is typed.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("*.txt"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // An editable QComboBox by default adds the typed text to its list on Return, so the count
    // would be 5 if that were left on.
    QCOMPARE(combo->count(), 4);
  }

  void directoryList() {
    chooser_->open(FileMode::ReadInput);
    clickFile(QStringLiteral("a.inp"));
    QCOMPARE(child<QLineEdit>("FName")->text(), QStringLiteral("a.inp"));

    // The path from the root down, then the subdirectories.
    QStringList expected{QStringLiteral("/")};
    // For example, a root_ of "/tmp/abc" gives "/", "tmp", "abc". The leading slash yields an
    // empty part, which is skipped because "/" is already in the list.
    expected << root_.split('/', Qt::SkipEmptyParts);
    QCOMPARE(dirEntries(), expected + QStringList({"sub1", "sub2"}));

    openDirEntry(QStringLiteral("sub1"));
    QCOMPARE(chooser_->dirPath(), root_ + QStringLiteral("/sub1"));
    // The name picked before belonged to the old directory. If it stayed, filePath() would join it
    // to the new one and name a file nobody chose.
    QCOMPARE(child<QLineEdit>("FName")->text(), QString());
    QCOMPARE(fileNames(), QStringList({"x.inp"}));
    // sub1 has become the last part of the path, so its sibling sub2 is no longer listed and its
    // own subdirectory follows.
    QCOMPARE(dirEntries(), expected + QStringList({"sub1", "deeper"}));

    // An entry of the path moves back up.
    clickFile(QStringLiteral("x.inp"));
    openDirEntry(expected.last());
    QCOMPARE(chooser_->dirPath(), root_);
    QCOMPARE(child<QLineEdit>("FName")->text(), QString());
    QCOMPARE(fileNames().size(), 6);
  }

  void filePathBelowAndAtRoot() {
    chooser_->open(FileMode::WriteInput);
    auto* fname = child<QLineEdit>("FName");
    QTest::keyClicks(fname, QStringLiteral("new list.inp"));
    pressOk();
    // The blank inside the typed name is kept as it is.
    QCOMPARE(chooser_->filePath(), root_ + QStringLiteral("/new list.inp"));

    chooser_->open(FileMode::WriteInput);
    openDirEntry(QStringLiteral("/"));
    QCOMPARE(chooser_->dirPath(), QStringLiteral("/"));
    QTest::keyClicks(fname, QStringLiteral("x.inp"));
    pressOk();
    // The directory "/" already ends in a separator, so the join must not add a second one and
    // give "//x.inp".
    QCOMPARE(chooser_->filePath(), QStringLiteral("/x.inp"));

    // An empty name gives the directory with its separator; the operation decides.
    chooser_->open(FileMode::WriteInput);
    // The chooser still stands in "/" from the opening before, while the name has been emptied by
    // the new one.
    pressOk();
    QCOMPARE(chooser_->filePath(), QStringLiteral("/"));
    // Each of the three presses of OK reached the callback, including the one with no name.
    QCOMPARE(calls_.size(), 3u);
    QCOMPARE(calls_[2].path, QStringLiteral("/"));
  }

  void okCallsTheOperationOfTheMode_data() {
    QTest::addColumn<FileMode>("mode");
    QTest::addColumn<QString>("called");
    QTest::newRow("read") << FileMode::ReadInput << "load";
    QTest::newRow("add") << FileMode::AddInput << "load";
    QTest::newRow("write") << FileMode::WriteInput << "save";
    QTest::newRow("report") << FileMode::ReportFile << "report";
  }
  void okCallsTheOperationOfTheMode() {
    QFETCH(FileMode, mode);
    QFETCH(QString, called);
    chooser_->open(mode);
    // d.out is listed under both starting patterns, "*.*" and "*.out", so one click serves all
    // four modes.
    clickFile(QStringLiteral("d.out"));
    pressOk();
    QCOMPARE(calls_.size(), 1u);
    QCOMPARE(calls_[0].what, called);
    QCOMPARE(calls_[0].path, root_ + QStringLiteral("/d.out"));
    if (called == "load") QCOMPARE(calls_[0].multiplier, 1);
    QVERIFY(!chooser_->isVisible());
    QVERIFY(platform_.shown().empty());
  }

  void okWithNoModeCallsNothing() {
    chooser_->open(FileMode::WriteInput);
    // The mode is taken away behind the chooser's back. OK reads it from the shared state when
    // pressed, not from a copy made on opening, so no callback is chosen but the window still
    // closes.
    state_.FileMode = FileMode::None;
    pressOk();
    QVERIFY(calls_.empty());
    QVERIFY(!chooser_->isVisible());
  }

  void lastOpeningWins() {
    chooser_->open(FileMode::ReadInput);
    // The second opening comes while the window is still visible. It has to switch the mode and
    // unlock the name field, or the typing below would be refused.
    chooser_->open(FileMode::WriteInput);
    QTest::keyClicks(child<QLineEdit>("FName"), QStringLiteral("out.inp"));
    pressOk();
    QCOMPARE(calls_.size(), 1u);
    QCOMPARE(calls_[0].what, QStringLiteral("save"));
  }

  void multiplier_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("multiplier");  // 0: refused
    QTest::addColumn<QString>("message");
    const QString integer = QStringLiteral("The quantity must be an integer.");
    QTest::newRow("3") << "3" << 3 << "";
    // The value counts, not the spelling: surrounding blanks and a zero fraction are accepted.
    QTest::newRow("3.0 with blanks") << " 3.0 " << 3 << "";
    QTest::newRow("32767") << "32767" << 32767 << "";
    QTest::newRow("fraction") << "2.5" << 0 << integer;
    QTest::newRow("zero") << "0" << 0 << integer;
    QTest::newRow("negative") << "-1" << 0 << integer;
    QTest::newRow("letters") << "abc" << 0 << integer;
    QTest::newRow("empty") << "" << 0 << integer;
    // 32767 is the largest int16_t. 32768 would turn negative if it were narrowed first, so the
    // range has to be checked before the conversion.
    QTest::newRow("above 16 bits") << "32768" << 0 << integer;
    QTest::newRow("far above 16 bits") << "1e9" << 0 << integer;
  }
  void multiplier() {
    QFETCH(QString, text);
    QFETCH(int, multiplier);
    QFETCH(QString, message);
    chooser_->open(FileMode::AddInput);
    clickFile(QStringLiteral("a.inp"));
    auto* qty = child<QLineEdit>("Qty");
    qty->setText(text);
    pressOk();
    // A refused quantity keeps the chooser open, so the user can correct it without picking the
    // file again.
    if (multiplier == 0) {
      QCOMPARE(platform_.texts(), QStringList{message});
      QVERIFY(chooser_->isVisible());
      QVERIFY(calls_.empty());
    } else {
      QVERIFY(platform_.shown().empty());
      QVERIFY(!chooser_->isVisible());
      QCOMPARE(calls_.size(), 1u);
      QCOMPARE(calls_[0].multiplier, multiplier);
    }
    // The multiplier stays for the next opening, accepted or not.
    chooser_->open(FileMode::ReadInput);
    // The text itself is kept, not the number read from it, so " 3.0 " comes back with its blanks
    // and "abc" comes back too.
    QCOMPARE(qty->text(), text);
  }

  void cancelKeepsThePlace() {
    chooser_->open(FileMode::ReadInput);
    openDirEntry(QStringLiteral("sub1"));
    child<QComboBox>("Pattern")->setEditText(QStringLiteral("*.inp"));
    clickFile(QStringLiteral("x.inp"));
    child<QLineEdit>("Qty")->setText(QStringLiteral("4"));
    QTest::mouseClick(child<QPushButton>("Cancel"), Qt::LeftButton);
    QVERIFY(!chooser_->isVisible());
    QVERIFY(calls_.empty());
    // CANCEL does not reset the mode; it stays at that of the last opening.
    QCOMPARE(state_.FileMode, FileMode::ReadInput);

    chooser_->open(FileMode::ReadInput);
    QCOMPARE(chooser_->dirPath(), root_ + QStringLiteral("/sub1"));
    // An opening resets the pattern and the name, while the directory and the quantity last as
    // long as the chooser.
    QCOMPARE(child<QComboBox>("Pattern")->currentText(), QStringLiteral("*.*"));
    QCOMPARE(child<QLineEdit>("FName")->text(), QString());
    QCOMPARE(child<QLineEdit>("Qty")->text(), QStringLiteral("4"));

    // Closing by the frame hides it the same way.
    chooser_->close();
    QVERIFY(!chooser_->isVisible());
    QVERIFY(calls_.empty());
    chooser_->open(FileMode::AddInput);
    QCOMPARE(chooser_->dirPath(), root_ + QStringLiteral("/sub1"));
  }

  void vanishedDirectory() {
    QDir top(root_);
    QVERIFY(top.mkpath(QStringLiteral("gone/inner")));
    chooser_->open(FileMode::ReadInput);
    openDirEntry(QStringLiteral("gone"));
    openDirEntry(QStringLiteral("inner"));
    chooser_->hide();
    QVERIFY(QDir(top.filePath(QStringLiteral("gone"))).removeRecursively());
    // The next opening stands in the nearest directory that still exists.
    chooser_->open(FileMode::ReadInput);
    // Both inner and gone have been removed, so the chooser has to climb two levels to reach
    // root_.
    QCOMPARE(chooser_->dirPath(), root_);
    QVERIFY(!dirEntries().contains(QStringLiteral("gone")));
  }

  // The drive list holds the root, the home directory and volumes with user files, and
  // none of the pseudo, memory and system mounts.
  void driveListLeavesOutSystemMounts() {
    auto* drive = child<QComboBox>("Drive");
    QStringList entries;
    for (int i = 0; i < drive->count(); ++i) entries << drive->itemData(i).toString();
    QCOMPARE(entries.value(0), QStringLiteral("/"));
    if (QDir::homePath() != QLatin1String("/"))
      QVERIFY(entries.contains(QDir::cleanPath(QDir::homePath())));
    // The volume of the temporary tree may itself be of a type refused below, such as tmpfs. It is
    // exempt because the chooser starts there and the drive box has to show it.
    const QString mine = QDir::cleanPath(QStorageInfo(root_).rootPath());
    for (const QString& entry : entries) {
      if (entry == QLatin1String("/") || entry == mine ||
          entry == QDir::cleanPath(QDir::homePath()))
        continue;
      const QByteArray type = QStorageInfo(entry).fileSystemType();
      // The prefix test covers cgroup2 as well as cgroup.
      QVERIFY2(type != "proc" && type != "sysfs" && type != "tmpfs" && type != "overlay" &&
                   type != "squashfs" && type != "devtmpfs" && !type.startsWith("cgroup"),
               qPrintable(entry + QLatin1Char(' ') + QString::fromLatin1(type)));
      // A mount matches when it is the directory itself or lies below it. The added slash keeps a
      // name such as "/devices" from being taken for "/dev".
      for (const char* system : {"/proc", "/sys", "/dev", "/snap", "/boot"})
        QVERIFY2(entry != QLatin1String(system) &&
                     !entry.startsWith(QLatin1String(system) + QLatin1Char('/')),
                 qPrintable(entry));
    }
  }

  void driveMovesToItsRoot() {
    chooser_->open(FileMode::ReadInput);
    clickFile(QStringLiteral("a.inp"));
    auto* drive = child<QComboBox>("Drive");
    const QString mine = QDir::cleanPath(QStorageInfo(root_).rootPath());
    QCOMPARE(drive->currentData().toString(), mine);
    // Choose another file system when there is one, else the same one from elsewhere.
    int other = -1;
    for (int i = 0; i < drive->count(); ++i)
      if (drive->itemData(i).toString() != mine) other = i;
    if (other < 0) QSKIP("only one mounted file system");
    drive->setCurrentIndex(other);
    QCOMPARE(chooser_->dirPath(), drive->itemData(other).toString());
    QCOMPARE(child<QLineEdit>("FName")->text(), QString());
    // Even the root of a volume without subdirectories shows its own path, so the list cannot be
    // empty.
    QVERIFY(dirEntries().size() >= 1);
  }
};

// Creates a QApplication, which the widgets need, and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ChFile)
#include "tst_chfile.moc"
