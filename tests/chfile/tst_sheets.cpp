// Part lists from spreadsheets through the main window: CSV files read by READ from file
// and ADD from file (a file LibreOffice Calc wrote, from tests/core/csv), and rows pasted
// into the part list by Ctrl+V, the list's context menu and pasteRows.
#include "ChFile.h"
#include "Finput.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using kestor::ChFile;
using kestor::Finput;
using kestor::Platform;
using kestor::testing::AddPart;
using kestor::testing::FakePlatform;
using kestor::testing::ScratchDir;

// Drives the real main window through simulated clicks, key presses and direct calls, then
// compares the part table, the list lines and the messages caught by the fake platform. Qt Test
// calls init and cleanup around every test function and every data row, so no parts carry over
// from one row to the next. The CSV tests put a file into the scratch directory and go through the
// chooser with readBy, while the paste tests hand over text directly or by the clipboard. The two
// routes differ on a bad row: a CSV file is taken whole or not at all, but a paste keeps the rows
// before the refused one.
class tst_Sheets : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ScratchDir> tmp_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;

  // Searches the whole tree below the window by object name and type. A missing control ends the
  // program through qFatal, since callers use the pointer unchecked.
  template <typename T = QWidget>
  T* in(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  void click(QWidget* window, const char* name) {
    QTest::mouseClick(in<QPushButton>(window, name), Qt::LeftButton);
  }
  // A fixture of tests/core/csv copied into the working directory.
  void copyFixture(const char* name) {
    // QFile::copy does not overwrite, so copying the same fixture twice within one test fails
    // here.
    const QString from = QStringLiteral(KESTOR_CSV_FIXTURES "/") + QString::fromLatin1(name);
    QVERIFY(QFile::copy(from, QDir(tmp_->path()).filePath(QString::fromLatin1(name))));
  }
  // The file is closed when f goes out of scope, so the bytes are on disk before the chooser opens
  // it.
  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(QDir(tmp_->path()).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
  }
  // Opens the chooser by a main window command, picks the file and presses OK.
  void readBy(const char* command, const QString& name, const QString& multiplier) {
    // The chooser must not block: this click has to return with it still open, or the steps below
    // never run. A failed QVERIFY leaves only this helper, and the calling test goes on.
    click(finput_.get(), command);
    ChFile* chooser = finput_->chooser();
    QVERIFY(chooser->isVisible());
    auto* files = in<QListWidget>(chooser, "File");
    const auto found = files->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found.first()).center());
    in<QLineEdit>(chooser, "Qty")->setText(multiplier);
    click(chooser, "OK");
    QVERIFY(!chooser->isVisible());
  }
  QStringList table() { return kestor::testing::PartTableEntries(*finput_); }
  QStringList lines() {
    auto* list = in<QListWidget>(finput_.get(), "List");
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  QAction* pasteAction() {
    auto* action = in<QListWidget>(finput_.get(), "List")->findChild<QAction*>(QStringLiteral("PasteRows"));
    if (!action) qFatal("no paste action");
    return action;
  }

 private slots:
  // The window holds on to the platform it is given, so the platform is made first.
  void init() {
    tmp_ = std::make_unique<ScratchDir>();
    QVERIFY(tmp_->isValid());
    platform_ = std::make_unique<FakePlatform>();
    finput_ = std::make_unique<Finput>(*platform_);
  }
  void cleanup() {
    // The window goes before the platform it was built on. Only then can the check for leftover
    // top-level windows hold.
    finput_.reset();
    platform_.reset();
    QVERIFY(tmp_->leave());
    tmp_.reset();
    QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left behind");
  }

  void csvFilesAreReadAndAdded() {
    copyFixture("parts_semicolon_decimal_comma.csv");
    readBy("Read", QStringLiteral("parts_semicolon_decimal_comma.csv"), QStringLiteral("1"));
    QCOMPARE(platform_->texts(), QStringList{});
    QCOMPARE(table(), QStringList({"2500.5:4", "1200:10", "800:3", "0.75:12"}));
    QCOMPARE(lines().first(), QStringLiteral(" 2500.5  4"));

    // ADD from file with a multiplier merges into the lines there.
    copyFixture("parts_comma_quoted.csv");
    readBy("Fadd", QStringLiteral("parts_comma_quoted.csv"), QStringLiteral("2"));
    QCOMPARE(platform_->texts(), QStringList{});
    // The second file holds the same four rows, so each quantity becomes old + 2 x new: 4 + 8 =
    // 12, 10 + 20 = 30, 3 + 6 = 9, 12 + 24 = 36.
    QCOMPARE(table(), QStringList({"2500.5:12", "1200:30", "800:9", "0.75:36"}));
    QCOMPARE(lines().size(), 4);
  }

  void badCsvFileTakesNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("multiplier");
    QTest::addColumn<QString>("message");
    QTest::newRow("spreadsheet file, text as a quantity")
        << QByteArray() << QStringLiteral("1")
        << QStringLiteral("FILE DAMAGED IN LINE 3: The quantity must be an integer.");
    // The list already holds 1000 pieces of length 5, and 1000 + 32000 = 33000 is too many. The
    // good row for 3000 before it must not stay either.
    QTest::newRow("merge beyond 32767 in the last row")
        << QByteArray("Length;Quantity\r\n3000;5\r\n5;32000\r\n") << QStringLiteral("1")
        << QStringLiteral("FILE DAMAGED IN LINE 3: THE TOTAL QUANTITY OF THIS LENGTH WOULD EXCEED 32767");
    // 20000 passes by itself; times 2 it is 40000.
    QTest::newRow("multiplied beyond 32767")
        << QByteArray("3000;5\r\n2000;20000\r\n") << QStringLiteral("2")
        << QStringLiteral("FILE DAMAGED IN LINE 2: THE QUANTITY MUST NOT EXCEED 32767");
    QTest::newRow("quote not closed")
        << QByteArray("3000;5\r\n\"2000;2\r\n") << QStringLiteral("1")
        << QStringLiteral("FILE DAMAGED IN LINE 2: THE QUOTES OF A FIELD DO NOT MATCH");
  }
  void badCsvFileTakesNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, multiplier);
    QFETCH(QString, message);
    // Empty bytes stand for the fixture file; the other rows bring their own content under the
    // same name.
    if (bytes.isEmpty()) copyFixture("bad_semicolon.csv");
    else writeFile(QStringLiteral("bad_semicolon.csv"), bytes);
    // This part gives the merge row something to merge with, and shows in all rows that the list
    // stays as it was.
    AddPart(*finput_, QStringLiteral("5"), QStringLiteral("1000"));
    readBy("Fadd", QStringLiteral("bad_semicolon.csv"), multiplier);
    QCOMPARE(platform_->texts(), QStringList{message});
    QCOMPARE(table(), QStringList{"5:1000"});
    QCOMPARE(lines(), QStringList{" 5  1000"});
  }

  void paste_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("lengthText");  // what the fields hold afterwards
    QTest::addColumn<QString>("qtyText");
    QTest::addColumn<QString>("focus");
    // The expected tables include 5:1, the part that paste() adds beforehand, and run from the
    // longest length down.
    QTest::newRow("rows with a header")
        << QStringLiteral("Length\tQuantity\n2500\t4\n1200.5\t2\n") << QStringList{"2500:4", "1200.5:2", "5:1"}
        << QStringList{} << QString() << QString() << QStringLiteral("Length");
    // 1 already there + 3 + 2 = 6, in one line.
    QTest::newRow("merged with the list, CR LF, quantity 3.0")
        << QStringLiteral("5\t3.0\r\n5\t2\r\n") << QStringList{"5:6"} << QStringList{}
        << QString() << QString() << QStringLiteral("Length");
    // Rows are counted with the header, so 1200 is row 3. 2500 stays, 900 is never reached, and
    // the refused row is left in the entry fields with the focus on the bad one.
    QTest::newRow("a refused quantity stops the paste there")
        << QStringLiteral("Length\tQuantity\n2500\t4\n1200\t0\n900\t1\n")
        << QStringList{"2500:4", "5:1"}
        << QStringList{"PASTED ROW 3: The quantity must be an integer."} << QStringLiteral("1200")
        << QStringLiteral("0") << QStringLiteral("Qty");
    QTest::newRow("a decimal comma is no decimal value")
        << QStringLiteral("2500,5\t4\n") << QStringList{"5:1"}
        << QStringList{"PASTED ROW 1: The length must be a decimal value."}
        << QStringLiteral("2500,5") << QStringLiteral("4") << QStringLiteral("Length");
    QTest::newRow("a length of 0")
        << QStringLiteral("0\t4\n") << QStringList{"5:1"}
        << QStringList{"PASTED ROW 1: THE LENGTH MUST BE GREATER THAN 0"} << QStringLiteral("0")
        << QStringLiteral("4") << QStringLiteral("Length");
    // A row of three columns can't be split into length and quantity, so the fields stay empty.
    QTest::newRow("three columns")
        << QStringLiteral("2500\t4\n1\t2500\t4\n") << QStringList{"2500:4", "5:1"}
        << QStringList{"PASTED ROW 2: A ROW MUST HOLD A LENGTH AND A QUANTITY"} << QString()
        << QString() << QStringLiteral("Length");
    QTest::newRow("nothing to paste") << QString() << QStringList{"5:1"} << QStringList{}
                                      << QString() << QString() << QStringLiteral("Length");
  }
  void paste() {
    QFETCH(QString, text);
    QFETCH(QStringList, table);
    QFETCH(QStringList, messages);
    QFETCH(QString, lengthText);
    QFETCH(QString, qtyText);
    QFETCH(QString, focus);
    AddPart(*finput_, QStringLiteral("5"), QStringLiteral("1"));
    auto* cl = in<QCheckBox>(finput_->printt(), "CL");
    // Enabled by hand so that a change of the list can be seen to disable it again.
    cl->setEnabled(true);
    finput_->pasteRows(text);
    QCOMPARE(platform_->texts(), messages);
    // The fetched variable hides the method of the same name, hence this->.
    QCOMPARE(this->table(), table);
    QCOMPARE(lines().size(), table.size());
    QCOMPARE(in<QLineEdit>(finput_.get(), "Length")->text(), lengthText);
    QCOMPARE(in<QLineEdit>(finput_.get(), "Qty")->text(), qtyText);
    // focusWidget() gives the window's own focus child, even while the window is not active.
    QCOMPARE(finput_->focusWidget(), in<QWidget>(finput_.get(), focus.toLatin1().constData()));
    // Every row taken is a change of the part list.
    QCOMPARE(cl->isEnabled(), table == QStringList{"5:1"});
  }

  void pasteByKeyAndContextMenu() {
    auto* list = in<QListWidget>(finput_.get(), "List");
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(list->actions().contains(pasteAction()));
    QCOMPARE(pasteAction()->text(), QStringLiteral("Paste"));

    QGuiApplication::clipboard()->setText(QStringLiteral("2500\t4\n1200\t2\n"));
    // Shortcuts reach only the active window, and activation may take time, so the test waits for
    // it before sending keys.
    finput_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(finput_.get()));
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Paste);
    QCOMPARE(table(), QStringList({"2500:4", "1200:2"}));

    QGuiApplication::clipboard()->setText(QStringLiteral("1200\t3\n"));
    pasteAction()->trigger();
    // The trigger stands for choosing Paste in the context menu; 1200 merges to 2 + 3 = 5.
    QCOMPARE(table(), QStringList({"2500:4", "1200:5"}));
    QCOMPARE(platform_->texts(), QStringList{});

    // Ctrl+V in the Length field pastes into the field, as in any text field.
    auto* length = in<QLineEdit>(finput_.get(), "Length");
    QGuiApplication::clipboard()->setText(QStringLiteral("900"));
    length->setFocus();
    QTest::keySequence(length, QKeySequence::Paste);
    QCOMPARE(length->text(), QStringLiteral("900"));
    QCOMPARE(table(), QStringList({"2500:4", "1200:5"}));
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_Sheets)
#include "tst_sheets.moc"
