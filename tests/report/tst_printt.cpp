// The calculation report through the real windows: a CUT with a stand-in optimiser fills
// the result window, the report window's command writes the report through the file
// chooser or prints it on a PDF printer, and message boxes go to a scripted platform.
#include "ChFile.h"
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "fixed_plan.h"
#include "twips.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using kestor::ChFile;
using kestor::Finput;
using kestor::testing::AddPart;
using kestor::testing::ReadAll;
using kestor::testing::RunCut;

namespace {

// The lines of a file, each followed by CR LF.
QByteArray Lines(const QStringList& lines) {
  // The last line gets its CR LF too, and an empty string becomes a bare CR LF, so an expected
  // list shows each blank line of the report as "".
  QByteArray out;
  for (const QString& line : lines) out += line.toLocal8Bit() + "\r\n";
  return out;
}

// Non-empty lines with runs of blanks made one: a PDF keeps positions, not blanks.
QStringList Words(const QString& text) {
  // The form feed is among the separators because pdftotext ends each page with one. Empty lines
  // are dropped, so this comparison says nothing about the blank lines of a report.
  QStringList out;
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n\f]+")))) {
    const QString s = line.simplified();
    if (!s.isEmpty()) out << s;
  }
  return out;
}

// The first two put the report out without any CUT, and AfterCut leaves the windows alone after
// one. The last three change something between the opening of the chooser and its OK.
enum class Scenario { NoSections, EmptyTexts, AfterCut, PartListChanged, CutWidthEdited, StaleBarSlots };

}  // namespace

// The macro has to stand outside every namespace, and the test table needs it to carry a Scenario
// as a column and fetch it back.
Q_DECLARE_METATYPE(Scenario)

class tst_Printt : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void reportFile_data();
  void reportFile();
  void cancelWritesNothing();
  void unwritableName_data();
  void unwritableName();
  void writeFailureIsReported();
  void namedPipeIsRefused();
  void optionsTakeClicksInTheirWholeArea_data();
  void optionsTakeClicksInTheirWholeArea();
  void printerHoldsTheFileReportsLines();
  void greyedCutToLengthPrintsNoPlan();
  void pdfNameGetsItsExtension_data();
  void pdfNameGetsItsExtension();
  void printerMissingOrFailing_data();
  void printerMissingOrFailing();

 private:
  kestor::Printt* printt() const { return w_->finput.printt(); }
  QLineEdit* field(QWidget* w, const char* name) const {
    return w->findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  QCheckBox* box(const char* name) const {
    return printt()->findChild<QCheckBox*>(QString::fromLatin1(name));
  }
  void click(QWidget* w, const char* name) {
    QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
  }
  void setTexts(const QStringList& texts);
  void prepare(Scenario s);
  void chooseFile();

  std::unique_ptr<kestor::testing::ReportWindows> w_;
};

void tst_Printt::init() {
  w_ = std::make_unique<kestor::testing::ReportWindows>();
  QVERIFY(w_->dir.isValid());
}

void tst_Printt::cleanup() {
  w_.reset();
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// value(i) gives an empty string past the end of the list, so a short list clears the remaining
// fields: {} empties all five, and two texts leave the last three empty.
void tst_Printt::setTexts(const QStringList& texts) {
  const char* names[] = {"DateText", "CapText1", "CapText2", "BotText1", "BotText2"};
  for (int i = 0; i < 5; ++i) field(printt(), names[i])->setText(texts.value(i));
}

// The state the report is put out from. Everything after the first CUT happens while
// the chooser is already open, since the report shows the windows as OK finds them.
void tst_Printt::prepare(Scenario s) {
  setTexts({"22.12.2026", "Job 17", "Frame A", "Checked:", "Signed:"});
  if (s == Scenario::NoSections || s == Scenario::EmptyTexts) {
    if (s == Scenario::NoSections) {
      AddPart(w_->finput, "2500", "4");
      box("PL")->setChecked(false);
    } else {
      setTexts({});
    }
    chooseFile();
    return;
  }
  AddPart(w_->finput, "2500", "4");
  AddPart(w_->finput, "1200", "3");
  RunCut(w_->finput,
         s == Scenario::StaleBarSlots ? QStringList{"6000", "3000", "4000", "5000"}
                                      : QStringList{"6000", "3000"},
         "3");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QVERIFY(box("CL")->isEnabled());
  box("CL")->setChecked(true);
  chooseFile();
  switch (s) {
    case Scenario::PartListChanged:
      AddPart(w_->finput, "1000", "2");
      QVERIFY(!box("CL")->isEnabled());
      QVERIFY(box("CL")->isChecked());
      break;
    case Scenario::CutWidthEdited:
      field(&w_->finput, "WCut")->setText("4.5");
      break;
    case Scenario::StaleBarSlots:
      // A CUT that stops at its cut-width check after taking two bar lengths leaves the
      // count of the last completed run: the report lists the four bar lines on screen.
      RunCut(w_->finput, {"6000", "3000", "", ""}, "x");
      QCOMPARE(w_->platform.texts(), QStringList{"The cut width must be a decimal value."});
      w_->platform.clearShown();
      QCOMPARE(w_->finput.state().BarCount, 4);
      QCOMPARE(w_->finput.output()->totalBarsText(3), QStringLiteral(" 4"));
      break;
    default:
      break;
  }
}

// "File" selected and the report command pressed: the chooser is open for a report.
void tst_Printt::chooseFile() {
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo1"))->setChecked(true);
  click(printt(), "PrintGo");
  ChFile* chooser = w_->finput.chooser();
  QVERIFY(chooser->isVisible());
  QCOMPARE(w_->finput.state().FileMode, kestor::FileMode::ReportFile);
  QCOMPARE(field(chooser, "FName")->text(), QStringLiteral("*.out"));
  QVERIFY(!field(chooser, "FName")->isReadOnly());
}

void tst_Printt::reportFile_data() {
  QTest::addColumn<Scenario>("scenario");
  QTest::addColumn<QByteArray>("expected");

  const QStringList head = {"22.12.2026", "", "Job 17", "Frame A", ""};
  const QStringList parts = {"  PART LIST", "Length        Quantity", " 2500          4 ",
                             " 1200          3 "};
  const QStringList results = {"1 x 3000 =  3000 ; residue 0", "2 x 6000 =  6000 ; residue 0",
                               "", "   TOTAL BARS: ", " 1 bars of 3000.00",
                               " 2 bars of 6000.00", "", "   TOTAL BAR LENGTH:  15000",
                               "   TOTAL WASTE:       12.5", ""};
  const QStringList cutting = {"  CUTTING INSTRUCTIONS:", ""};
  const QStringList tail = {"Checked:", "Signed:"};

  QTest::newRow("part list and cutting instructions unchecked: seven lines")
      << Scenario::NoSections << Lines(head + tail);
  QTest::newRow("empty texts and an empty part list")
      << Scenario::EmptyTexts
      << Lines({"", "", "", "", "", "  PART LIST", "Length        Quantity", "", "", ""});
  QTest::newRow("both sections after a CUT")
      << Scenario::AfterCut
      << Lines(head + parts + QStringList{"", "  Cut Width: 3"} + cutting + results + tail);
  // A greyed-out Cut-to-Length keeps its tick, but the old plan does not go beside the
  // new list.
  QTest::newRow("part list changed after the run: no cutting instructions")
      << Scenario::PartListChanged
      << Lines(head + parts + QStringList{" 1000          2 ", ""} + tail);
  // The report prints the cut width the plan was made with, as the diagram does.
  QTest::newRow("cut width edited after the run: the run's cut width")
      << Scenario::CutWidthEdited
      << Lines(head + parts + QStringList{"", "  Cut Width: 3"} + cutting + results + tail);
  QTest::newRow("a CUT stopped at a check keeps the four bar lines on screen")
      << Scenario::StaleBarSlots
      << Lines(head + parts + QStringList{"", "  Cut Width: 3"} + cutting +
               QStringList{"1 x 3000 =  3000 ; residue 0", "2 x 4000 =  4000 ; residue 0",
                           "3 x 5000 =  5000 ; residue 0", "4 x 6000 =  6000 ; residue 0",
                           "", "   TOTAL BARS: ", " 1 bars of 3000.00", " 2 bars of 4000.00",
                           " 3 bars of 5000.00", " 4 bars of 6000.00", "",
                           "   TOTAL BAR LENGTH:  50000", "   TOTAL WASTE:       12.5", ""} +
               tail);
}

void tst_Printt::reportFile() {
  QFETCH(Scenario, scenario);
  QFETCH(QByteArray, expected);

  // A file of that name is replaced without a question.
  QFile old(QStringLiteral("report.out"));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(5000, 'z'));
  old.close();

  prepare(scenario);
  if (QTest::currentTestFailed()) return;
  ChFile* chooser = w_->finput.chooser();
  field(chooser, "FName")->setText(QStringLiteral("report.out"));
  click(chooser, "OK");

  QCOMPARE(w_->platform.texts(), QStringList{});
  QVERIFY(!chooser->isVisible());
  QCOMPARE(ReadAll(w_->dir.filePath(QStringLiteral("report.out"))), expected);
}

void tst_Printt::cancelWritesNothing() {
  prepare(Scenario::AfterCut);
  ChFile* chooser = w_->finput.chooser();
  field(chooser, "FName")->setText(QStringLiteral("report.out"));
  click(chooser, "Cancel");

  QVERIFY(!chooser->isVisible());
  QCOMPARE(w_->platform.texts(), QStringList{});
  QCOMPARE(QDir(w_->dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tmp.out")});
}

void tst_Printt::unwritableName_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("empty name: the directory itself") << QString();
  QTest::newRow("in a directory that does not exist") << QStringLiteral("missing/report.out");
  QTest::newRow("an existing directory") << QStringLiteral("sub");
  // A star or question mark is legal in a file name on Unix, so opening such a file would succeed
  // there. These two rows need the name itself to be refused.
  QTest::newRow("the pattern left in the name") << QStringLiteral("*.out");
  QTest::newRow("a wildcard in the name") << QStringLiteral("report?.out");
}

void tst_Printt::unwritableName() {
  QFETCH(QString, name);
  QVERIFY(QDir(w_->dir.path()).mkdir(QStringLiteral("sub")));
  prepare(Scenario::AfterCut);
  ChFile* chooser = w_->finput.chooser();
  field(chooser, "FName")->setText(name);
  click(chooser, "OK");

  QCOMPARE(w_->platform.texts(), QStringList{QStringLiteral("UNABLE TO OPEN FILE")});
  QCOMPARE(w_->platform.shown().front().buttons, kestor::Platform::Buttons::Ok);
  QVERIFY(!chooser->isVisible());
  QCOMPARE(QDir(w_->dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
           (QStringList{QStringLiteral("sub"), QStringLiteral("tmp.out")}));
  QVERIFY(QDir(w_->dir.filePath(QStringLiteral("sub"))).isEmpty());
}

void tst_Printt::writeFailureIsReported() {
  // A device that takes the opening but refuses every byte.
  if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
  prepare(Scenario::AfterCut);
  printt()->WriteReportFile(QStringLiteral("/dev/full"));
  QCOMPARE(w_->platform.texts(), QStringList{QStringLiteral("UNABLE TO OPEN FILE")});
}

// Opening a named pipe for writing waits until something reads it, which would hang the
// program. A reader is opened here first so that a faulty program writes instead of
// hanging the test.
void tst_Printt::namedPipeIsRefused() {
  const QByteArray pipe = QFile::encodeName(w_->dir.filePath(QStringLiteral("report.out")));
  QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
  const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
  QVERIFY(reader >= 0);
  prepare(Scenario::AfterCut);
  ChFile* chooser = w_->finput.chooser();
  field(chooser, "FName")->setText(QStringLiteral("report.out"));
  click(chooser, "OK");

  char byte = 0;
  const ssize_t got = ::read(reader, &byte, 1);
  ::close(reader);
  QCOMPARE(w_->platform.texts(), QStringList{QStringLiteral("UNABLE TO OPEN FILE")});
  QVERIFY(!chooser->isVisible());
  QVERIFY(got <= 0);
}

void tst_Printt::printerHoldsTheFileReportsLines() {
  prepare(Scenario::AfterCut);
  ChFile* chooser = w_->finput.chooser();
  field(chooser, "FName")->setText(QStringLiteral("report.out"));
  click(chooser, "OK");
  const QByteArray file = ReadAll(w_->dir.filePath(QStringLiteral("report.out")));

  w_->platform.pdfPath = w_->dir.filePath(QStringLiteral("report.pdf"));
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo0"))->setChecked(true);
  click(printt(), "PrintGo");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QVERIFY(!chooser->isVisible());

  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), w_->platform.pdfPath,
                                           QStringLiteral("-")});
  QVERIFY(text.waitForFinished(30000));
  QCOMPARE(text.exitCode(), 0);
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  // The printer's labels differ from the file's in their blanks alone.
  QCOMPARE(Words(printed), Words(QString::fromLocal8Bit(file)));
  QVERIFY(printed.contains(QStringLiteral("TOTAL BAR LENGTH:")));

  // The printer's labels begin at the left margin, where the file's begin with blanks.
  QProcess boxes;
  boxes.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-bbox"), w_->platform.pdfPath, QStringLiteral("-")});
  QVERIFY(boxes.waitForFinished(30000));
  const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
  auto left = [&](const QString& word) {
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>") +
                                QRegularExpression::escape(word) + QStringLiteral("</word>"));
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
  };
  QVERIFY(left(QStringLiteral("Checked:")) > 0);
  QCOMPARE(left(QStringLiteral("TOTAL")), left(QStringLiteral("Checked:")));
}

// On paper as in the file: after a change of the part list neither the cutting
// instructions nor the diagram of the old plan are printed, whatever the ticks say.
void tst_Printt::greyedCutToLengthPrintsNoPlan() {
  prepare(Scenario::PartListChanged);
  if (QTest::currentTestFailed()) return;
  box("CD")->setChecked(true);  // a tick that the greying left in place, as CL's
  QVERIFY(!box("CD")->isEnabled());
  box("CutList")->setChecked(true);  // and so for the cut list
  QVERIFY(!box("CutList")->isEnabled());
  w_->finput.chooser()->hide();

  w_->platform.pdfPath = w_->dir.filePath(QStringLiteral("report.pdf"));
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo0"))->setChecked(true);
  click(printt(), "PrintGo");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QProcess text;
  text.start(QStringLiteral("pdftotext"),
             {QStringLiteral("-layout"), w_->platform.pdfPath, QStringLiteral("-")});
  QVERIFY(text.waitForFinished(30000));
  QCOMPARE(text.exitCode(), 0);
  const QStringList printed = Words(QString::fromUtf8(text.readAllStandardOutput()));
  QCOMPARE(printed, (QStringList{"22.12.2026", "Job 17", "Frame A", "PART LIST",
                                 "Length Quantity", "2500 4", "1200 3", "1000 2", "Checked:",
                                 "Signed:"}));
}

void tst_Printt::pdfNameGetsItsExtension_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::newRow("no extension") << "plan" << "plan.pdf";
  QTest::newRow(".pdf") << "plan.pdf" << "plan.pdf";
  QTest::newRow("in capitals") << "PLAN.PDF" << "PLAN.PDF";
  QTest::newRow("another extension, kept") << "plan.v2" << "plan.v2";
}

void tst_Printt::pdfNameGetsItsExtension() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  setTexts({"22.12.2026", "Job 17"});
  printt()->findChild<QRadioButton*>(QStringLiteral("PrintTo2"))->setChecked(true);
  click(printt(), "PrintGo");
  ChFile* chooser = w_->finput.chooser();
  QVERIFY(chooser->isVisible());
  field(chooser, "FName")->setText(typed);
  click(chooser, "OK");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QCOMPARE(QDir(w_->dir.path()).entryList(QDir::Files), QStringList{written});
  QVERIFY(ReadAll(w_->dir.filePath(written)).startsWith("%PDF-"));
}

void tst_Printt::printerMissingOrFailing_data() {
  QTest::addColumn<QString>("pdf");  // empty: no printer
  QTest::addColumn<QString>("message");
  QTest::newRow("no printer") << QString() << "NO PRINTER AVAILABLE";
  QTest::newRow("printer that cannot start") << "missing/report.pdf" << "UNABLE TO PRINT";
}

void tst_Printt::printerMissingOrFailing() {
  QFETCH(QString, pdf);
  QFETCH(QString, message);
  if (!pdf.isEmpty()) w_->platform.pdfPath = w_->dir.filePath(pdf);
  setTexts({"22.12.2026", "Job 17"});

  click(printt(), "PrintGo");
  QCOMPARE(w_->platform.texts(), QStringList{message});
  // The program goes on: the windows are there and the file branch still works.
  QVERIFY(printt()->isVisible());
  w_->platform.clearShown();
  chooseFile();
  field(w_->finput.chooser(), "FName")->setText(QStringLiteral("after.out"));
  click(w_->finput.chooser(), "OK");
  QCOMPARE(w_->platform.texts(), QStringList{});
  QVERIFY(ReadAll(w_->dir.filePath(QStringLiteral("after.out"))).startsWith("22.12.2026\r\n"));
}

// The option buttons and check boxes have their given sizes and take a click anywhere in
// them, also right of a short caption.
void tst_Printt::optionsTakeClicksInTheirWholeArea_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QSize>("twips");
  QTest::newRow("Printer") << "PrintTo0" << QSize(1095, 255);
  QTest::newRow("File") << "PrintTo1" << QSize(1095, 255);
  QTest::newRow("Part list") << "PL" << QSize(1815, 255);
  QTest::newRow("Cut-to-Length") << "CL" << QSize(2175, 375);
}

void tst_Printt::optionsTakeClicksInTheirWholeArea() {
  QFETCH(QString, name);
  QFETCH(QSize, twips);
  kestor::Printt* window = printt();
  // The box is disabled until a CUT has completed, and a disabled button ignores clicks.
  window->setCutToLengthEnabled(true);
  auto* button = window->findChild<QAbstractButton*>(name);
  QVERIFY(button);
  QCOMPARE(button->size(), QSize(kestor::Twips(button, twips.width()),
                                 kestor::Twips(button, twips.height())));
  // A click on a selected option button leaves it selected. Selecting the other one first makes
  // the click cause a change that the last check can see.
  if (name == "PrintTo0") window->findChild<QAbstractButton*>("PrintTo1")->setChecked(true);
  const bool before = button->isChecked();
  // Two pixels inside the bottom right corner is far from the indicator and the caption, where a
  // plain Qt button of this kind may not react.
  const QPoint corner(button->width() - 2, button->height() - 2);
  QTest::mouseClick(button, Qt::LeftButton, {}, corner);
  QCOMPARE(button->isChecked(), !before);
}

QTEST_MAIN(tst_Printt)
#include "tst_printt.moc"
