// The window STOCK and the rack file behind it, driven through the controls by object
// name, each test in a scratch working directory of its own.
#include "ChFile.h"
#include "Finput.h"
#include "Stock.h"
#include "fakeplatform.h"
#include "messages.h"
#include "rack.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using kestor::Finput;
using kestor::Platform;
using kestor::Stock;
using kestor::testing::FakePlatform;
using kestor::testing::ScratchDir;

// Runs a real main window against a fake platform that records the messages shown and gives the
// answers a test has set beforehand. init() makes the scratch directory before start() builds the
// window, because the rack file is read from there at start-up; cleanup() takes everything down in
// the reverse order. The input helpers all go through in(), which opens STOCK first, so a test can
// begin with any control, also after a restart. Results are checked in the list lines, in the
// recorded messages and in the bytes of the files on disk.
class tst_Stock : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void controlsInFreeSpace();
  void editedLikeThePartList_data();
  void editedLikeThePartList();
  void changeAndDelete();
  void rackKeptAcrossARestart();
  void damagedRackFile_data();
  void damagedRackFile();
  void writeThatFailsChangesNothing();
  void minOffcutChecked();
  void rackFromAndToFiles();

 private:
  // Called by init(), and again by tests that have reset both objects: with the directory kept,
  // that acts as a restart of the program. The platform comes first because the window is built on
  // it.
  void start() {
    platform_ = std::make_unique<FakePlatform>();
    finput_ = std::make_unique<Finput>(*platform_);
    QVERIFY(QTest::qWaitForWindowExposed(finput_.get()));
  }
  Stock* openStock() {
    QTest::mouseClick(finput_->findChild<QPushButton*>(QStringLiteral("StockButton")),
                      Qt::LeftButton);
    Stock* stock = finput_->stockWindow();
    // QVERIFY returns without a value, so it cannot stand in a function that returns a pointer;
    // qFatal ends the test program instead.
    if (!stock->isVisible()) qFatal("STOCK not shown");
    return stock;
  }
  template <typename T = QWidget>
  T* in(const char* name) {
    T* w = openStock()->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  // Replaces the text by key events but sends no Return, so a test of MinOffcut must press it
  // itself.
  void type(const char* name, const QString& text) {
    in<QLineEdit>(name)->clear();
    QTest::keyClicks(in<QLineEdit>(name), text);
  }
  void click(const char* name) { QTest::mouseClick(in<QPushButton>(name), Qt::LeftButton); }
  void add(const QString& length, const QString& qty) {
    type("Length", length);
    type("Qty", qty);
    click("Add");
  }
  // The click goes to the viewport, which is where an item view takes its mouse events. The row
  // must exist, since its item gives the position.
  void selectLine(int row) {
    auto* l = in<QListWidget>("List");
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
  }
  QStringList lines() {
    QStringList out;
    auto* l = in<QListWidget>("List");
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }
  // A file that cannot be opened reads as a marker text, so a comparison tells it from an empty
  // file.
  QByteArray file(const QString& name) {
    QFile f(dir_->filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  }

  // Members are destroyed in reverse order of declaration, so the window still goes before the
  // platform and the directory last if cleanup() has not reset them.
  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

void tst_Stock::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  start();
}

void tst_Stock::cleanup() {
  finput_.reset();
  platform_.reset();
  dir_.reset();
  // Checked after the main window is gone, so a STOCK window or chooser that outlives it fails the
  // test.
  QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left behind");
}

// STOCK and FROM STOCK lie clear of every control of the main window, with their captions
// as accessible names; FROM STOCK starts unchecked.
void tst_Stock::controlsInFreeSpace() {
  for (const char* name : {"StockButton", "FromStock"}) {
    auto* w = finput_->findChild<QWidget*>(QString::fromLatin1(name));
    QVERIFY(w);
    QCOMPARE(w->accessibleName(), w->property("text").toString());
    QVERIFY(w->sizeHint().width() <= w->width());
    QVERIFY(finput_->rect().contains(w->geometry()));
    // Direct children share the main window's coordinates, so their rectangles can be compared; a
    // child that is itself a window is placed in screen coordinates and is skipped.
    for (QWidget* other : finput_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == w || other->isWindow()) continue;
      QVERIFY2(!other->geometry().intersects(w->geometry()), qPrintable(other->objectName()));
    }
  }
  QVERIFY(!finput_->fromStock());
  Stock* stock = openStock();
  QCOMPARE(stock->windowTitle(), QStringLiteral("STOCK"));
  QCOMPARE(in<QPushButton>("DeleteAll")->text(), QStringLiteral("DELETE  ALL"));
  QVERIFY(!in<QPushButton>("UndoTake")->isEnabled());  // nothing taken yet
  for (QWidget* w : stock->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    QVERIFY2(stock->rect().contains(w->geometry()), qPrintable(w->objectName()));
  QVERIFY(platform_->shown().empty());
}

// Each row: entries "length/quantity" added in order; the messages shown and the lines.
void tst_Stock::editedLikeThePartList_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<QStringList>("expected");
  // The two entries of 6000 become one line of 3 + 4 = 7, and the lines run from the longest
  // length down.
  QTest::newRow("sorted and merged")
      << QStringList{"2400/1", "6000/3", "3000.50/2", "6000/4"} << QStringList{}
      << QStringList{" 6000  7", " 3000.5  2", " 2400  1"};
  // Six entries give five messages: "/" leaves both fields empty, yet only the length is reported,
  // and 3.0 passes as the whole number 3.
  QTest::newRow("field checks")
      << QStringList{"/", "x/1", "6000/2.5", "6000/0", "6000/-1", "6000/3.0"}
      << QStringList{kestor::kLengthNotDecimal, kestor::kLengthNotDecimal,
                     kestor::kQtyNotInteger, kestor::kQtyNotInteger, kestor::kQtyNotInteger}
      << QStringList{" 6000  3"};
  // A count may not pass 32767. 32768 is refused at entry, and 32000 + 768 = 32768 is refused at
  // the merge, which leaves the line at 32000.
  QTest::newRow("table limits")
      << QStringList{"0/1", "6000/32768", "6000/32000", "6000/768"}
      << QStringList{kestor::kLengthNotPositive, kestor::kQtyTooLarge, kestor::kMergeTooLarge}
      << QStringList{" 6000  32000"};
}

void tst_Stock::editedLikeThePartList() {
  QFETCH(QStringList, entries);
  QFETCH(QStringList, messages);
  QFETCH(QStringList, expected);
  for (const QString& e : entries) add(e.section('/', 0, 0), e.section('/', 1, 1));
  QCOMPARE(platform_->texts(), messages);
  QCOMPARE(lines(), expected);
}

void tst_Stock::changeAndDelete() {
  add("6000", "3");
  add("2400", "1");
  // Adding selects no line, so both buttons only ask for a choice.
  click("Change");
  click("Delete");
  QCOMPARE(platform_->texts(),
           (QStringList{kestor::kChooseChange, kestor::kChooseDelete}));
  platform_->clearShown();
  // Row 1 is 2400, as the longest comes first. Selecting fills both fields, so the quantity 1 is
  // kept when the length changes and the merge gives 3 + 1 = 4.
  selectLine(1);
  QCOMPARE(in<QLineEdit>("Length")->text(), QStringLiteral("2400"));
  QCOMPARE(in<QLineEdit>("Qty")->text(), QStringLiteral("1"));
  type("Length", "6000");  // CHANGE onto another line merges the two
  click("Change");
  QCOMPARE(lines(), QStringList{" 6000  4"});
  selectLine(0);
  click("Delete");
  QVERIFY(lines().isEmpty());
  add("1000", "2");
  platform_->answer(Platform::Answer::No);
  click("DeleteAll");
  QCOMPARE(lines(), QStringList{" 1000  2"});
  platform_->answer(Platform::Answer::Yes);
  click("DeleteAll");
  QVERIFY(lines().isEmpty());
  QCOMPARE(platform_->texts(), (QStringList{kestor::kConfirmClear, kestor::kConfirmClear}));
}

void tst_Stock::rackKeptAcrossARestart() {
  add("6000", "3");
  add("1234.5", "2");
  type("MinOffcut", "500");
  QTest::keyClick(in<QLineEdit>("MinOffcut"), Qt::Key_Return);  // as leaving the field
  QCOMPARE(finput_->rackStore().rack().minOffcut(), 500.0f);
  QCOMPARE(file(kestor::kRackFileName),
           QByteArray("# KESTOR stock on hand: length and number of pieces\r\n"
                      "MIN OFFCUT 500\r\n6000 3\r\n1234.5 2\r\n"));
  // The directory stays, so the new window reads the file just checked.
  finput_.reset();
  platform_.reset();
  start();
  QCOMPARE(lines(), (QStringList{" 6000  3", " 1234.5  2"}));
  QCOMPARE(in<QLineEdit>("MinOffcut")->text(), QStringLiteral("500"));
  QVERIFY(platform_->shown().empty());
}

void tst_Stock::damagedRackFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("not a number") << QByteArray("6000 three\r\n");
  // The literal is split because a hex escape takes in every hex digit that follows, and E is one.
  // The length 7 is given because the zero bytes would otherwise end the text early.
  QTest::newRow("binary") << QByteArray("\x7f" "ELF\0\0\x01", 7);
  // The first line is well formed; the count 40000 is above 32767, and that one line condemns the
  // whole file.
  QTest::newRow("count out of range") << QByteArray("MIN OFFCUT 5\n6000 40000\n");
}

void tst_Stock::damagedRackFile() {
  QFETCH(QByteArray, bytes);
  // The window from init() must go first, since the file is read only when a new one starts.
  finput_.reset();
  platform_.reset();
  {
    // The block closes the file, so its bytes are on disk before start() reads them.
    QFile f(dir_->filePath(kestor::kRackFileName));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  start();
  QCOMPARE(platform_->texts(),
           QStringList{QString::fromLatin1(kestor::kRackKeptAside) + "stock-damaged-1.txt"});
  QVERIFY(lines().isEmpty());
  QCOMPARE(file("stock-damaged-1.txt"), bytes);
  // The rack goes on from empty; the damaged file stays as it was.
  add("6000", "1");
  QCOMPARE(lines(), QStringList{" 6000  1"});
  QCOMPARE(file("stock-damaged-1.txt"), bytes);
  QVERIFY(file(kestor::kRackFileName).endsWith("6000 1\r\n"));
}

void tst_Stock::writeThatFailsChangesNothing() {
  add("6000", "3");
  const QByteArray before = file(kestor::kRackFileName);
  // A directory holding the temporary file's name blocks the write before the rack file itself is
  // touched.
  QVERIFY(QDir(dir_->path()).mkdir(kestor::kRackTempName));  // the temporary file cannot be made
  platform_->clearShown();
  add("2400", "1");
  QCOMPARE(platform_->texts(), QStringList{kestor::kRackNotWritten});
  QCOMPARE(lines(), QStringList{" 6000  3"});
  QCOMPARE(in<QLineEdit>("Length")->text(), QStringLiteral("2400"));  // the entry stays
  QCOMPARE(file(kestor::kRackFileName), before);
  // Deleting depends on the write as well: the line stays in the list when the file cannot follow.
  selectLine(0);
  click("Delete");
  QCOMPARE(lines(), QStringList{" 6000  3"});
  QCOMPARE(file(kestor::kRackFileName), before);
}

void tst_Stock::minOffcutChecked() {
  type("MinOffcut", "-2");
  QTest::keyClick(in<QLineEdit>("MinOffcut"), Qt::Key_Return);
  QCOMPARE(platform_->texts(), QStringList{kestor::kMinOffcutNotValid});
  QCOMPARE(finput_->rackStore().rack().minOffcut(), 0.0f);
  // A refused value writes nothing, and no earlier change has made a rack file.
  QVERIFY(!QFile::exists(dir_->filePath(kestor::kRackFileName)));
  type("MinOffcut", "0");
  QTest::keyClick(in<QLineEdit>("MinOffcut"), Qt::Key_Return);
  QCOMPARE(finput_->rackStore().rack().minOffcut(), 0.0f);
}

// WRITE  to  file and READ  from  file open the chooser in their modes; the rack is
// written as an input list file and read back whole, counts multiplied, or not at all.
void tst_Stock::rackFromAndToFiles() {
  add("6000", "3");
  add("1234.5", "2");
  click("Write");
  QVERIFY(finput_->chooser()->isVisible());
  QCOMPARE(finput_->state().FileMode, kestor::FileMode::WriteStock);
  const QString path = dir_->filePath("rack.dat");
  // Called directly in place of a choice in the chooser. The layout differs from the rack file's:
  // no heading, and the length padded to 14 characters.
  finput_->SaveStockFile(path);
  QCOMPARE(file("rack.dat"), QByteArray(" 6000          3 \r\n 1234.5        2 \r\n"));

  // READ asks before the rack is replaced; No keeps it and opens nothing.
  finput_->chooser()->hide();
  // The chooser was hidden just before, so its staying hidden shows that No opened nothing.
  platform_->answer(Platform::Answer::No);
  click("Read");
  QVERIFY(!finput_->chooser()->isVisible());
  platform_->answer(Platform::Answer::Yes);
  click("Read");
  QCOMPARE(finput_->state().FileMode, kestor::FileMode::ReadStock);
  // The second argument multiplies the counts: 3 x 2 = 6 and 2 x 2 = 4. The list is replaced, as
  // adding to it would give 9 and 6.
  finput_->LoadStockFile(path, 2);
  QCOMPARE(lines(), (QStringList{" 6000  6", " 1234.5  4"}));

  // A damaged file, or one the rack cannot take, changes nothing.
  QFile damaged(dir_->filePath("bad.dat"));
  QVERIFY(damaged.open(QIODevice::WriteOnly));
  // The first record is good and the second has a negative length; 6000 keeps its count of 6, so
  // the good record is not taken alone.
  damaged.write("6000 3\r\n-5 1\r\n");
  damaged.close();
  platform_->clearShown();
  finput_->LoadStockFile(dir_->filePath("bad.dat"), 1);
  QCOMPARE(platform_->texts(), QStringList{kestor::kFileDamaged});
  QCOMPARE(lines(), (QStringList{" 6000  6", " 1234.5  4"}));
}

QTEST_MAIN(tst_Stock)
#include "tst_stock.moc"
