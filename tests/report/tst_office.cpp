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
using kestor::testing::FakePlatform;
using kestor::testing::RunCut;
using kestor::testing::ScratchDir;

namespace {

// A plan of one pattern per bar length: bar slot b is cut b + 1 times without residue,
// and the total waste is a fixed 12.5.
int16_t FixedCalc(const char* file, const float* bars, int16_t lastBar, float, int16_t n,
                  const float*, int16_t* partQty) {
  partQty[0] = n;
  FILE* out = std::fopen(file, "wb");
  if (!out) return 0;
  double total = 0;
  for (int b = 0; b <= lastBar; ++b) {
    std::fprintf(out, "%d x %g =  %g ; residue 0\r\n", b + 1, double(bars[b]), double(bars[b]));
    total += (b + 1) * double(bars[b]);
  }
  std::fputs("BARS:\r\n", out);
  for (int b = 0; b <= lastBar; ++b) std::fprintf(out, "%d  %6.2f\r\n", b + 1, double(bars[b]));
  std::fprintf(out, "TOTAL:\r\n%6.2f %6.2f\r\n", total, 12.5);
  std::fclose(out);
  return 0;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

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
  kestor::Printt* printt() const { return finput_->printt(); }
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
    AddPart(*finput_, QStringLiteral("2500"), QStringLiteral("4"));
    AddPart(*finput_, QStringLiteral("1200"), QStringLiteral("3"));
    RunCut(*finput_, {QStringLiteral("6000"), QStringLiteral("3000")}, QStringLiteral("3"));
    QCOMPARE(platform_->texts(), QStringList{});
    in<QCheckBox>(printt(), "CL")->setChecked(true);
  }
  // The report command with an output option that goes through the chooser, and OK on
  // the name given.
  void writeThroughChooser(const char* option, const QString& name) {
    select(option);
    click(printt(), "PrintGo");
    ChFile* chooser = finput_->chooser();
    QVERIFY(chooser->isVisible());
    in<QLineEdit>(chooser, "FName")->setText(name);
    click(chooser, "OK");
    QVERIFY(!chooser->isVisible());
  }

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

void tst_Office::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  platform_ = std::make_unique<FakePlatform>();
  platform_->calcFunction = &FixedCalc;
  finput_ = std::make_unique<Finput>(*platform_);
}

void tst_Office::cleanup() {
  finput_.reset();
  platform_.reset();
  dir_.reset();
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_Office::csvReportIsReadBackAsAPartList() {
  cut();
  select("PrintTo3");
  click(printt(), "PrintGo");
  ChFile* chooser = finput_->chooser();
  QCOMPARE(finput_->state().FileMode, kestor::FileMode::PlanCsv);
  QCOMPARE(in<QLineEdit>(chooser, "FName")->text(), QStringLiteral("*.csv"));
  QVERIFY(!in<QLineEdit>(chooser, "FName")->isReadOnly());
  QVERIFY(!in<QLineEdit>(chooser, "Qty")->isVisible());
  in<QLineEdit>(chooser, "FName")->setText(QStringLiteral("plan.csv"));
  click(chooser, "OK");
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("plan.csv"))),
           QByteArray("Count,Bar length,Pieces,Residue\r\n"
                      "1,3000,3000,0\r\n"
                      "2,6000,6000,0\r\n"
                      "\r\n"
                      "Length,Quantity\r\n"
                      "2500,4\r\n"
                      "1200,3\r\n"));

  // READ from file takes the file's part table back.
  AddPart(*finput_, QStringLiteral("700"), QStringLiteral("1"));
  platform_->answer(Platform::Answer::Yes);
  click(finput_.get(), "Read");
  in<QLineEdit>(chooser, "FName")->setText(QStringLiteral("plan.csv"));
  click(chooser, "OK");
  QCOMPARE(platform_->texts(), QStringList{QStringLiteral("ARE YOU SURE TO DELETE EXISTING DATA?")});
  const auto& s = finput_->state();
  QCOMPARE(s.NextSlot, 3);
  QCOMPARE(s.PartLen[1], 2500.f);
  QCOMPARE(s.PartQty[1], 4);
  QCOMPARE(s.PartLen[2], 1200.f);
  QCOMPARE(s.PartQty[2], 3);
}

void tst_Office::csvNeedsAFileName() {
  cut();
  for (const QString& name : {QStringLiteral("*.csv"), QString(), QStringLiteral("missing/plan.csv")}) {
    platform_->clearShown();
    writeThroughChooser("PrintTo3", name);
    QCOMPARE(platform_->texts(), QStringList{QStringLiteral("UNABLE TO OPEN FILE")});
  }
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("tmp.out")});
  // A name without an extension gets .csv.
  platform_->clearShown();
  writeThroughChooser("PrintTo3", QStringLiteral("plan"));
  QCOMPARE(platform_->texts(), QStringList{});
  QVERIFY(ReadAll(dir_->filePath(QStringLiteral("plan.csv"))).startsWith("Count,"));
}

// After a change of the part list the result window still shows the last plan, which was
// not made for the list as it stands: the file holds the list without that plan, as the
// report leaves the plan out while Cut-to-Length is greyed out.
void tst_Office::csvLeavesOutAPlanOfAnEarlierList() {
  cut();
  AddPart(*finput_, QStringLiteral("700"), QStringLiteral("1"));
  QVERIFY(!in<QCheckBox>(printt(), "CL")->isEnabled());
  writeThroughChooser("PrintTo3", QStringLiteral("plan.csv"));
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("plan.csv"))),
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
  QFile old(dir_->filePath(QStringLiteral("old.csv")));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  {
    kestor::testing::FileSizeLimit full(8);
    QVERIFY(full.isValid());
    writeThroughChooser("PrintTo3", QStringLiteral("old.csv"));
    writeThroughChooser("PrintTo3", QStringLiteral("new.csv"));
  }
  QCOMPARE(platform_->texts(),
           (QStringList{QStringLiteral("UNABLE TO OPEN FILE"), QStringLiteral("UNABLE TO OPEN FILE")}));
  QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("old.csv"))), QByteArray("old"));
  QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("new.csv"))));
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
    AddPart(*finput_, QString::number(5000 - 10 * i), QStringLiteral("1"));
  RunCut(*finput_, {QStringLiteral("6000")}, QStringLiteral("3"));
  in<QCheckBox>(printt(), "CL")->setChecked(true);
  in<QCheckBox>(printt(), "CD")->setChecked(diagram);
  if (printer) platform_->pdfPath = dir_->filePath(QStringLiteral("printed.pdf"));

  click(printt(), "Preview");
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(platform_->previewPages, std::vector<int>{pages});
  QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("printed.pdf"))));  // nothing printed

  if (!printer) return;
  click(printt(), "PrintGo");
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(PdfText(platform_->pdfPath).count(QLatin1Char('\f')), pages);
}

void tst_Office::chosenPrinterTakesPrint() {
  cut();
  platform_->pdfPath = dir_->filePath(QStringLiteral("default.pdf"));
  const QString chosen = dir_->filePath(QStringLiteral("chosen.pdf"));
  QStringList startedFrom;
  platform_->onChoosePrinter = [&](QPrinter& printer) {
    startedFrom << printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(chosen);
  };

  // A dialog that is cancelled chooses nothing.
  platform_->acceptPrinter = false;
  click(printt(), "ChoosePrinter");
  QCOMPARE(in<QLabel>(printt(), "PrinterName")->text(), QString());
  click(printt(), "PrintGo");
  QVERIFY(QFile::remove(platform_->pdfPath));

  platform_->acceptPrinter = true;
  click(printt(), "ChoosePrinter");
  QCOMPARE(platform_->printerDialogs, 2);
  QCOMPARE(in<QLabel>(printt(), "PrinterName")->text(), QStringLiteral("chosen.pdf"));
  // PRINT goes to the printer chosen, without a dialog.
  click(printt(), "PrintGo");
  QCOMPARE(platform_->printerDialogs, 2);
  QCOMPARE(platform_->texts(), QStringList{});
  QVERIFY(PdfText(chosen).contains(QStringLiteral("CUTTING INSTRUCTIONS:")));
  QVERIFY(!QFile::exists(platform_->pdfPath));
  // The next dialog starts from the printer chosen.
  click(printt(), "ChoosePrinter");
  QCOMPARE(startedFrom, (QStringList{platform_->pdfPath, platform_->pdfPath, chosen}));
}

void tst_Office::reportSaysHowThePlanWasMade() {
  const QByteArray afterCutWidth = "  Cut Width: 3\r\n";
  auto report = [&] {
    QFile::remove(dir_->filePath(QStringLiteral("report.out")));
    writeThroughChooser("PrintTo1", QStringLiteral("report.out"));
    return ReadAll(dir_->filePath(QStringLiteral("report.out")));
  };
  cut();
  const QByteArray plain = report();
  QVERIFY(plain.contains(afterCutWidth + "  CUTTING INSTRUCTIONS:\r\n"));
  QVERIFY(!plain.contains("Plan:"));

  in<QCheckBox>(finput_.get(), "LeastStock")->setChecked(true);
  RunCut(*finput_, {QStringLiteral("6000"), QStringLiteral("3000")}, QStringLiteral("3"));
  QVERIFY(finput_->output()->planMade().leastStock);
  QByteArray withLine = plain;
  withLine.replace(afterCutWidth, afterCutWidth + "  Plan: least stock\r\n");
  QCOMPARE(report(), withLine);
  // The PDF says so as well.
  writeThroughChooser("PrintTo2", QStringLiteral("report.pdf"));
  QVERIFY(PdfText(dir_->filePath(QStringLiteral("report.pdf"))).contains(QStringLiteral("Plan: least stock")));

  // A stopped search (as STOP hands it over), with and without the least-stock mode.
  finput_->output()->completeRun(3, QStringLiteral("3"), {}, kestor::PlanMade{true, true});
  QVERIFY(report().contains(afterCutWidth +
                            "  Plan: least stock, search stopped, the best plan found until then\r\n"
                            "  CUTTING INSTRUCTIONS:"));
  finput_->output()->completeRun(3, QStringLiteral("3"), {}, kestor::PlanMade{false, true});
  QVERIFY(report().contains(afterCutWidth +
                            "  Plan: search stopped, the best plan found until then\r\n"));

  // Back to the least-waste search run to its end: the report as before, byte for byte.
  in<QCheckBox>(finput_.get(), "LeastStock")->setChecked(false);
  RunCut(*finput_, {QStringLiteral("6000"), QStringLiteral("3000")}, QStringLiteral("3"));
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
  kestor::Output* out = finput_->output();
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
