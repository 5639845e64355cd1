// The report window's office controls through the real windows: the plan as a CSV file
// (and that file read back as a part list), PREVIEW (the pages counted by Qt's preview
// print engine, against the pages PRINT puts in a PDF), the printer chosen in the print
// dialog, and the report's line on how the plan was made.
#include "ChFile.h"
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "filesizelimit.h"
#include "fixed_plan.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cstdio>
#include <memory>

using kestor::ChFile;
using kestor::Finput;
using kestor::Platform;
using kestor::testing::AddPart;
using kestor::testing::ReadAll;
using kestor::testing::RunCut;

namespace {

// The text of a PDF; pdftotext ends every page with a form feed.
QString PdfText(const QString& path) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!text.waitForFinished(30000) || text.exitCode() != 0) return QStringLiteral("<unreadable>");
  return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

class tst_Office : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void csvReportIsReadBackAsAPartList();
  void csvNeedsAFileName();
  void csvLeavesOutAPlanOfAnEarlierList();
  void csvOnAFullDisk();
  void previewShowsThePagesPrintWouldPrint_data();
  void previewShowsThePagesPrintWouldPrint();
  void chosenPrinterTakesPrint();
  void reportSaysHowThePlanWasMade();
  void newControlsStandInFreeSpace();
  void resultWindowCopiesThePlan();

 private:
  kestor::Printt* printt() const { return w_->finput.printt(); }
  template <typename T = QWidget>
  T* in(QWidget* window, const char* name) const {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  void click(QWidget* w, const char* name) {
    QTest::mouseClick(in<QPushButton>(w, name), Qt::LeftButton);
  }
  void select(const char* option) { in<QRadioButton>(printt(), option)->setChecked(true); }
  // Two parts and a CUT on two bar lengths, with the cutting instructions checked.
  void cut() {
    AddPart(w_->finput, QStringLiteral("2500"), QStringLiteral("4"));
    AddPart(w_->finput, QStringLiteral("1200"), QStringLiteral("3"));
    RunCut(w_->finput, {QStringLiteral("6000"), QStringLiteral("3000")}, QStringLiteral("3"));
    QCOMPARE(w_->platform.texts(), QStringList{});
    in<QCheckBox>(printt(), "CL")->setChecked(true);
  }
  // The report command with an output option that goes through the chooser, and OK on
  // the name given.
  void writeThroughChooser(const char* option, const QString& name) {
    select(option);
    click(printt(), "PrintGo");
    ChFile* chooser = w_->finput.chooser();
    QVERIFY(chooser->isVisible());
    in<QLineEdit>(chooser, "FName")->setText(name);
    click(chooser, "OK");
    QVERIFY(!chooser->isVisible());
  }

  std::unique_ptr<kestor::testing::ReportWindows> w_;
};

void tst_Office::init() {
  w_ = std::make_unique<kestor::testing::ReportWindows>();
  QVERIFY(w_->dir.isValid());
}

void tst_Office::cleanup() {
  w_.reset();
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_Office::csvReportIsReadBackAsAPartList() {
  cut();
  select("PrintTo3");
  click(printt(), "PrintGo");
  ChFile* chooser = w_->finput.chooser();
  QCOMPARE(w_->finput.state().FileMode, kestor::FileMode::PlanCsv);
  QCOMPARE(in<QLineEdit>(chooser, "FName")->text(), QStringLiteral("*.csv"));
  QVERIFY(!in<QLineEdit>(chooser, "FName")->isReadOnly());
  QVERIFY(!in<QLineEdit>(chooser, "Qty")->isVisible());
  in<QLineEdit>(chooser, "FName")->setText(QStringLiteral("plan.csv"));
  click(chooser, "OK");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QCOMPARE(ReadAll(w_->dir.filePath(QStringLiteral("plan.csv"))),
           QByteArray("Count,Bar length,Pieces,Residue\r\n"
                      "1,3000,3000,0\r\n"
                      "2,6000,6000,0\r\n"
                      "\r\n"
                      "Length,Quantity\r\n"
                      "2500,4\r\n"
                      "1200,3\r\n"));

  // READ from file takes the file's part table back.
  AddPart(w_->finput, QStringLiteral("700"), QStringLiteral("1"));
  w_->platform.answer(Platform::Answer::Yes);
  click(&w_->finput, "Read");
  in<QLineEdit>(chooser, "FName")->setText(QStringLiteral("plan.csv"));
  click(chooser, "OK");
  QCOMPARE(w_->platform.texts(),
           QStringList{QStringLiteral("ARE YOU SURE TO DELETE EXISTING DATA?")});
  const auto& s = w_->finput.state();
  QCOMPARE(s.NextSlot, 3);
  QCOMPARE(s.PartLen[1], 2500.f);
  QCOMPARE(s.PartQty[1], 4);
  QCOMPARE(s.PartLen[2], 1200.f);
  QCOMPARE(s.PartQty[2], 3);
}

void tst_Office::csvNeedsAFileName() {
  cut();
  for (const QString& name : {QStringLiteral("*.csv"), QString(), QStringLiteral("missing/plan.csv")}) {
    w_->platform.clearShown();
    writeThroughChooser("PrintTo3", name);
    QCOMPARE(w_->platform.texts(), QStringList{QStringLiteral("UNABLE TO OPEN FILE")});
  }
  QCOMPARE(QDir(w_->dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tmp.out")});
  // A name without an extension gets .csv.
  w_->platform.clearShown();
  writeThroughChooser("PrintTo3", QStringLiteral("plan"));
  QCOMPARE(w_->platform.texts(), QStringList{});
  QVERIFY(ReadAll(w_->dir.filePath(QStringLiteral("plan.csv"))).startsWith("Count,"));
}

// After a change of the part list the result window still shows the last plan, which was
// not made for the list as it stands: the file holds the list without that plan, as the
// report leaves the plan out while Cut-to-Length is greyed out.
void tst_Office::csvLeavesOutAPlanOfAnEarlierList() {
  cut();
  AddPart(w_->finput, QStringLiteral("700"), QStringLiteral("1"));
  QVERIFY(!in<QCheckBox>(printt(), "CL")->isEnabled());
  writeThroughChooser("PrintTo3", QStringLiteral("plan.csv"));
  QCOMPARE(w_->platform.texts(), QStringList{});
  QCOMPARE(ReadAll(w_->dir.filePath(QStringLiteral("plan.csv"))),
           QByteArray("Count,Bar length,Pieces,Residue\r\n"
                      "\r\n"
                      "Length,Quantity\r\n"
                      "2500,4\r\n"
                      "1200,3\r\n"
                      "700,1\r\n"));
}

// A disk that is full: the plan cannot be written as CSV. That is said, a file of the
// name keeps what it held, and no empty file is left in its place.
void tst_Office::csvOnAFullDisk() {
  cut();
  QFile old(w_->dir.filePath(QStringLiteral("old.csv")));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  {
    kestor::testing::FileSizeLimit full(8);
    QVERIFY(full.isValid());
    writeThroughChooser("PrintTo3", QStringLiteral("old.csv"));
    writeThroughChooser("PrintTo3", QStringLiteral("new.csv"));
  }
  QCOMPARE(w_->platform.texts(),
           (QStringList{QStringLiteral("UNABLE TO OPEN FILE"), QStringLiteral("UNABLE TO OPEN FILE")}));
  QCOMPARE(ReadAll(w_->dir.filePath(QStringLiteral("old.csv"))), QByteArray("old"));
  QVERIFY(!QFile::exists(w_->dir.filePath(QStringLiteral("new.csv"))));
}

void tst_Office::previewShowsThePagesPrintWouldPrint_data() {
  QTest::addColumn<int>("parts");    // lengths in the part list
  QTest::addColumn<bool>("diagram");  // "Cutting diagram" checked
  QTest::addColumn<bool>("printer");  // a default printer is there
  QTest::addColumn<int>("pages");
  QTest::newRow("a short report") << 2 << false << true << 1;
  QTest::newRow("a part list over two pages") << 100 << false << true << 2;
  QTest::newRow("with the cutting diagram") << 2 << true << true << 2;
  QTest::newRow("no printer: the page of a PDF") << 2 << false << false << 1;
}

void tst_Office::previewShowsThePagesPrintWouldPrint() {
  QFETCH(int, parts);
  QFETCH(bool, diagram);
  QFETCH(bool, printer);
  QFETCH(int, pages);
  for (int i = 0; i < parts; ++i)
    AddPart(w_->finput, QString::number(5000 - 10 * i), QStringLiteral("1"));
  RunCut(w_->finput, {QStringLiteral("6000")}, QStringLiteral("3"));
  in<QCheckBox>(printt(), "CL")->setChecked(true);
  in<QCheckBox>(printt(), "CD")->setChecked(diagram);
  if (printer) w_->platform.pdfPath = w_->dir.filePath(QStringLiteral("printed.pdf"));

  click(printt(), "Preview");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QCOMPARE(w_->platform.previewPages, std::vector<int>{pages});
  QVERIFY(!QFile::exists(w_->dir.filePath(QStringLiteral("printed.pdf"))));  // nothing printed

  if (!printer) return;
  click(printt(), "PrintGo");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QCOMPARE(PdfText(w_->platform.pdfPath).count(QLatin1Char('\f')), pages);
}

void tst_Office::chosenPrinterTakesPrint() {
  cut();
  w_->platform.pdfPath = w_->dir.filePath(QStringLiteral("default.pdf"));
  const QString chosen = w_->dir.filePath(QStringLiteral("chosen.pdf"));
  QStringList startedFrom;
  w_->platform.onChoosePrinter = [&](QPrinter& printer) {
    startedFrom << printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(chosen);
  };

  // A dialog that is cancelled chooses nothing.
  w_->platform.acceptPrinter = false;
  click(printt(), "ChoosePrinter");
  QCOMPARE(in<QLabel>(printt(), "PrinterName")->text(), QString());
  click(printt(), "PrintGo");
  QVERIFY(QFile::remove(w_->platform.pdfPath));

  w_->platform.acceptPrinter = true;
  click(printt(), "ChoosePrinter");
  QCOMPARE(w_->platform.printerDialogs, 2);
  QCOMPARE(in<QLabel>(printt(), "PrinterName")->text(), QStringLiteral("chosen.pdf"));
  // PRINT goes to the printer chosen, without a dialog.
  click(printt(), "PrintGo");
  QCOMPARE(w_->platform.printerDialogs, 2);
  QCOMPARE(w_->platform.texts(), QStringList{});
  QVERIFY(PdfText(chosen).contains(QStringLiteral("CUTTING INSTRUCTIONS:")));
  QVERIFY(!QFile::exists(w_->platform.pdfPath));
  // The next dialog starts from the printer chosen.
  click(printt(), "ChoosePrinter");
  QCOMPARE(startedFrom, (QStringList{w_->platform.pdfPath, w_->platform.pdfPath, chosen}));
}

void tst_Office::reportSaysHowThePlanWasMade() {
  const QByteArray afterCutWidth = "  Cut Width: 3\r\n";
  auto report = [&] {
    QFile::remove(w_->dir.filePath(QStringLiteral("report.out")));
    writeThroughChooser("PrintTo1", QStringLiteral("report.out"));
    return ReadAll(w_->dir.filePath(QStringLiteral("report.out")));
  };
  cut();
  const QByteArray plain = report();
  QVERIFY(plain.contains(afterCutWidth + "  CUTTING INSTRUCTIONS:\r\n"));
  QVERIFY(!plain.contains("Plan:"));

  in<QCheckBox>(&w_->finput, "LeastStock")->setChecked(true);
  RunCut(w_->finput, {QStringLiteral("6000"), QStringLiteral("3000")}, QStringLiteral("3"));
  QVERIFY(w_->finput.output()->planMade().leastStock);
  QByteArray withLine = plain;
  withLine.replace(afterCutWidth, afterCutWidth + "  Plan: least stock\r\n");
  QCOMPARE(report(), withLine);
  // The PDF says so as well.
  writeThroughChooser("PrintTo2", QStringLiteral("report.pdf"));
  QVERIFY(PdfText(w_->dir.filePath(QStringLiteral("report.pdf")))
              .contains(QStringLiteral("Plan: least stock")));

  // A stopped search (as STOP hands it over), with and without the least-stock mode.
  w_->finput.output()->completeRun(3, QStringLiteral("3"), {}, kestor::PlanMade{true, true});
  QVERIFY(report().contains(afterCutWidth +
                            "  Plan: least stock, search stopped, the best plan found until then\r\n"
                            "  CUTTING INSTRUCTIONS:"));
  w_->finput.output()->completeRun(3, QStringLiteral("3"), {}, kestor::PlanMade{false, true});
  QVERIFY(report().contains(afterCutWidth +
                            "  Plan: search stopped, the best plan found until then\r\n"));

  // Back to the least-waste search run to its end: the report as before, byte for byte.
  in<QCheckBox>(&w_->finput, "LeastStock")->setChecked(false);
  RunCut(w_->finput, {QStringLiteral("6000"), QStringLiteral("3000")}, QStringLiteral("3"));
  QCOMPARE(report(), plain);
}

// The new controls lie in the window's free space, overlap no other control, carry their
// captions as accessible names and come after the given tab cycle.
void tst_Office::newControlsStandInFreeSpace() {
  kestor::Printt* window = printt();
  const char* const added[] = {"PrintTo3", "Preview", "ChoosePrinter", "PrinterName"};
  for (const char* name : added) {
    QWidget* w = in(window, name);
    QVERIFY2(window->rect().contains(w->geometry()), name);
    for (QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == w || other->isWindow()) continue;
      QVERIFY2(!other->geometry().intersects(w->geometry()),
               qPrintable(QStringLiteral("%1 overlaps %2").arg(name, other->objectName())));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w))
      QCOMPARE(button->accessibleName(), button->text());
  }
  // The given cycle, then the new buttons.
  QStringList order;
  QWidget* w = in(window, "DateText");
  for (int i = 0; i < 200 && w; ++i, w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus && w->window() == window) order << w->objectName();
    if (order.size() > 1 && w->objectName() == QLatin1String("DateText")) break;
  }
  const qsizetype cl = order.indexOf(QStringLiteral("CL"));
  QVERIFY(cl > 0);
  QVERIFY(order.indexOf(QStringLiteral("PrintTo3")) < order.indexOf(QStringLiteral("PrintGo")));
  QVERIFY(order.indexOf(QStringLiteral("Preview")) > cl);
  QCOMPARE(order.indexOf(QStringLiteral("ChoosePrinter")), order.indexOf(QStringLiteral("Preview")) + 1);

  // The arrow keys reach "CSV" from the other output options, as they reach "PDF".
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  auto* pdf = in<QRadioButton>(window, "PrintTo2");
  pdf->setChecked(true);
  pdf->setFocus();
  QTest::keyClick(pdf, Qt::Key_Right);
  QCOMPARE(QApplication::focusWidget(), in(window, "PrintTo3"));
  QVERIFY(in<QRadioButton>(window, "PrintTo3")->isChecked());
}

// Ctrl+C in the result window puts the plan onto the clipboard as a table; a locked text
// box with the focus copies its own selection instead, as text boxes do.
void tst_Office::resultWindowCopiesThePlan() {
  cut();
  kestor::Output* out = w_->finput.output();
  out->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(out));
  auto* list = in<QListWidget>(out, "List");
  list->setFocus();
  QGuiApplication::clipboard()->clear();
  QTest::keySequence(list, QKeySequence::Copy);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data);
  QCOMPARE(data->text(), QStringLiteral("Count\tBar length\tPieces\tResidue\n"
                                        "1\t3000\t3000\t0\n"
                                        "2\t6000\t6000\t0\n"));
  QVERIFY(data->html().contains(QStringLiteral("<td>2</td><td>6000</td><td>6000</td><td>0</td>")));
  // The same from the list's context menu.
  auto* copy = out->findChild<QAction*>(QStringLiteral("CopyPlan"));
  QVERIFY(copy && list->actions().contains(copy));
  QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);

  auto* total = in<QLineEdit>(out, "TotalLength");
  total->setFocus();
  total->selectAll();
  QTest::keySequence(total, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" 15000"));
}

QTEST_MAIN(tst_Office)
#include "tst_office.moc"
