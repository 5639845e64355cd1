// The cutting diagram through the real windows: a CUT with a stand-in optimiser fills the
// result window, its button shows the DIAGRAM window, and the report window prints the
// diagram after the report or writes both into a PDF file, read back with poppler's
// pdftotext and rendered with pdftoppm.
#include "ChFile.h"
#include "Diagram.h"
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "cutdiagram.h"
#include "fakeplatform.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

using kestor::ChFile;
using kestor::Diagram;
using kestor::Finput;
using kestor::Platform;
using kestor::testing::AddPart;
using kestor::testing::FakePlatform;
using kestor::testing::RunCut;
using kestor::testing::ScratchDir;

namespace {

// What the stand-in optimiser writes as the result file; the tests change it between
// runs.
std::string gResult;

int16_t WriteResult(const char* file, const float*, int16_t, float, int16_t n, const float*,
                    int16_t* partQty) {
  partQty[0] = n;
  if (FILE* out = std::fopen(file, "wb")) {
    std::fputs(gResult.c_str(), out);
    std::fclose(out);
  }
  return 0;
}

// A plan of two bar lengths with a wrapped pattern, as the optimiser writes it.
const char kPlan[] =
    "3 x 6000 =  2400 + 1500 + 1500 + 75 + 75 + 75 + 75 + 75 + 75 + 75 + 75 + 12.5 +\r\n"
    "            + 12.5 + 12.5 ; residue 1.5\r\n"
    "2 x 3000 =  980 + 980 + 980 ; residue 51\r\n"
    "BARS:\r\n"
    "2  3000.00\r\n"
    "3  6000.00\r\n"
    "TOTAL:\r\n"
    "24000.00 106.50\r\n";

const char kLaterPlan[] =
    "1 x 6000 =  2400 + 2400 + 1000 ; residue 188\r\n"
    "BARS:\r\n"
    "0  3000.00\r\n"
    "1  6000.00\r\n"
    "TOTAL:\r\n"
    "6000.00 188.00\r\n";

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString PageText(const QString& pdf, int page) {
  const QString n = QString::number(page);
  return Run(QStringLiteral("pdftotext"),
             {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf,
              QStringLiteral("-")})
      .simplified();
}

int Pages(const QString& pdf) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                        .match(Run(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class tst_Diagram : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void windowShowsTheLastCompletedCut();
  void windowFollowsItsWidth();
  void closingHidesAndEndCloses();
  void diagramBoxFollowsCutToLength();
  void pdfHoldsReportAndDiagram();
  void pdfWithoutDiagram();
  void pdfCancelWritesNothing();
  void pdfRefusedNames_data();
  void pdfRefusedNames();
  void pdfOnAFullDiskLeavesNoFile();
  void printedReportEndsWithDiagram();
  void reportCarriesTheCutList();

 private:
  kestor::Printt* printt() const { return finput_->printt(); }
  kestor::Output* output() const { return finput_->output(); }
  QCheckBox* box(const char* name) const {
    return printt()->findChild<QCheckBox*>(QString::fromLatin1(name));
  }
  QLineEdit* fname() const { return finput_->chooser()->findChild<QLineEdit*>("FName"); }
  void click(QWidget* w, const char* name) {
    QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
  }
  void cut(const char* plan, const QString& cutWidth);
  Diagram* openDiagram();
  // Report window set to PDF with the cutting instructions and, if asked, the diagram;
  // the report command pressed, the chooser's name set and OK pressed.
  void writePdf(const QString& name, bool diagram);

  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

void tst_Diagram::initTestCase() {
  for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})
    QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
             "poppler-utils must be installed (scripts/setup.sh)");
}

void tst_Diagram::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  platform_ = std::make_unique<FakePlatform>();
  platform_->calcFunction = &WriteResult;
  finput_ = std::make_unique<Finput>(*platform_);
  AddPart(*finput_, "2400", "3");
}

void tst_Diagram::cleanup() {
  finput_.reset();
  platform_.reset();
  dir_.reset();
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_Diagram::cut(const char* plan, const QString& cutWidth) {
  gResult = plan;
  RunCut(*finput_, {"6000", "3000"}, cutWidth);
  QCOMPARE(platform_->texts(), QStringList{});
}

Diagram* tst_Diagram::openDiagram() {
  click(output(), "ShowDiagram");
  Diagram* diagram = output()->diagram();
  if (diagram && !QTest::qWaitForWindowExposed(diagram)) return nullptr;
  return diagram;
}

void tst_Diagram::writePdf(const QString& name, bool diagram) {
  box("CL")->setChecked(true);
  box("CD")->setChecked(diagram);
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo2"))->setChecked(true);
  click(printt(), "PrintGo");
  ChFile* chooser = finput_->chooser();
  QVERIFY(chooser->isVisible());
  QCOMPARE(finput_->state().FileMode, kestor::FileMode::ReportPdf);
  QCOMPARE(chooser->findChild<QComboBox*>("Pattern")->currentText(), QStringLiteral("*.pdf"));
  // The pattern's own list stays as it is.
  QCOMPARE(chooser->findChild<QComboBox*>("Pattern")->count(), 4);
  QCOMPARE(fname()->text(), QStringLiteral("*.pdf"));
  QVERIFY(!fname()->isReadOnly());
  QVERIFY(!chooser->findChild<QLineEdit*>("Qty")->isVisible());
  fname()->setText(name);
  click(chooser, "OK");
  QVERIFY(!chooser->isVisible());
}

void tst_Diagram::windowShowsTheLastCompletedCut() {
  cut(kPlan, "3");
  QPushButton* button = output()->findChild<QPushButton*>("ShowDiagram");
  QVERIFY(button);
  QCOMPARE(button->text(), QStringLiteral("DIAGRAM"));
  Diagram* diagram = openDiagram();
  QVERIFY(diagram && diagram->isVisible());
  QCOMPARE(diagram->windowTitle(), QStringLiteral("DIAGRAM"));
  // The plan on screen: the wrapped pattern is one row, with its continuation's pieces.
  QCOMPARE(diagram->plan().patterns.size(), size_t(2));
  QCOMPARE(diagram->plan().patterns[0].pieces.size(), size_t(14));
  QCOMPARE(diagram->plan().cutWidth, 3.0F);
  QCOMPARE(diagram->plan().bars.size(), size_t(2));
  QCOMPARE(diagram->plan().totalWasteText, std::string(" 106.5"));

  // The next completed CUT is drawn at once, with the cut width it used.
  cut(kLaterPlan, "4.5");
  QCOMPARE(diagram->plan().patterns.size(), size_t(1));
  QCOMPARE(diagram->plan().cutWidth, 4.5F);

  // A CUT that stops at a check leaves the diagram with the plan on screen.
  RunCut(*finput_, {"6000", "3000"}, "x");
  platform_->clearShown();
  QCOMPARE(diagram->plan().patterns.size(), size_t(1));
  QCOMPARE(diagram->plan().cutWidth, 4.5F);

  // The window shows the drawing: the canvas is painted with the pieces' colours.
  const QImage shot = diagram->grab().toImage();
  bool coloured = false;
  for (int y = 0; y < shot.height() && !coloured; y += 2)
    for (int x = 0; x < shot.width() && !coloured; x += 2)
      coloured = shot.pixel(x, y) == kestor::DiagramColour(0).rgb();
  QVERIFY(coloured);
}

void tst_Diagram::windowFollowsItsWidth() {
  cut(kPlan, "3");
  Diagram* diagram = openDiagram();
  QVERIFY(diagram);
  auto* scroll = diagram->findChild<QScrollArea*>("Scroll");
  QWidget* canvas = scroll->widget();
  diagram->resize(900, 300);
  QTRY_COMPARE(canvas->width(), scroll->viewport()->width());
  const int wideHeight = canvas->height();
  // Narrower: the drawing takes the new width and, with labels moving above the bars and
  // the legend taking more lines, grows taller than the view, which then scrolls.
  diagram->resize(360, 300);
  QTRY_COMPARE(canvas->width(), scroll->viewport()->width());
  QVERIFY(canvas->height() > wideHeight);
  QVERIFY(canvas->height() > scroll->viewport()->height());
  QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
}

void tst_Diagram::closingHidesAndEndCloses() {
  cut(kPlan, "3");
  QPointer<Diagram> diagram = openDiagram();
  QVERIFY(diagram);
  QVERIFY(diagram->close());
  QVERIFY(diagram);
  QVERIFY(!diagram->isVisible());
  // Hidden, it still follows the runs, and shows the latest when opened again.
  cut(kLaterPlan, "3");
  QCOMPARE(openDiagram(), diagram.data());
  QVERIFY(diagram->isVisible());
  QCOMPARE(diagram->plan().patterns.size(), size_t(1));

  platform_->answer(Platform::Answer::Ok);
  QVERIFY(finput_->close());
  QVERIFY(!diagram || !diagram->isVisible());
}

void tst_Diagram::diagramBoxFollowsCutToLength() {
  QCheckBox* cd = box("CD");
  QVERIFY(cd);
  QCOMPARE(cd->text(), QStringLiteral("Cutting diagram"));
  QVERIFY(!cd->isEnabled());
  QVERIFY(!cd->isChecked());
  cut(kPlan, "3");
  QVERIFY(cd->isEnabled());
  cd->setChecked(true);
  AddPart(*finput_, "1000", "1");
  QVERIFY(!cd->isEnabled());
  QVERIFY(cd->isChecked());

  // The three output choices exclude each other, although "PDF" is outside the frame.
  auto* printer = printt()->findChild<QRadioButton*>("PrintTo0");
  auto* file = printt()->findChild<QRadioButton*>("PrintTo1");
  auto* pdf = printt()->findChild<QRadioButton*>("PrintTo2");
  QCOMPARE(pdf->text(), QStringLiteral("PDF"));
  pdf->setChecked(true);
  QVERIFY(!printer->isChecked() && !file->isChecked());
  file->setChecked(true);
  QVERIFY(!pdf->isChecked() && !printer->isChecked());
}

void tst_Diagram::pdfHoldsReportAndDiagram() {
  cut(kPlan, "3");
  printt()->findChild<QLineEdit*>("CapText1")->setText(QStringLiteral("Job 17"));
  writePdf(QStringLiteral("plan.pdf"), true);
  QCOMPARE(platform_->texts(), QStringList{});
  const QString pdf = dir_->filePath(QStringLiteral("plan.pdf"));
  QCOMPARE(Pages(pdf), 2);

  // Page 1: the report's lines as the printer gets them.
  const QString report = PageText(pdf, 1);
  for (const char* text : {"Job 17", "CUTTING INSTRUCTIONS:", "3 x 6000 = 2400 + 1500",
                           "+ 12.5 + 12.5 ; residue 1.5", "TOTAL BAR LENGTH: 24000",
                           "TOTAL WASTE: 106.5"})
    QVERIFY2(report.contains(QString::fromLatin1(text)), text);
  QVERIFY(!report.contains(QStringLiteral("CUTTING DIAGRAM")));

  // Page 2: the diagram with counts, bar lengths, piece lengths and totals.
  const QString sheet = PageText(pdf, 2);
  for (const char* text : {"CUTTING DIAGRAM", "Cut width: 3", "6000", "3000",
                           "2400", "1500", "980", "8 x 75", "residue 51", "2400 : 3 pieces",
                           "75 : 24 pieces", "12.5 : 9 pieces", "3 bars of 6000.00", "2 bars of 3000.00",
                           "Total bar length: 24000", "Total waste: 106.5 (0.4 %)"})
    QVERIFY2(sheet.contains(QString::fromLatin1(text)), qPrintable(QString::fromLatin1(text) + " in " + sheet));
  // The counts, which the text extraction may run together with their "x".
  for (const char* count : {"3 ?x 2400", "2 ?x 980"})
    QVERIFY2(sheet.contains(QRegularExpression(QString::fromLatin1(count))), count);

  // Rendered: where the first bar stands, right of its bar length at the left, the page
  // is not blank.
  const QString html = Run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"),
                            QStringLiteral("-l"), QStringLiteral("2"), pdf, QStringLiteral("-")});
  const QRegularExpressionMatch count =
      QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                        "yMax=\"([0-9.]+)\">6000</word>"))
          .match(html);
  QVERIFY2(count.hasMatch(), qPrintable(html.left(2000)));
  const double top = count.captured(2).toDouble(), bottom = count.captured(4).toDouble();
  const int dpi = 50;
  QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                             QStringLiteral("2"), QStringLiteral("-r"), QString::number(dpi),
                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                             dir_->filePath(QStringLiteral("sheet"))}) == 0);
  const QImage page(dir_->filePath(QStringLiteral("sheet.png")));
  QVERIFY(!page.isNull());
  // The bar's lower half is level with the bar length; look along that line from a
  // little right of it to near the page's right margin.
  const int y = int((top + bottom) / 2 * dpi / 72 + 1);
  const int from = int((count.captured(3).toDouble() + 40) * dpi / 72);
  const int to = page.width() - int(25.0 / 25.4 * dpi);
  int inked = 0;
  for (int x = from; x < to; ++x) inked += page.pixelColor(x, y) != QColor(Qt::white);
  QVERIFY2(inked > (to - from) * 9 / 10, qPrintable(QString::number(inked) + " of " +
                                                     QString::number(to - from)));
  // A line well below the totals is blank: the ink above is the drawing.
  int below = 0;
  for (int x = from; x < to; ++x) below += page.pixelColor(x, page.height() - 20) != QColor(Qt::white);
  QCOMPARE(below, 0);
}

void tst_Diagram::pdfWithoutDiagram() {
  cut(kPlan, "3");
  // An existing file of the name is replaced.
  QFile old(dir_->filePath(QStringLiteral("plan.pdf")));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  writePdf(QStringLiteral("plan.pdf"), false);
  QCOMPARE(platform_->texts(), QStringList{});
  const QString pdf = dir_->filePath(QStringLiteral("plan.pdf"));
  QCOMPARE(Pages(pdf), 1);
  QVERIFY(PageText(pdf, 1).contains(QStringLiteral("2 x 3000 = 980 + 980 + 980 ; residue 51")));
  // The text report is still the text report.
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo1"))->setChecked(true);
  box("CD")->setChecked(true);
  click(printt(), "PrintGo");
  QCOMPARE(finput_->state().FileMode, kestor::FileMode::ReportFile);
  QCOMPARE(fname()->text(), QStringLiteral("*.out"));
  fname()->setText(QStringLiteral("report.out"));
  click(finput_->chooser(), "OK");
  const QByteArray text = ReadAll(dir_->filePath(QStringLiteral("report.out")));
  QVERIFY(text.contains("   TOTAL WASTE:       106.5\r\n"));
  QVERIFY(!text.contains("CUTTING DIAGRAM"));
  QVERIFY(!text.startsWith("%PDF"));
}

void tst_Diagram::pdfCancelWritesNothing() {
  cut(kPlan, "3");
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo2"))->setChecked(true);
  click(printt(), "PrintGo");
  fname()->setText(QStringLiteral("plan.pdf"));
  click(finput_->chooser(), "Cancel");
  QVERIFY(!finput_->chooser()->isVisible());
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("tmp.out")});
}

void tst_Diagram::pdfRefusedNames_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("empty name: the directory itself") << QString();
  QTest::newRow("the pattern left in the name") << QStringLiteral("*.pdf");
  QTest::newRow("a wildcard in the name") << QStringLiteral("plan?.pdf");
  QTest::newRow("in a directory that does not exist") << QStringLiteral("missing/plan.pdf");
  QTest::newRow("an existing directory") << QStringLiteral("sub");
}

void tst_Diagram::pdfRefusedNames() {
  QFETCH(QString, name);
  QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
  cut(kPlan, "3");
  writePdf(name, true);
  QCOMPARE(platform_->texts(), QStringList{QStringLiteral("UNABLE TO OPEN FILE")});
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
           (QStringList{QStringLiteral("sub"), QStringLiteral("tmp.out")}));
  QVERIFY(QDir(dir_->filePath(QStringLiteral("sub"))).isEmpty());
}

// A disk that fills while the PDF is written: the process may write no file beyond a few
// kilobytes. Neither a cut-off PDF nor a claim of success may come of it, and a file of
// that name keeps what it held.
void tst_Diagram::pdfOnAFullDiskLeavesNoFile() {
  cut(kPlan, "3");
  QFile old(dir_->filePath(QStringLiteral("old.pdf")));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  rlimit before{};
  QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 4096;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
  writePdf(QStringLiteral("plan.pdf"), true);
  box("CD")->setChecked(true);
  click(printt(), "PrintGo");
  fname()->setText(QStringLiteral("old.pdf"));
  click(finput_->chooser(), "OK");
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  QCOMPARE(platform_->texts(),
           (QStringList{QStringLiteral("UNABLE TO OPEN FILE"), QStringLiteral("UNABLE TO OPEN FILE")}));
  QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("plan.pdf"))));
  QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("old.pdf"))), QByteArray("old"));
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files),
           (QStringList{QStringLiteral("old.pdf"), QStringLiteral("tmp.out")}));
}

void tst_Diagram::printedReportEndsWithDiagram() {
  cut(kPlan, "3");
  platform_->pdfPath = dir_->filePath(QStringLiteral("printed.pdf"));
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo0"))->setChecked(true);
  box("CD")->setChecked(true);
  click(printt(), "PrintGo");
  QCOMPARE(platform_->texts(), QStringList{});
  QCOMPARE(Pages(platform_->pdfPath), 2);
  QVERIFY(PageText(platform_->pdfPath, 2).contains(QStringLiteral("CUTTING DIAGRAM")));
  QVERIFY(PageText(platform_->pdfPath, 2).contains(QStringLiteral("8 x 75")));

  box("CD")->setChecked(false);
  click(printt(), "PrintGo");
  QCOMPARE(Pages(platform_->pdfPath), 1);
  QVERIFY(!PageText(platform_->pdfPath, 1).contains(QStringLiteral("CUTTING DIAGRAM")));
}

// The cut list in the report: in the text file, on paper and in the PDF, after the
// cutting instructions; left out when the part list changed after the run.
void tst_Diagram::reportCarriesTheCutList() {
  cut("2 x 6000 =  2400 + 1500 + 75.5 ; residue 2015.5\r\n"
      "BARS:\r\n0  3000.00\r\n2  6000.00\r\nTOTAL:\r\n12000.00 4031.00\r\n",
      "3");
  QCheckBox* cutList = box("CutList");
  QVERIFY(cutList);
  QCOMPARE(cutList->text(), QStringLiteral("Cut list"));
  QCOMPARE(cutList->accessibleName(), QStringLiteral("Cut list"));
  QVERIFY(cutList->isEnabled());
  QVERIFY(!cutList->isChecked());
  cutList->setChecked(true);

  const QByteArray section =
      "  CUT LIST:\r\n"
      "  Marks from the start of the bar; every cut takes 3.\r\n"
      "\r\n"
      "  Pattern 1:  2 x 6000\r\n"
      "Piece         Mark\r\n"
      " 2400          2400 \r\n"
      " 1500          3903 \r\n"
      " 75.5          3981.5 \r\n"
      "Offcut         2015.5 \r\n"
      "\r\n";
  auto fileReport = [&](const QString& name) {
    printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo1"))->setChecked(true);
    click(printt(), "PrintGo");
    fname()->setText(name);
    click(finput_->chooser(), "OK");
    return ReadAll(dir_->filePath(name));
  };
  // After the cutting instructions, before the two (empty) bottom lines.
  box("CL")->setChecked(true);
  const QByteArray text = fileReport(QStringLiteral("report.out"));
  QVERIFY2(text.endsWith("   TOTAL WASTE:       4031\r\n\r\n" + section + "\r\n\r\n"),
           text.constData());

  // The PDF and the printer carry the same lines.
  writePdf(QStringLiteral("plan.pdf"), false);
  QCOMPARE(platform_->texts(), QStringList{});
  const QString pdf = PageText(dir_->filePath(QStringLiteral("plan.pdf")), 1);
  for (const char* words : {"CUT LIST:", "Pattern 1: 2 x 6000", "Piece Mark", "1500 3903",
                            "75.5 3981.5", "2015.5"})
    QVERIFY2(pdf.contains(QString::fromLatin1(words)),
             qPrintable(QString::fromLatin1(words) + " in " + pdf));
  QVERIFY(pdf.indexOf(QStringLiteral("CUT LIST")) > pdf.indexOf(QStringLiteral("TOTAL WASTE")));

  // A change of the part list greys the box out, and the report leaves the list out.
  AddPart(*finput_, "1000", "1");
  QVERIFY(!cutList->isEnabled());
  QVERIFY(cutList->isChecked());
  QVERIFY(!fileReport(QStringLiteral("later.out")).contains("CUT LIST"));
}

QTEST_MAIN(tst_Diagram)
#include "tst_diagram.moc"
