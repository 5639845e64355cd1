// The report file end to end through the optimiser library: after a CUT, the cutting
// instructions must carry what the library wrote to the result file.
#include "ChFile.h"
#include "Finput.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using kestor::Finput;
using kestor::testing::AddParts;
using kestor::testing::RealOptimiserRun;
using kestor::testing::RunCut;

namespace {

QStringList FileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  // A file without the final CR LF gives a marker line, which then shows up in the comparison.
  // Chopping that last pair avoids an extra empty entry: "a", CR LF, "b", CR LF gives just a and
  // b.
  if (!bytes.endsWith("\r\n")) return {QStringLiteral("<no CR LF at the end>")};
  return QString::fromLatin1(bytes.chopped(2)).split(QStringLiteral("\r\n"));
}

// The cutting instructions as they follow from the result file, read independently of
// the program's reader.
QStringList Expected(const QStringList& result, int barCount, const QString& cutWidth) {
  QStringList out = {"  Cut Width: " + cutWidth, "  CUTTING INSTRUCTIONS:", ""};
  const qsizetype bars = result.indexOf(QStringLiteral("BARS:"));
  // From BARS: on, the result needs the heading, one line per bar, TOTAL: and the totals line,
  // which is barCount + 3 lines. With BARS: at index 2 and two bars the file must have at least 7
  // lines, or the indexes below would run past the end.
  if (bars < 0 || result.size() < bars + barCount + 3) return {QStringLiteral("<short result>")};
  // The pattern lines are taken over unchanged, including a pattern that continues on further
  // lines.
  out += result.mid(0, bars);
  out << "" << "   TOTAL BARS: ";
  for (int i = 0; i < barCount; ++i) {
    // Two blanks separate count and length, so "1  600.00" becomes " 1 bars of 600.00". Trimming
    // removes the padding in front of a shorter length.
    const QStringList fields = result[bars + 1 + i].split(QStringLiteral("  "));
    out << " " + fields.value(0) + " bars of " + fields.value(1).trimmed();
  }
  // The offset skips the BARS: heading, the bar lines and the TOTAL: heading.
  const QStringList totals = result[bars + 2 + barCount].simplified().split(' ');
  // Converting to a number and back drops trailing zeros, so 600.00 is expected as 600.
  out << "" << "   TOTAL BAR LENGTH:  " + QString::number(totals.value(0).toDouble(), 'g', 15)
      << "   TOTAL WASTE:       " + QString::number(totals.value(1).toDouble(), 'g', 15) << "";
  return out;
}

void Check(Finput& finput, const char* box, bool checked) {
  finput.printt()->findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(checked);
}

// The report command with the output option given, and OK in the chooser on name.
void WriteReport(Finput& finput, const char* option, const QString& name) {
  kestor::Printt* printt = finput.printt();
  printt->findChild<QRadioButton*>(QString::fromLatin1(option))->setChecked(true);
  QTest::mouseClick(printt->findChild<QPushButton*>(QStringLiteral("PrintGo")), Qt::LeftButton);
  kestor::ChFile* chooser = finput.chooser();
  chooser->findChild<QLineEdit*>(QStringLiteral("FName"))->setText(name);
  QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
}

}  // namespace

class tst_ReportLibrary : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(QFileInfo(QStringLiteral(KESTOR_CALC_PATH)).isExecutable()); }

  void init() {
    run_ = std::make_unique<RealOptimiserRun>(QStringLiteral(KESTOR_CALC_PATH));
    QVERIFY(run_->dir.isValid());
  }

  void cleanup() {
    run_.reset();
  }

  void cuttingInstructionsCarryTheResultFile_data() {
    QTest::addColumn<QStringList>("parts");  // length, quantity, ...
    QTest::addColumn<QStringList>("bars");
    QTest::addColumn<QString>("cutWidth");
    QTest::addColumn<int>("barCount");
    QTest::newRow("two bars")
        << QStringList{"200", "3", "150", "6", "149", "1", "147", "1"}
        << QStringList{"600", "300"} << "3" << 2;
    // The 23 pieces take 23 * 25 = 575 of the 600, so they all fit on one bar and make one very
    // long pattern.
    QTest::newRow("wrapped pattern") << QStringList{"25", "23"} << QStringList{"600"} << "0"
                                     << 1;
    QTest::newRow("four bars") << QStringList{"2900", "3", "1900", "5", "700", "7"}
                               << QStringList{"6000", "5000", "4000", "3000"} << "3" << 4;
  }

  void cuttingInstructionsCarryTheResultFile() {
    QFETCH(QStringList, parts);
    QFETCH(QStringList, bars);
    QFETCH(QString, cutWidth);
    QFETCH(int, barCount);

    AddParts(run_->finput, parts);
    if (QTest::currentTestFailed()) return;
    RunCut(run_->finput, bars, cutWidth);
    QCOMPARE(run_->platform.texts(), QStringList{});

    Check(run_->finput, "PL", false);
    Check(run_->finput, "CL", true);
    WriteReport(run_->finput, "PrintTo1", QStringLiteral("r.out"));
    QCOMPARE(run_->platform.texts(), QStringList{});

    const QStringList report = FileLines(QStringLiteral("r.out"));
    // Date, empty, two captions, empty; the cutting instructions; the two bottom lines.
    QCOMPARE(report.size() > 7, true);
    QCOMPARE(report.mid(5, report.size() - 7),
             Expected(FileLines(QStringLiteral("tmp.out")), barCount, cutWidth));
  }

  // On paper and in the PDF a pattern of the cut list stands whole on one page: its
  // heading is never left alone at the foot of a page with its marks on the next. The
  // part list, plan and diagram of a user's trial put a page's end right after the
  // heading of pattern 5.
  void cutListPatternStaysOnOnePage() {
    AddParts(run_->finput, {"2500", "4", "1800", "3", "1200", "5", "333.3", "7"});
    if (QTest::currentTestFailed()) return;
    RunCut(run_->finput, {"6000", "4000"}, QStringLiteral("3"));
    QCOMPARE(run_->platform.texts(), QStringList{});

    for (const char* box : {"PL", "CL", "CD", "CutList"}) Check(run_->finput, box, true);
    WriteReport(run_->finput, "PrintTo2", QStringLiteral("r.pdf"));
    QCOMPARE(run_->platform.texts(), QStringList{});

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("r.pdf"),
                                             QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
    static const QRegularExpression heading(QStringLiteral("^\\s*Pattern (\\d+):"));
    int patterns = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
      QStringList lines;
      for (const QString& line : pages[p].split('\n'))
        // The printer's font may set "ff" as one ligature; pdftotext gives it as such.
        if (!line.trimmed().isEmpty())
          lines << line.normalized(QString::NormalizationForm_KC).simplified();
      for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = heading.match(lines[i]);
        if (!m.hasMatch()) continue;
        ++patterns;
        qsizetype end = i + 1;
        while (end < lines.size() && !lines[end].startsWith(QStringLiteral("Offcut"))) ++end;
        QVERIFY2(end < lines.size() && lines[i + 1] == QStringLiteral("Piece Mark"),
                 qPrintable(QStringLiteral("pattern %1 is split after page %2")
                                .arg(m.captured(1))
                                .arg(p + 1)));
      }
    }
    QVERIFY(patterns >= 5);
  }

 private:
  std::unique_ptr<RealOptimiserRun> run_;
};

QTEST_MAIN(tst_ReportLibrary)
#include "tst_report_library.moc"
