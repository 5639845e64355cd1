// The main window INPUT and the report window PRINT, driven through their controls by
// object name, with message boxes answered by a scripted platform.
#include "Finput.h"
#include "ChFile.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "windowtest.h"
#include "twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using kestor::Finput;
using kestor::Platform;
using kestor::Printt;
using kestor::testing::FakePlatform;
using kestor::testing::ScratchDir;

namespace {

// The tests compare message texts whole, character for character, so a changed wording in the
// window has to be changed here as well.
const QString kLengthMsg = QStringLiteral("The length must be a decimal value.");
const QString kQtyMsg = QStringLiteral("The quantity must be an integer.");
const QString kNotPositive = QStringLiteral("THE LENGTH MUST BE GREATER THAN 0");
const QString kTableFull = QStringLiteral("NO ROOM FOR MORE THAN 100 LENGTHS");
// 32767 is the largest value of int16_t, the type in which the part table holds its quantities.
const QString kQtyTooLarge = QStringLiteral("THE QUANTITY MUST NOT EXCEED 32767");
const QString kMergeTooLarge =
    QStringLiteral("THE TOTAL QUANTITY OF THIS LENGTH WOULD EXCEED 32767");

}  // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so a
// test starts with a new platform, an empty part list and no messages, and may not count on what
// another test left behind.
class tst_Finput : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void startUp();
  void controls_data();
  void controls();
  void tabOrder_data();
  void tabOrder();
  void tabKeys();
  void controlsLieInsideTheirWindows();
  void leastStockBoxSitsInFreeSpace();

  void addBuildsSortedMergedLines_data();
  void addBuildsSortedMergedLines();
  void entryCheckMessages_data();
  void entryCheckMessages();
  void refusedEntries_data();
  void refusedEntries();
  void mergeBeyondQuantityRangeIsRefused();
  void hundredAndFirstLengthIsRefused();
  void loadingFileRefusalsGiveDamagedSilently();

  void selectionFillsTheFields_data();
  void selectionFillsTheFields();
  void selectionByKeyboard();
  void tabbingIntoTheListSelectsNothing();
  void deleteRemovesSelectedLine();
  void deleteWithoutSelection();
  void change_data();
  void change();
  void selectedLengthIsKeptExactly_data();
  void selectedLengthIsKeptExactly();
  void changeWithoutSelectionOrBadEntry();
  void deleteAll();

  void cutToLengthSwitching_data();
  void cutToLengthSwitching();

  void endAsksAndClosesEverything();
  void endClosesInItsOrder();
  void closingPrintOnlyHidesIt();
  void readme();

 private:
  // Searches the window's children at any depth by object name and type. A wrong name ends the
  // whole run through qFatal, which is why the callers use the result without a null check.
  template <typename T = QWidget>
  T* in(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QLineEdit* field(const char* name) { return in<QLineEdit>(finput_.get(), name); }
  QListWidget* list() { return in<QListWidget>(finput_.get(), "List"); }
  QCheckBox* cl() { return in<QCheckBox>(finput_->printt(), "CL"); }
  void click(const char* name) { QTest::mouseClick(in<QPushButton>(finput_.get(), name), Qt::LeftButton); }
  // The field is emptied first, since typed keys would otherwise be added to the text already
  // there. With an empty text no key is sent and the field stays empty, which the rows with empty
  // entries need.
  void type(const char* name, const QString& text) {
    field(name)->clear();
    QTest::keyClicks(field(name), text);
  }
  // Goes the user's way through both fields and the ADD button, so it returns no result: a refusal
  // shows in the platform's messages, the focus and the unchanged list.
  void add(const QString& length, const QString& qty) {
    type("Length", length);
    type("Qty", qty);
    click("Add");
  }
  // Rows count from 0. The click goes to the viewport because that is the widget of an item view
  // that takes the mouse, and visualItemRect() gives its rectangle in viewport coordinates.
  // Nothing scrolls here, so the row must be in view.
  void selectLine(int row) {
    QListWidget* l = list();
    const QRect r = l->visualItemRect(l->item(row));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  }
  // The texts are taken whole, with the leading blank and the two blanks before the quantity, so
  // the comparisons also cover the layout of a line.
  QStringList lines() {
    QStringList out;
    for (int i = 0; i < list()->count(); ++i) out << list()->item(i)->text();
    return out;
  }
  // Asks the window for its focus widget instead of the application, so the answer does not depend
  // on the window being the active one at that moment.
  QWidget* focused() { return finput_->focusWidget(); }
  // The entries read "length:quantity" in table order, for example "8:1", "5:5". Comparing them
  // beside lines() shows that the table and the visible list agree.
  QStringList table() { return kestor::testing::PartTableEntries(*finput_); }
  // Puts the CL box into its enabled state directly, without a CUT. Call it after the list has
  // been filled, because a successful ADD disables the box again.
  void enableCutToLength(bool checked) {
    finput_->printt()->setCutToLengthEnabled(true);
    cl()->setChecked(checked);
  }

  // The main window is built on a reference to the platform, so the platform is declared first:
  // members are destroyed in reverse order, and the window goes before what it refers to.
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

// Runs once before the first window is built. setDefault() affects QLocale objects that are
// default-constructed after it, so setting it later could leave month names in the language of the
// machine.
void tst_Finput::initTestCase() {
  // Month names in the date are the locale's.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void tst_Finput::init() {
  platform_ = std::make_unique<FakePlatform>();
  finput_ = std::make_unique<Finput>(*platform_);
  // No test calls show() on the main window; it shows itself when constructed. Waiting for it to
  // be exposed makes sure that clicks and geometry checks meet a window that is really on screen.
  QVERIFY(QTest::qWaitForWindowExposed(finput_.get()));
}

void tst_Finput::cleanup() {
  // The window has to go before the platform it holds a reference to.
  finput_.reset();
  platform_.reset();
  // topLevelWidgets() lists hidden windows too, so a report window, chooser or result window that
  // was merely closed and not destroyed with the main window is caught here.
  QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left behind");
}

void tst_Finput::startUp() {
  Printt* printt = finput_->printt();
  QVERIFY(printt);
  QCOMPARE(finput_->windowTitle(), QStringLiteral("INPUT"));
  QCOMPARE(finput_->objectName(), QStringLiteral("Finput"));
  QCOMPARE(printt->windowTitle(), QStringLiteral("PRINT"));
  QCOMPARE(printt->objectName(), QStringLiteral("Printt"));
  QVERIFY(finput_->isVisible());
  QVERIFY(printt->isVisible());
  QVERIFY(QTest::qWaitForWindowActive(finput_.get()));  // INPUT lies above PRINT
  QCOMPARE(QApplication::activeWindow(), finput_.get());

  // Table slots count from 1, and NextSlot is the slot that the next new length will take. An
  // empty table therefore has 1, and a table of n lengths has n + 1.
  QCOMPARE(finput_->state().NextSlot, int16_t(1));
  QCOMPARE(finput_->state().BarCount, int16_t(0));
  QVERIFY(finput_->state().FileMode == kestor::FileMode::None);
  QCOMPARE(field("WCut")->text(), QStringLiteral("0"));
  QVERIFY(!cl()->isEnabled());
  QVERIFY(!cl()->isChecked());
  QVERIFY(in<QCheckBox>(printt, "PL")->isChecked());
  QVERIFY(in<QRadioButton>(printt, "PrintTo0")->isChecked());
  QVERIFY(!in<QRadioButton>(printt, "PrintTo1")->isChecked());
  QCOMPARE(in<QLineEdit>(printt, "DateText")->text(), QStringLiteral("22 Dec 2026"));
  // A day of one digit is shown without a leading zero: 5 January 2027 gives "5 Jan 2027".
  QCOMPARE(Printt::MediumDate(QDate(2027, 1, 5)), QStringLiteral("5 Jan 2027"));
  QVERIFY(platform_->shown().empty());

  // Both windows sit where their layouts place them.
  QCOMPARE(finput_->geometry(), kestor::TwipsRect(finput_.get(), 1125, 1590, 7065, 5730));
  // Only the position is compared here, so the width and height given to TwipsRect are 0 and play
  // no part in the result.
  QCOMPARE(printt->pos(), kestor::TwipsRect(printt, 1440, 945, 0, 0).topLeft());
}

// Captions exactly as the user sees them, and the fonts that differ from the window's.
void tst_Finput::controls_data() {
  QTest::addColumn<bool>("inPrint");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<double>("points");  // 0: the window's own font
  QTest::addColumn<bool>("bold");
  QTest::addColumn<bool>("italic");
  // In a row with 0 points the bold and italic values are not looked at, because the check then
  // compares the whole font with that of the window.
  struct Row { bool p; const char* name; const char* caption; double points; bool bold, italic; };
  const Row rows[] = {
      {false, "LabelLength", "Length", 0, false, false},
      {false, "Length", "", 9.75, true, false},
      {false, "LabelQty", "Quantity", 0, false, false},
      {false, "Qty", "", 9.75, true, false},
      {false, "Add", "ADD", 0, false, false},
      {false, "Change", "CHANGE", 0, false, false},
      {false, "Delete", "DELETE", 0, false, false},
      {false, "DeleteAll", "DELETE  ALL", 0, false, false},
      {false, "Restore", "RESTORE LAST", 0, false, false},
      {false, "Read", "READ  from  file", 0, false, false},
      {false, "Fadd", "ADD  from  file", 0, false, false},
      {false, "Write", "WRITE  to  file", 0, false, false},
      {false, "Readme", "READ ME", 0, false, false},
      {false, "LabelBar", "BAR  LENGTHS", 0, false, false},
      {false, "LBar0", "", 9.75, true, false},
      {false, "LBar1", "", 9.75, true, false},
      {false, "LBar2", "", 9.75, true, false},
      {false, "LBar3", "", 9.75, true, false},
      {false, "WCut", "0", 9.75, true, false},
      {false, "LabelCut", "CUT  WIDTH", 0, false, false},
      {false, "Cut", "CUT", 0, false, false},
      {false, "End", "END", 0, false, false},
      {false, "LeastStock", "LEAST STOCK", 0, false, false},
      {true, "Label1", "Date :", 9.75, true, true},
      {true, "Label2", "Caption :", 9.75, true, true},
      {true, "Label3", "Bottom :", 9.75, true, true},
      {true, "CapText1", "", 9.75, true, false},
      {true, "CapText2", "", 9.75, true, false},
      {true, "BotText1", "", 9.75, true, false},
      {true, "BotText2", "", 9.75, true, false},
      {true, "PrintTo0", "Printer", 9.75, true, false},
      {true, "PrintTo1", "File", 9.75, true, false},
      {true, "PrintGo", "PRINT  CALCULATION  REPORT", 8.25, true, false},
      {true, "PL", "Part list", 9.75, true, true},
      {true, "CL", "Cut-to-Length", 9.75, true, true},
      {true, "PrintTo2", "PDF", 9.75, true, false},
      {true, "CD", "Cutting diagram", 9.75, true, true},
      {true, "CutList", "Cut list", 9.75, true, true},
  };
  // The control's name doubles as the name of the data row, so a failure report says at once which
  // control is wrong.
  for (const Row& r : rows)
    QTest::newRow(r.name) << r.p << QString::fromLatin1(r.name) << QString::fromLatin1(r.caption)
                          << r.points << r.bold << r.italic;
}

void tst_Finput::controls() {
  QFETCH(bool, inPrint);
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(double, points);
  QFETCH(bool, bold);
  QFETCH(bool, italic);
  QWidget* window = inPrint ? static_cast<QWidget*>(finput_->printt()) : finput_.get();
  auto* w = window->findChild<QWidget*>(name);
  QVERIFY(w);
  // Reading the property by name works alike for labels, buttons and line edits. For a line edit
  // it is the content, so WCut expects its preset "0" and the other fields expect an empty text.
  QCOMPARE(w->property("text").toString(), caption);
  // These three boxes may be disabled at start, as they depend on a completed CUT; any other
  // control in the table must be enabled. The condition permits the disabled state without
  // demanding it.
  QVERIFY(w->isEnabled() || name == QLatin1String("CL") || name == QLatin1String("CD") ||
          name == QLatin1String("CutList"));
  if (points > 0) {
    QCOMPARE(w->font().pointSizeF(), points);
    QCOMPARE(w->font().bold(), bold);
    QCOMPARE(w->font().italic(), italic);
  } else {
    // Without a font of its own, a control must match its window's font in full, not just in size,
    // weight and slant.
    QCOMPARE(w->font(), window->font());
  }
}

// The tab cycle of each window: its given controls in their given order, then the
// controls added to it (STOP only while a run shows it). The options "PDF" and "CSV" join
// the group of output options and are no tab stops of their own.
void tst_Finput::tabOrder_data() {
  QTest::addColumn<bool>("inPrint");
  QTest::addColumn<bool>("stopShown");
  QTest::addColumn<QStringList>("order");
  // This list is used for two rows. The second one appends to a copy, so the row without STOP
  // keeps the shorter order.
  const QStringList input{"Length",     "Qty",       "Add",       "Change", "Delete",
                          "DeleteAll",  "Restore",   "List",      "Read",   "Write",
                          "Fadd",       "LBar0",     "LBar1",     "LBar2",  "LBar3",
                          "WCut",       "Cut",       "End",       "Readme", "StockButton",
                          "FromStock",  "LeastStock"};
  QTest::newRow("INPUT") << false << false << input;
  QTest::newRow("INPUT during a run") << false << true << (QStringList(input) << "Stop");
  QTest::newRow("PRINT") << true << false
                         << QStringList{"DateText", "CapText1", "CapText2", "BotText1",
                                        "BotText2", "PrintTo0", "PrintTo1", "PrintGo",
                                        "PL",       "CL",       "CD",       "CutList",
                                        "Preview",  "ChoosePrinter"};
}

void tst_Finput::tabOrder() {
  QFETCH(bool, inPrint);
  QFETCH(bool, stopShown);
  QFETCH(QStringList, order);
  QWidget* window = inPrint ? static_cast<QWidget*>(finput_->printt()) : finput_.get();
  // The button is shown by hand, so the order during a run can be checked without starting an
  // optimiser.
  if (stopShown) in(finput_.get(), "Stop")->show();
  auto* first = window->findChild<QWidget*>(order.first());
  QStringList got;
  QWidget* w = first;
  // The focus chain is a ring that also holds widgets without a tab stop and inner parts of Qt's
  // own controls, whose names are empty or begin with "qt_"; the condition filters these out. The
  // loop ends when it is back at the first control. The limit on the size stops a chain that never
  // returns there, after one name too many, so that the comparison then fails instead of hanging.
  do {
    // Controls shown only at times (STOP while a run goes on) are not in the chain then.
    if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
        !w->objectName().startsWith(QLatin1String("qt_")) && window->isAncestorOf(w) &&
        !w->isHidden())
      got << w->objectName();
    w = w->nextInFocusChain();
  } while (w != first && got.size() <= order.size());
  QCOMPARE(got, order);
}

// What the Tab key does: "type the cut width, Tab, Space" runs CUT; the added controls
// are reached after READ ME and lead back to the start; once "PDF" has been chosen with
// the arrow keys, it holds the group's stop before the report command.
void tst_Finput::tabKeys() {
  // QApplication::focusWidget() is null while no window of the program is active, and the key
  // clicks below are sent to that widget.
  QVERIFY(QTest::qWaitForWindowActive(finput_.get()));
  // Sends the key to whatever has the focus and returns the name of the control that has it
  // afterwards, or an empty text if none has. Each call moves the focus on, so the comparisons
  // below depend on their order.
  auto tab = [](Qt::Key key = Qt::Key_Tab) {
    QTest::keyClick(QApplication::focusWidget(), key);
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  };
  field("WCut")->setFocus();
  QCOMPARE(tab(), QStringLiteral("Cut"));
  in(finput_.get(), "Readme")->setFocus();
  QCOMPARE(tab(), QStringLiteral("StockButton"));
  QCOMPARE(tab(), QStringLiteral("FromStock"));
  QCOMPARE(tab(), QStringLiteral("LeastStock"));
  QCOMPARE(tab(), QStringLiteral("Length"));

  Printt* printt = finput_->printt();
  // PRINT has to become the active window, or the keys would still go to the control focused in
  // INPUT.
  printt->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(printt));
  in(printt, "PrintTo0")->setFocus();
  // The arrow key does two things: it moves from "Printer" straight to "PDF", passing over "File",
  // and it checks the button it reaches.
  QCOMPARE(tab(Qt::Key_Right), QStringLiteral("PrintTo2"));
  QVERIFY(in<QRadioButton>(printt, "PrintTo2")->isChecked());
  QCOMPARE(tab(), QStringLiteral("PrintGo"));
  QCOMPARE(tab(Qt::Key_Backtab), QStringLiteral("PrintTo2"));
  // Going back from "PDF" leads to the control before the group, not to "Printer" or "File": the
  // three options together make one tab stop.
  QCOMPARE(tab(Qt::Key_Backtab), QStringLiteral("BotText2"));
}

void tst_Finput::controlsLieInsideTheirWindows() {
  // The casts give both elements the same pointer type, which the braced list of a range-for
  // needs.
  for (QWidget* window : {static_cast<QWidget*>(finput_.get()),
                          static_cast<QWidget*>(finput_->printt())}) {
    // A widget's geometry is relative to its parent, so it can be compared with the window's
    // rectangle for direct children only; a control inside a frame would have the frame's
    // coordinates.
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // A child that is a window of its own is placed in screen coordinates and need not lie
      // inside its parent.
      if (w->isWindow()) continue;
      QVERIFY2(window->rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
  }
}

// The one control beyond the window's own: off at start, its caption as its accessible
// name, clear of every other control, and read by CUT through leastStock().
void tst_Finput::leastStockBoxSitsInFreeSpace() {
  auto* box = finput_->findChild<QCheckBox*>(QStringLiteral("LeastStock"));
  QVERIFY(box);
  QVERIFY(!box->isChecked());
  QVERIFY(!finput_->leastStock());
  QCOMPARE(box->accessibleName(), QStringLiteral("LEAST STOCK"));
  // The box must be at least as wide as its size hint, otherwise its caption would be cut off.
  QVERIFY(box->sizeHint().width() <= box->width());
  for (QWidget* w : finput_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == box || w->isWindow()) continue;
    // Touching edges are allowed: QRect::intersects() is true from one shared pixel on.
    QVERIFY2(!w->geometry().intersects(box->geometry()), qPrintable(w->objectName()));
  }
  // The name of the optimiser follows the box at the time of asking. Switching on and off again
  // has to bring back the first name, so the choice may not be fixed when the window is built.
  QCOMPARE(finput_->optimiserName(), QStringLiteral("kestor_2"));
  box->click();
  QVERIFY(finput_->leastStock());
  QCOMPARE(finput_->optimiserName(), QStringLiteral("kestor_ls"));
  box->click();
  QVERIFY(!finput_->leastStock());
  QCOMPARE(finput_->optimiserName(), QStringLiteral("kestor_2"));
}

// Each row: entries "length/quantity" added in order; the list lines afterwards (byte
// for byte) and the part table.
void tst_Finput::addBuildsSortedMergedLines_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QStringList>("expectedLines");
  QTest::addColumn<QStringList>("expectedTable");
  QTest::newRow("merge keeps order") << QStringList{"5/2", "8/1", "5/3"}
                                     << QStringList{" 8  1", " 5  5"}
                                     << QStringList{"8:1", "5:5"};
  QTest::newRow("trailing zero dropped") << QStringList{"2.50/3"} << QStringList{" 2.5  3"}
                                         << QStringList{"2.5:3"};
  // The table holds single precision while the line keeps the nine digits typed, so the expected
  // table text is made from the float value and not written out.
  QTest::newRow("line shows the digits typed")
      << QStringList{"1.23456789/1"} << QStringList{" 1.23456789  1"}
      << QStringList{QStringLiteral("%1:1").arg(double(1.23456789f))};
  // Single-precision values just above 1 lie about 0.00000012 apart, so both entries are stored as
  // exactly 1. They merge to 1 + 2 = 3, and the line shows the text of the second entry.
  QTest::newRow("same single-precision length merges, line rebuilt from the last entry")
      << QStringList{"1.00000001/1", "1.00000002/2"} << QStringList{" 1.00000002  3"}
      << QStringList{"1:3"};
  // The steps build 5, then 5 3, then 9 5 3, and the 4 goes between 5 and 3, so insertion at the
  // end, at the top and in the middle all occur.
  QTest::newRow("smallest to the end, largest to the top")
      << QStringList{"5/1", "3/1", "9/1", "4/1"}
      << QStringList{" 9  1", " 5  1", " 4  1", " 3  1"}
      << QStringList{"9:1", "5:1", "4:1", "3:1"};
  QTest::newRow("merge in the middle stays in place")
      << QStringList{"9/1", "5/1", "3/1", "5/4"} << QStringList{" 9  1", " 5  5", " 3  1"}
      << QStringList{"9:1", "5:5", "3:1"};
  // A quantity may be written with a decimal point as long as its value is whole, and the line
  // shows the exponent form 1e3 written out as 1000.
  QTest::newRow("quantity 3.0 is 3, exponent length, blanks around")
      << QStringList{"1e3/3.0", " 7.5 / 2 "} << QStringList{" 1000  3", " 7.5  2"}
      << QStringList{"1000:3", "7.5:2"};
  QTest::newRow("largest quantity") << QStringList{"4/32767"} << QStringList{" 4  32767"}
                                    << QStringList{"4:32767"};
}

void tst_Finput::addBuildsSortedMergedLines() {
  QFETCH(QStringList, entries);
  QFETCH(QStringList, expectedLines);
  QFETCH(QStringList, expectedTable);
  for (const QString& e : entries) {
    // Every entry needs its slash; without one there would be no second part and parts[1] would be
    // out of range.
    const QStringList parts = e.split(QLatin1Char('/'));
    add(parts[0], parts[1]);
    QVERIFY(field("Length")->text().isEmpty());
    QVERIFY(field("Qty")->text().isEmpty());
    QCOMPARE(focused(), field("Length"));
  }
  QCOMPARE(lines(), expectedLines);
  QCOMPARE(table(), expectedTable);
  // The slots in use run from 1 to the number of lines, so the free slot is one more: two table
  // entries give NextSlot 3. Merged entries take no slot, which is why the table is counted and
  // not the entries.
  QCOMPARE(finput_->state().NextSlot, int16_t(expectedTable.size() + 1));
  QVERIFY(platform_->shown().empty());
}

// The field checks: the message, the field that gets the focus; nothing changes.
void tst_Finput::entryCheckMessages_data() {
  QTest::addColumn<QString>("length");
  QTest::addColumn<QString>("qty");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("focus");
  // The length is checked first and ends the check when it fails, so two empty fields bring one
  // message, not two.
  QTest::newRow("both empty: quantity not looked at") << "" << "" << kLengthMsg << "Length";
  QTest::newRow("letters") << "abc" << "2" << kLengthMsg << "Length";
  QTest::newRow("comma") << "2,5" << "2" << kLengthMsg << "Length";
  // 1e39 is a valid double, but the largest single-precision value is about 3.4e38. It gets the
  // same message as a text that is no number.
  QTest::newRow("beyond single precision") << "1e39" << "2" << kLengthMsg << "Length";
  QTest::newRow("beyond double precision") << "1e400" << "2" << kLengthMsg << "Length";
  QTest::newRow("fraction") << "5" << "2.5" << kQtyMsg << "Qty";
  // Quantities of 0 and below get the integer message, whereas a length of 0 or below has a
  // message of its own, tested in refusedEntries().
  QTest::newRow("zero") << "5" << "0" << kQtyMsg << "Qty";
  QTest::newRow("negative") << "5" << "-3" << kQtyMsg << "Qty";
  QTest::newRow("empty quantity") << "5" << "" << kQtyMsg << "Qty";
  QTest::newRow("letters quantity") << "5" << "x" << kQtyMsg << "Qty";
  QTest::newRow("quantity beyond double precision") << "5" << "1e400" << kQtyMsg << "Qty";
}

void tst_Finput::entryCheckMessages() {
  QFETCH(QString, length);
  QFETCH(QString, qty);
  QFETCH(QString, message);
  QFETCH(QString, focus);
  // One good line goes in first, so that the checks below can show an existing list and table left
  // untouched.
  add("9", "1");
  add(length, qty);
  // Comparing the whole list of messages also proves that no second message followed the first.
  QCOMPARE(platform_->texts(), QStringList{message});
  // front() needs at least one message. The comparison before it guarantees that, since QCOMPARE
  // leaves the function when it fails.
  QCOMPARE(platform_->shown().front().buttons, Platform::Buttons::Ok);
  QCOMPARE(focused(), field(focus.toLatin1().constData()));
  QCOMPARE(lines(), QStringList{" 9  1"});
  QCOMPARE(table(), QStringList{"9:1"});
  // The refused texts stay in the fields, so the user can correct them instead of typing
  // everything again.
  QCOMPARE(field("Length")->text(), length);
  QCOMPARE(field("Qty")->text(), qty);
}

// Entries the part table cannot take are refused with their own message.
void tst_Finput::refusedEntries_data() {
  QTest::addColumn<QString>("length");
  QTest::addColumn<QString>("qty");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("focus");
  QTest::newRow("zero length") << "0" << "1" << kNotPositive << "Length";
  // Minus zero compares equal to zero, so it fails the test for a length greater than 0 although
  // it carries a sign.
  QTest::newRow("minus zero") << "-0" << "1" << kNotPositive << "Length";
  QTest::newRow("negative length") << "-2.5" << "1" << kNotPositive << "Length";
  // 1e-50 is a positive double but turns into 0 as a float, so the sign has to be judged after the
  // conversion to single precision. Stored as it is, it would be a length of 0 in the table, the
  // value that free slots hold.
  QTest::newRow("rounds to 0 in single precision") << "1e-50" << "1" << kNotPositive << "Length";
  QTest::newRow("quantity 32768") << "5" << "32768" << kQtyTooLarge << "Qty";
  // 1e10 does not fit into 32 bits either, so the limit must be tested before the value is
  // narrowed to an integer type, where it would be lost.
  QTest::newRow("quantity 1e10") << "5" << "1e10" << kQtyTooLarge << "Qty";
}

void tst_Finput::refusedEntries() {
  QFETCH(QString, length);
  QFETCH(QString, qty);
  QFETCH(QString, message);
  QFETCH(QString, focus);
  add("9", "1");
  // This comes after the first ADD, which disables the box itself. The refused entry must then
  // leave it enabled, since the part list has not changed.
  enableCutToLength(true);
  add(length, qty);
  QCOMPARE(platform_->texts(), QStringList{message});
  QCOMPARE(focused(), field(focus.toLatin1().constData()));
  QCOMPARE(lines(), QStringList{" 9  1"});
  QCOMPARE(table(), QStringList{"9:1"});
  QCOMPARE(field("Length")->text(), length);
  QCOMPARE(field("Qty")->text(), qty);
  QVERIFY(cl()->isEnabled());
}

void tst_Finput::mergeBeyondQuantityRangeIsRefused() {
  add("5", "30000");
  // 30000 + 2767 is exactly 32767, so the limit itself can be reached by merging.
  add("5", "2767");
  QCOMPARE(lines(), QStringList{" 5  32767"});
  // The quantity 1 is fine by itself; only the sum 32768 is too large. That is why the refusal has
  // its own message and the stored quantity must not have been touched.
  add("5", "1");
  QCOMPARE(platform_->texts(), QStringList{kMergeTooLarge});
  QCOMPARE(focused(), field("Qty"));
  QCOMPARE(lines(), QStringList{" 5  32767"});
  QCOMPARE(table(), QStringList{"5:32767"});
}

void tst_Finput::hundredAndFirstLengthIsRefused() {
  for (int i = 1; i <= 100; ++i) {
    // The table is filled through the window's functions instead of key clicks. The lengths rise
    // from 1 to 100, so each new one goes to the top of the descending list.
    finput_->setEntryTexts(QString::number(i), QStringLiteral("1"));
    QCOMPARE(finput_->addEntry(false), Finput::AddResult::Added);
  }
  QCOMPARE(finput_->state().NextSlot, int16_t(101));
  // The slot after the last length holds 0 even when all 100 are taken, so the array has to reach
  // at least to index 101.
  QCOMPARE(finput_->state().PartLen[101], 0.0f);
  add("0.5", "1");
  QCOMPARE(platform_->texts(), QStringList{kTableFull});
  QCOMPARE(focused(), field("Length"));
  QCOMPARE(list()->count(), 100);
  QCOMPARE(finput_->state().NextSlot, int16_t(101));
  // A length already in the full table still merges.
  platform_->clearShown();
  add("50", "2");
  QVERIFY(platform_->shown().empty());
  // The list runs from 100 in row 0 down to 1 in row 99, so row 50 holds the length 50. Its
  // quantity is 1 + 2 = 3.
  QCOMPARE(list()->item(50)->text(), QStringLiteral(" 50  3"));
}

void tst_Finput::loadingFileRefusalsGiveDamagedSilently() {
  // The last field tells whether a message box is expected along with the result.
  struct Case { const char* length; const char* qty; Finput::AddResult result; bool message; };
  // With addEntry(true), values that are numbers but out of range give Damaged without a message.
  // That includes 1e39, for which a typed entry brings the length message. A text that is no
  // number and a quantity of 0 still bring their message and give Refused.
  const Case cases[] = {
      {"0", "1", Finput::AddResult::Damaged, false},
      {"-1", "1", Finput::AddResult::Damaged, false},
      {"1e39", "1", Finput::AddResult::Damaged, false},
      {"5", "40000", Finput::AddResult::Damaged, false},
      {"7", "32767", Finput::AddResult::Damaged, false},  // merge with the 7 below
      {"5", "0", Finput::AddResult::Refused, true},        // the field's check still speaks
      {"x", "1", Finput::AddResult::Refused, true},
      {"6", "2", Finput::AddResult::Added, false},
  };
  // This line stays in the table through all cases, so the case with 7 and 32767 is refused for
  // its sum: 1 + 32767 = 32768.
  finput_->setEntryTexts(QStringLiteral("7"), QStringLiteral("1"));
  QCOMPARE(finput_->addEntry(true), Finput::AddResult::Added);
  for (const Case& c : cases) {
    // The messages of the previous case are removed, so the count below belongs to this case
    // alone.
    platform_->clearShown();
    finput_->setEntryTexts(QString::fromLatin1(c.length), QString::fromLatin1(c.qty));
    QCOMPARE(finput_->addEntry(true), c.result);
    QCOMPARE(platform_->shown().size(), size_t(c.message ? 1 : 0));
  }
  // Of all the cases only the last one got in, and the 7 still has its quantity of 1, so the
  // refused merge left no trace.
  QCOMPARE(lines(), (QStringList{" 7  1", " 6  2"}));
}

void tst_Finput::selectionFillsTheFields_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QStringList>("afterAdd");
  // The 7-digit form of 1.23456789 rounds to a neighbouring single-precision value, so
  // adding it again gives a line of its own.
  QTest::newRow("7 digits of the stored value")
      << "1.23456789" << "1.234568" << QStringList{" 9999  1", " 1.23456789  8"};
  QTest::newRow("trailing zero") << "2.50" << "2.5" << QStringList{" 9999  1", " 2.5  8"};
  QTest::newRow("whole number") << "6000" << "6000" << QStringList{" 9999  1", " 6000  8"};
}

void tst_Finput::selectionFillsTheFields() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(QStringList, afterAdd);
  // A larger length goes in first, so the line under test is in row 1 and the other line shows
  // whether ADD disturbs its neighbours.
  add("9999", "1");
  add(typed, "4");
  // The box is enabled after the two ADDs, so the check below shows that selecting a line is no
  // change of the part list.
  enableCutToLength(false);
  // ADD has left the focus in Length; moving it elsewhere makes the later focus check tell
  // something about the selection.
  field("LBar0")->setFocus();
  selectLine(1);
  QCOMPARE(field("Length")->text(), shown);
  QCOMPARE(field("Qty")->text(), QStringLiteral("4"));
  QCOMPARE(focused(), field("Length"));
  QVERIFY(cl()->isEnabled());
  // ADD after a selection adds the same quantity again.
  click("Add");
  // The selection filled in the quantity 4, so adding it again gives 4 + 4 = 8 on the same line.
  QCOMPARE(lines(), afterAdd);
}

void tst_Finput::selectionByKeyboard() {
  add("9", "1");
  add("5", "2");
  selectLine(0);
  // The key is sent to the list directly, because selecting a line has moved the focus to Length.
  QTest::keyClick(list(), Qt::Key_Down);
  QCOMPARE(field("Length")->text(), QStringLiteral("5"));
  QCOMPARE(field("Qty")->text(), QStringLiteral("2"));
}

void tst_Finput::tabbingIntoTheListSelectsNothing() {
  add("9", "1");
  add("5", "2");
  QVERIFY(QTest::qWaitForWindowActive(finput_.get()));
  // An item view may make its first row the current one when it gets the focus by Tab. That must
  // count as no selection here, or DELETE would remove a line the user never chose.
  list()->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), list());
  QVERIFY(field("Length")->text().isEmpty());
  click("Delete");
  QCOMPARE(platform_->texts(), QStringList{"Choose line to delete"});
  QCOMPARE(lines().size(), 2);
}

void tst_Finput::deleteRemovesSelectedLine() {
  add("9", "1");
  add("5", "2");
  add("3", "3");
  selectLine(1);
  // The fields are overwritten after the selection to show that DELETE goes by the selected line
  // and not by the texts, and that it leaves the texts alone.
  type("Length", "kept");
  type("Qty", "also");
  click("Delete");
  QVERIFY(platform_->shown().empty());
  QCOMPARE(lines(), (QStringList{" 9  1", " 3  3"}));
  QCOMPARE(table(), (QStringList{"9:1", "3:3"}));
  // Slot 4 was the free slot behind three lengths. It must still hold 0 after the remaining
  // lengths have moved up.
  QCOMPARE(finput_->state().PartLen[4], 0.0f);
  QCOMPARE(field("Length")->text(), QStringLiteral("kept"));
  QCOMPARE(field("Qty")->text(), QStringLiteral("also"));
  // No other line took the selection: a second DELETE asks for one.
  click("Delete");
  QCOMPARE(platform_->texts(), QStringList{"Choose line to delete"});
  QCOMPARE(lines().size(), 2);

  // The first and then the only line.
  selectLine(0);
  click("Delete");
  selectLine(0);
  click("Delete");
  QVERIFY(lines().isEmpty());
  QCOMPARE(finput_->state().NextSlot, int16_t(1));
  // With the only line gone, slot 1 is the free slot again and its length is back at 0.
  QCOMPARE(finput_->state().PartLen[1], 0.0f);
  // The list works as before afterwards.
  add("4", "1");
  QCOMPARE(lines(), QStringList{" 4  1"});
}

void tst_Finput::deleteWithoutSelection() {
  click("Delete");
  QCOMPARE(platform_->texts(), QStringList{"Choose line to delete"});
  QCOMPARE(platform_->shown().front().buttons, Platform::Buttons::Ok);
  QCOMPARE(finput_->state().NextSlot, int16_t(1));
}

// CHANGE of line `row` of the list 9/1, 5/2, 3/3 to the entry in the fields.
void tst_Finput::change_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("length");
  QTest::addColumn<QString>("qty");
  QTest::addColumn<QStringList>("expectedLines");
  QTest::addColumn<QStringList>("message");
  // The changed line leaves its place at the top and is put in by size again: 4 goes between 5 and
  // 3.
  QTest::newRow("new length moves the line") << 0 << "4" << "7"
                                             << QStringList{" 5  2", " 4  7", " 3  3"}
                                             << QStringList{};
  // "5.0" reads as the same length as the line's own, so the quantity is replaced by 6 and not
  // added to the old 2.
  QTest::newRow("same length, new quantity") << 1 << "5.0" << "6"
                                             << QStringList{" 9  1", " 5  6", " 3  3"}
                                             << QStringList{};
  // The 9 becomes a second 3 and merges with the existing line: 4 + 3 = 7, which leaves one line
  // fewer.
  QTest::newRow("into a merge") << 0 << "3" << "4" << QStringList{" 5  2", " 3  7"}
                                << QStringList{};
  // 32765 + 3 = 32768 is one too many. The selected line must survive the refusal, so it may not
  // be lost before the merge is known to fit.
  QTest::newRow("merge beyond 32767 refused, line kept")
      << 0 << "3" << "32765" << QStringList{" 9  1", " 5  2", " 3  3"}
      << QStringList{kMergeTooLarge};
  // The line's own old quantity does not count towards the limit; 3 + 32767 would exceed it, but
  // the 3 is being replaced.
  QTest::newRow("own length may take 32767") << 2 << "3" << "32767"
                                             << QStringList{" 9  1", " 5  2", " 3  32767"}
                                             << QStringList{};
  QTest::newRow("length 0 refused, line kept") << 1 << "0" << "1"
                                               << QStringList{" 9  1", " 5  2", " 3  3"}
                                               << QStringList{kNotPositive};
  QTest::newRow("quantity 32768 refused, line kept")
      << 1 << "5" << "32768" << QStringList{" 9  1", " 5  2", " 3  3"}
      << QStringList{kQtyTooLarge};
}

void tst_Finput::change() {
  QFETCH(int, row);
  QFETCH(QString, length);
  QFETCH(QString, qty);
  QFETCH(QStringList, expectedLines);
  QFETCH(QStringList, message);
  add("9", "1");
  add("5", "2");
  add("3", "3");
  selectLine(row);
  type("Length", length);
  type("Qty", qty);
  click("Change");
  QCOMPARE(platform_->texts(), message);
  QCOMPARE(lines(), expectedLines);
  QCOMPARE(finput_->state().NextSlot, int16_t(expectedLines.size() + 1));
  // Whether the list kept its size or shrank by a merge, the slot behind the last length must hold
  // 0.
  QCOMPARE(finput_->state().PartLen[finput_->state().NextSlot], 0.0f);
}

// A line selected and taken again by CHANGE or ADD keeps its stored length exactly, even
// where the 7-digit text that the selection shows reads back as another value; a length
// the user edits is taken as it reads.
void tst_Finput::selectedLengthIsKeptExactly_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("command");  // "Change" with the quantity 5, or "Add"
  QTest::addColumn<QString>("edited");   // typed into Length before the command, if any
  QTest::addColumn<float>("stored");
  QTest::addColumn<QString>("line");
  // Single precision holds 12345678 exactly, but the text shown after selection, 1.234568E+07,
  // reads as 12345680. Without the exact value being kept, CHANGE would make the part 2 longer.
  QTest::newRow("8 digits, CHANGE") << "12345678" << "1.234568E+07" << "Change" << ""
                                    << 12345678.0f << " 12345678  5";
  // ADD keeps the quantity 3 that the selection filled in, and it has to meet the stored length
  // exactly to merge: 3 + 3 = 6 on one line.
  QTest::newRow("8 digits, ADD") << "12345678" << "1.234568E+07" << "Add" << ""
                                 << 12345678.0f << " 12345678  6";
  QTest::newRow("decimals, CHANGE") << "1234.5678" << "1234.568" << "Change" << ""
                                    << 1234.5678f << " 1234.5678  5";
  QTest::newRow("9 digits, CHANGE") << "1.23456789" << "1.234568" << "Change" << ""
                                    << 1.23456789f << " 1.23456789  5";
  QTest::newRow("short form reads back") << "2.5" << "2.5" << "Change" << ""
                                         << 2.5f << " 2.5  5";
  // The text typed is the same as the one shown, yet it counts as the user's own entry, so here
  // the length does become 12345680.
  QTest::newRow("edited length is read") << "12345678" << "1.234568E+07" << "Change"
                                         << "1.234568E+07" << 12345680.0f << " 12345680  5";
}

void tst_Finput::selectedLengthIsKeptExactly() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(QString, command);
  QFETCH(QString, edited);
  QFETCH(float, stored);
  QFETCH(QString, line);
  add(typed, "3");
  selectLine(0);
  QCOMPARE(field("Length")->text(), shown);
  // Clearing and typing makes this an edit by the user, even where the new text equals the old
  // one.
  if (!edited.isEmpty()) type("Length", edited);
  if (command == "Change") type("Qty", "5");
  click(command.toLatin1().constData());
  QVERIFY(platform_->shown().empty());
  QCOMPARE(finput_->state().NextSlot, int16_t(2));
  // Exactly, not within QCOMPARE's tolerance for floats.
  QCOMPARE(QString::number(finput_->state().PartLen[1], 'g', 9), QString::number(stored, 'g', 9));
  QCOMPARE(lines(), QStringList{line});
}

void tst_Finput::changeWithoutSelectionOrBadEntry() {
  add("9", "1");
  type("Length", "4");
  type("Qty", "1");
  click("Change");
  QCOMPARE(platform_->texts(), QStringList{"Choose line to change"});
  // The typed entry 4/1 is valid, but without a selected line CHANGE must not fall back to adding
  // it.
  QCOMPARE(lines(), QStringList{" 9  1"});

  platform_->clearShown();
  selectLine(0);
  // The selection has filled in a valid length, so the quantity alone is at fault. The line must
  // still be there afterwards, which requires the entry to be checked before the old line is given
  // up.
  type("Qty", "1.5");
  click("Change");
  QCOMPARE(platform_->texts(), QStringList{kQtyMsg});
  QCOMPARE(focused(), field("Qty"));
  QCOMPARE(lines(), QStringList{" 9  1"});
  QCOMPARE(table(), QStringList{"9:1"});
}

void tst_Finput::deleteAll() {
  add("9", "1");
  add("5", "2");
  type("Length", "7");
  type("Qty", "3");
  enableCutToLength(true);

  click("DeleteAll");  // No
  QCOMPARE(platform_->texts(), QStringList{"ARE YOU SURE TO DELETE EXISTING DATA?"});
  QCOMPARE(platform_->shown().front().buttons, Platform::Buttons::YesNo);
  QCOMPARE(lines(), (QStringList{" 9  1", " 5  2"}));
  QCOMPARE(field("Length")->text(), QStringLiteral("7"));
  QVERIFY(cl()->isEnabled());
  // The same question can be asked by calling the function directly; it returns false when the
  // answer is No, and the list stays.
  QCOMPARE(finput_->confirmClearAll(), false);

  // The answer has to be prepared before the click, because the question is put and answered while
  // the click is being handled.
  platform_->answer(Platform::Answer::Yes);
  field("LBar0")->setFocus();
  click("DeleteAll");
  QVERIFY(lines().isEmpty());
  QVERIFY(field("Length")->text().isEmpty());
  QVERIFY(field("Qty")->text().isEmpty());
  QCOMPARE(focused(), field("Length"));
  QCOMPARE(finput_->state().NextSlot, int16_t(1));
  // Walks the whole array, so lengths beyond the two that were in use are covered as well.
  for (float len : finput_->state().PartLen) QCOMPARE(len, 0.0f);
  QCOMPARE(finput_->state().PartQty[1], int16_t(1));  // quantities are left as they were
  QVERIFY(!cl()->isEnabled());
  // The box is greyed out but keeps its check, so the user's choice is still there when it is
  // enabled again.
  QVERIFY(cl()->isChecked());

  platform_->answer(Platform::Answer::Yes);
  // The list is already empty here; a Yes still gives true, so a caller can go on in the same way.
  QCOMPARE(finput_->confirmClearAll(), true);
  add("4", "1");
  // The old quantity 1 is still in slot 1, so the result 1 instead of 2 shows that a new length
  // overwrites the leftover and does not add to it.
  QCOMPARE(lines(), QStringList{" 4  1"});
}

// Every change of the part list disables CL and keeps its check; nothing else touches it.
void tst_Finput::cutToLengthSwitching_data() {
  // The words in this column are matched by the chain of ifs in the test. A misspelt word would do
  // nothing, and a row that expects no disabling would then pass without testing anything.
  QTest::addColumn<QString>("action");
  QTest::addColumn<bool>("disables");
  QTest::newRow("ADD") << "add" << true;
  QTest::newRow("ADD merge") << "merge" << true;
  QTest::newRow("DELETE") << "delete" << true;
  QTest::newRow("CHANGE") << "change" << true;
  QTest::newRow("DELETE ALL, Yes") << "clearYes" << true;
  QTest::newRow("DELETE ALL, No") << "clearNo" << false;
  QTest::newRow("failed entry check") << "badEntry" << false;
  QTest::newRow("refused entry") << "refused" << false;
  QTest::newRow("selection") << "select" << false;
  QTest::newRow("DELETE without selection") << "deleteNone" << false;
  QTest::newRow("bar lengths and cut width edited") << "bars" << false;
}

void tst_Finput::cutToLengthSwitching() {
  QFETCH(QString, action);
  QFETCH(bool, disables);
  add("9", "1");
  add("5", "2");
  // Enabled after the two ADDs, which would have disabled the box again.
  enableCutToLength(true);
  if (action == "add") add("7", "1");
  if (action == "merge") add("9", "1");
  if (action == "delete") { selectLine(0); click("Delete"); }
  if (action == "change") { selectLine(0); type("Qty", "4"); click("Change"); }
  if (action == "clearYes") { platform_->answer(Platform::Answer::Yes); click("DeleteAll"); }
  if (action == "clearNo") { platform_->answer(Platform::Answer::No); click("DeleteAll"); }
  if (action == "badEntry") add("x", "1");
  if (action == "refused") add("-1", "1");
  if (action == "select") selectLine(1);
  if (action == "deleteNone") click("Delete");
  if (action == "bars") { type("LBar0", "6000"); type("WCut", "3"); }
  // Enabled state and check mark are tested apart: a change of the list takes away the first and
  // must leave the second.
  QCOMPARE(cl()->isEnabled(), !disables);
  QVERIFY(cl()->isChecked());
}

void tst_Finput::endAsksAndClosesEverything() {
  // The test does not delete this window itself. Since cleanup() accepts no window left over, an
  // adopted window has to be destroyed by the main window's side.
  auto* other = new QWidget;  // stands for the result window and the chooser
  other->show();
  finput_->adoptWindow(other);
  QSignalSpy ended(finput_.get(), &Finput::ended);

  click("End");  // Cancel
  QCOMPARE(platform_->texts(), QStringList{"EXIT  THE  APPLICATION"});
  QCOMPARE(platform_->shown().front().buttons, Platform::Buttons::OkCancel);
  QVERIFY(finput_->isVisible());
  QVERIFY(finput_->printt()->isVisible());
  QVERIFY(other->isVisible());
  QCOMPARE(ended.count(), 0);

  // The window frame's close asks the same question.
  platform_->clearShown();
  // close() returns false when the window refuses its close event, which is what the answer Cancel
  // has to bring about.
  QVERIFY(!finput_->close());
  QCOMPARE(platform_->texts(), QStringList{"EXIT  THE  APPLICATION"});
  QVERIFY(finput_->isVisible());

  platform_->answer(Platform::Answer::Ok);
  click("End");
  QVERIFY(!finput_->isVisible());
  QVERIFY(!finput_->printt()->isVisible());
  QVERIFY(!other->isVisible());
  // The signal comes once for the real end, and not for the two attempts that were cancelled.
  QCOMPARE(ended.count(), 1);
  // Two questions since the messages were cleared: one for the cancelled frame close and one for
  // END. END must not ask again when it goes on to close the window.
  QCOMPARE(platform_->shown().size(), size_t(2));
}

// END closes the result window, the file chooser and the report window in this order,
// whatever order the first two were made in, and then the main window.
void tst_Finput::endClosesInItsOrder() {
  // Notes the names of the windows in the order in which their close events arrive. The filter
  // returns false so that the events still reach the windows and close them.
  struct Recorder : QObject {
    QStringList closed;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Close) closed << watched->objectName();
      return false;
    }
  } recorder;
  ScratchDir dir;  // the chooser lists the working directory
  QVERIFY(dir.isValid());
  // The main window's own close event comes before it closes the others; its filter
  // would see it first, so only the other three are watched.
  QWidget* windows[] = {finput_->chooser(), finput_->output(), finput_->printt()};
  // The windows are shown in an order other than the one expected on closing, so a match cannot
  // come from the order of showing.
  for (QWidget* window : windows) {
    window->show();
    window->installEventFilter(&recorder);
  }
  platform_->answer(Platform::Answer::Ok);
  click("End");
  QCOMPARE(recorder.closed, (QStringList{"Output", "ChFile", "Printt"}));
  QVERIFY(!finput_->isVisible());
  // The pointers are used after END, so closing may not destroy the windows at once. The filter is
  // taken off because the recorder goes out of scope before cleanup() destroys them.
  for (QWidget* window : windows) window->removeEventFilter(&recorder);
}

void tst_Finput::closingPrintOnlyHidesIt() {
  Printt* printt = finput_->printt();
  auto* cap = in<QLineEdit>(printt, "CapText1");
  QTest::keyClicks(cap, "Plan for hall 2");
  enableCutToLength(true);
  printt->close();
  QVERIFY(!printt->isVisible());
  // The same object must still be there after closing, with its texts and checks, because other
  // parts of the main window go on using it.
  QCOMPARE(finput_->printt(), printt);
  QCOMPARE(cap->text(), QStringLiteral("Plan for hall 2"));
  QVERIFY(cl()->isChecked());
  QVERIFY(finput_->isVisible());
  // Closing PRINT must not bring up the question that closing the main window asks.
  QVERIFY(platform_->shown().empty());
}

void tst_Finput::readme() {
  // The file is looked for in the working directory, so the empty scratch directory has to be in
  // place before the first click.
  ScratchDir dir;
  QVERIFY(dir.isValid());

  click("Readme");  // no readme.txt here
  QCOMPARE(platform_->texts(),
           QStringList{"FILE readme.txt NOT FOUND IN THE WORKING DIRECTORY"});
  QVERIFY(platform_->viewed.empty());

  QFile file(dir.filePath(QStringLiteral("readme.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("guide\n");
  // Closing the file writes out its buffer, so the text is on disk before the viewer is asked for.
  file.close();
  platform_->clearShown();
  click("Readme");
  QVERIFY(platform_->shown().empty());
  QCOMPARE(platform_->viewed.size(), size_t(1));
  // Canonical paths are compared because the same file may be named by a relative path or through
  // a symbolic link.
  QCOMPARE(QFileInfo(platform_->viewed[0]).canonicalFilePath(),
           QFileInfo(file.fileName()).canonicalFilePath());

  platform_->viewerWorks = false;
  click("Readme");
  // The successful click before brought no message, so the list holds the viewer's failure alone.
  // The file exists in this case, which is why the text differs from the one for a file not found.
  QCOMPARE(platform_->texts(), QStringList{"NO VIEWER FOR readme.txt COULD BE STARTED"});
  QVERIFY(finput_->isVisible());
}

QTEST_MAIN(tst_Finput)
#include "tst_finput.moc"
