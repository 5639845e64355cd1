// The report on a printer: a PDF printer stands in, and poppler's tools read back the
// text, the word positions and the page count.
#include "report.h"
#include "sample_report.h"
#include "reportprinter.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace kestor;

namespace {

// The output of a tool, or an empty string when it does not start, runs past 30 seconds or exits
// with an error. A caller sees such a failure as text or a word that is missing.
QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Non-empty lines with runs of blanks made one: the PDF keeps positions, not blanks.
QStringList Words(const QString& text) {
  QStringList out;
  // pdftotext puts a form feed at the end of each page, so splitting on it as well keeps page
  // breaks out of the comparison.
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n\f]+")))) {
    QString s = line.simplified();
    if (!s.isEmpty()) out << s;
  }
  return out;
}

// Goes through the file form of the lines, so that the expected text is cut into words by the same
// rules as the text read from the PDF.
QStringList Words(const std::vector<PrintLine>& lines) {
  return Words(QString::fromStdString(FileText(lines)));
}

// The three lengths differ in width and the three quantities are distinct, which lets the zone
// test find each quantity by its text and see whether the length before it shifts it.
ReportInput Sample() {
  ReportInput in = kestor::testing::SampleReport();
  in.PL = in.CL = true;
  in.parts = {{2500.0F, 4}, {1234.567F, 32767}, {2.5F, 3}};
  return in;
}

struct Word {
  double x;
  QString text;
};

// Every word of page 1 with its left edge in points, in reading order.
std::vector<Word> BoxedWords(const QString& pdf) {
  // Only page 1 is read, because a word carries no page number and positions from several pages
  // would mix.
  std::vector<Word> out;
  const QString html = Run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
  static const QRegularExpression re(
      QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
  for (auto it = re.globalMatch(html); it.hasNext();) {
    auto m = it.next();
    out.push_back({m.captured(1).toDouble(), m.captured(2)});
  }
  return out;
}

}  // namespace

class tst_ReportPrinter : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // Returns the path whether or not printing succeeded; the result comes back through ok, which
  // callers check before they read the file.
  QString Print(const std::vector<PrintLine>& lines, const QString& name, bool* ok) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir_.filePath(name);
    printer.setOutputFileName(path);
    *ok = PrintLines(printer, lines);
    return path;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Without this check a missing tool would make Run return empty text and look like an empty
    // report.
    for (const char* tool : {"pdftotext", "pdfinfo"})
      QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
               "poppler-utils must be installed (scripts/setup.sh)");
  }

  void holdsTheLinesOfTheFileReport() {
    bool ok = false;
    const QString pdf = Print(ReportLines(Sample(), ReportLabels::Printer), "report.pdf", &ok);
    QVERIFY(ok);
    const QString text =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The printer labels differ from the file's only in blanks, so the words agree line
    // for line with the file report.
    QCOMPARE(Words(text), Words(ReportLines(Sample(), ReportLabels::File)));
    QVERIFY(text.contains(QStringLiteral("TOTAL BARS:")));
    // The line end in the pattern matters: without it 10 to 19 pages would match as well.
    QVERIFY(Run(QStringLiteral("pdfinfo"), {pdf}).contains(
        QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
  }

  void zonesAreFourteenAverageCharacterWidths() {
    bool ok = false;
    const QString pdf = Print(ReportLines(Sample(), ReportLabels::Printer), "zones.pdf", &ok);
    QVERIFY(ok);
    const std::vector<Word> words = BoxedWords(pdf);
    // Left edge of the nth word, counted from 0, whose whole text equals w, or -1 if there is
    // none. The count goes down only on a match, since && stops at a differing text.
    auto at = [&](const QString& w, int nth = 0) {
      for (const Word& word : words)
        if (word.text == w && nth-- == 0) return word.x;
      return -1.0;
    };
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    const QFontMetricsF fm(ReportPrinterFont(), &probe);
    // Font widths are in the printer's dots, word positions in points of 1/72 inch. At 1200 dots
    // per inch an average width of 100 dots would give 14 * 100 * 72 / 1200 = 84 points.
    const double zonePoints = 14 * fm.averageCharWidth() * 72.0 / probe.resolution();
    const double left = at(QStringLiteral("Length"));
    QVERIFY(left >= 0);
    QVERIFY(std::abs(at(QStringLiteral("Quantity")) - left - zonePoints) < 0.5);
    // Every quantity starts at the same place whatever the length before it: the digits
    // follow the number's sign blank at the zone start.
    const double q1 = at(QStringLiteral("4"));
    QVERIFY(q1 > at(QStringLiteral("Quantity")));
    QVERIFY(std::abs(at(QStringLiteral("32767")) - q1) < 0.5);
    QVERIFY(std::abs(at(QStringLiteral("3")) - q1) < 0.5);
  }

  void longReportBreaksOntoAnotherPage() {
    ReportInput in = Sample();
    in.parts.clear();
    // Lengths run from 5000 down to 4901 and quantities from 1 to 100, so every part line is
    // different and a lost, doubled or swapped one shows.
    for (int i = 0; i < 100; ++i)
      in.parts.push_back({static_cast<float>(5000 - i), static_cast<int16_t>(i + 1)});
    const auto lines = ReportLines(in, ReportLabels::Printer);
    bool ok = false;
    const QString pdf = Print(lines, "long.pdf", &ok);
    QVERIFY(ok);
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY(pages.hasMatch());
    QVERIFY(pages.captured(1).toInt() >= 2);
    // Nothing is lost at a break, and the end of the report is on the last page.
    const QString text =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QCOMPARE(Words(text), Words(ReportLines(in, ReportLabels::File)));
    // With a first page but no last one given, pdftotext reads to the end, which here is the last
    // page alone.
    const QString last = Run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-f"), pages.captured(1), pdf, QStringLiteral("-")});
    QVERIFY(last.contains(QStringLiteral("Signed:")));
    QVERIFY(!last.contains(QStringLiteral("22-Dec-2026")));
  }

  void overWideLinesShrinkInsteadOfBeingCutOff() {
    ReportInput in = Sample();
    // The caption must come back unbroken: a line end inside it would make the search fail.
    in.CapText1 = std::string(60, 'W') + " END";
    bool ok = false;
    const QString pdf = Print(ReportLines(in, ReportLabels::Printer), "wide.pdf", &ok);
    QVERIFY(ok);
    const QString text = Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.contains(QString::fromStdString(in.CapText1)));
  }

  // Lines written as characters: "k" a line kept with the next, "." any other.
  void pageBreaks_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("perPage");
    // Each break is the index, from 0, of the line that starts a new page; the first page is not
    // listed.
    QTest::addColumn<QList<int>>("breaks");
    QTest::newRow("plain lines fill each page") << "......" << 4 << QList<int>{4};
    // Five lines would end the page after index 4, which is kept with 5. The chain 2 to 5 has four
    // lines and fits a page, so the break moves up to 2.
    QTest::newRow("a heading is not left at a page's foot") << "..kkk." << 5 << QList<int>{2};
    QTest::newRow("a chain that fits stays") << ".kk." << 4 << QList<int>{};
    QTest::newRow("a chain at a page's top stays") << "....kk." << 4 << QList<int>{4};
    QTest::newRow("chain after chain") << "kk.kk." << 4 << QList<int>{3};
    QTest::newRow("a chain to the last line") << "..kk" << 3 << QList<int>{2};
    // The chain 1 to 6 has six lines and no page of four can hold it, so the break stays at the
    // full page, index 4.
    QTest::newRow("a chain longer than a page runs on") << ".kkkkk." << 4 << QList<int>{4};
    QTest::newRow("a page holds at least one line") << "..." << 0 << QList<int>{1, 2};
  }

  void pageBreaks() {
    QFETCH(QString, lines);
    QFETCH(int, perPage);
    QFETCH(QList<int>, breaks);
    std::vector<PrintLine> printLines;
    for (const QChar c : lines) {
      PrintLine line;
      line.text("x");
      if (c == 'k') line.keepWithNext();
      printLines.push_back(line);
    }
    QList<int> got;
    for (const size_t i : PageBreaks(printLines, perPage)) got << static_cast<int>(i);
    QCOMPARE(got, breaks);
  }

  void printerThatCannotStartFails() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir_.filePath(QStringLiteral("missing/dir/report.pdf")));
    // Takes up one warning from Qt about the path; the test also fails if no warning comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!PrintLines(printer, ReportLines(Sample(), ReportLabels::Printer)));
  }
};

QTEST_MAIN(tst_ReportPrinter)
#include "tst_reportprinter.moc"
