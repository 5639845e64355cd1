// The result window: filling it from result files, keeping the last result when a file
// cannot be read, its layout and its closing.
#include "Output.h"
#include "modulestate.h"
#include "windowtest.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QtTest>

#include <memory>

using kestor::ModuleState;
using kestor::Output;
using kestor::testing::ScratchDir;

// Qt Test runs the private slots as tests, with init and cleanup around each one and around each
// data row. A slot ending in _data supplies the rows for its namesake. The helpers below are not
// slots, so they are not run as tests.
class tst_Output : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void loadResult_data();
  void loadResult();
  void laterRunWithFewerBarsEmptiesSlots();
  void unreadableFileKeepsLastResult_data();
  void unreadableFileKeepsLastResult();
  void layout();
  void longBarLengthsFitTheirLabels();
  void closingHidesAndKeepsContents();

 private:
  // Copies a fixture to "tmp.out" in the working directory.
  void useFixture(const QString& name);
  QStringList contents() const;

  std::unique_ptr<ScratchDir> dir_;
  // The tests change BarCount here after the window is built and expect the next load to follow
  // it. Declared before output_, it is also destroyed after it.
  ModuleState state_;
  std::unique_ptr<Output> output_;
};

// A new window and a reset state for each row keep one result from showing up in the next test.
void tst_Output::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  state_ = ModuleState{};
  output_ = std::make_unique<Output>(state_);
}

// The window goes before the directory it worked in.
void tst_Output::cleanup() {
  output_.reset();
  dir_.reset();
  // Fails if the window leaves another top-level widget behind when it is destroyed.
  QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_Output::useFixture(const QString& name) {
  // QFile::copy does not overwrite, so an earlier result must go first. The return value is
  // ignored because there may be none yet.
  QFile::remove(QStringLiteral("tmp.out"));
  // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
  // goes on.
  QVERIFY(QFile::copy(QStringLiteral(KESTOR_OUTPUT_FIXTURES "/") + name,
                      QStringLiteral("tmp.out")));
}

// Everything the window shows, one text per control, in a fixed order.
QStringList tst_Output::contents() const {
  QStringList all = output_->listEntries();
  // Marks where the list ends, so that a list entry cannot pass for one of the ten texts after it.
  // A list of three entries gives 14 texts in all.
  all << QStringLiteral("|");
  for (int i = 0; i < 4; ++i) all << output_->totalBarsText(i) << output_->label1Text(i);
  all << output_->totalLengthText() << output_->wastageText();
  return all;
}

// The values of each row must follow the order and types of these columns. Plain string literals
// are stored as QString.
void tst_Output::loadResult_data() {
  QTest::addColumn<QString>("fixture");
  QTest::addColumn<int>("barCount");
  QTest::addColumn<QStringList>("list");
  QTest::addColumn<QStringList>("bars");  // TotalBars(i), Label1(i) for i = 0 to 3
  QTest::addColumn<QString>("totalLength");
  QTest::addColumn<QString>("wastage");

  // Numbers appear with a leading blank and without trailing zeros, but bar lengths keep the
  // decimals of the file. The listed residues add up to 3895 (3 x 485 + 490 + 2 x 975), so the
  // wastage of 123.5 must be the file's own total and not a sum over the patterns.
  QTest::newRow("two bar lengths")
      << "two_bars.out" << 2
      << QStringList{"3 x 6000 =  2500 + 1500 + 1500 ; residue 485",
                     "1 x 3000 =  1500 + 1000 ; residue 490",
                     "2 x 6000 =  1000 + 1000 + 1000 + 1000 + 1000 ; residue 975"}
      << QStringList{" 0", "of 3000.00", " 3", "of 6000.00", "", "", "", ""} << " 18000"
      << " 123.5";
  // The three lines are one pattern of 12 + 10 + 1 = 23 pieces: 575 of 600, residue 25.
  QTest::newRow("wrapped pattern")
      << "wrapped.out" << 1
      << QStringList{"1 x 600 =  25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 +",
                     "            + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 +",
                     "            + 25 ; residue 25"}
      << QStringList{" 1", "of 600.00", "", "", "", "", "", ""} << " 600" << " 25";
  // A least-stock plan: one bar of 101 pieces, its text wrapped over twelve lines.
  QTest::newRow("more than 51 pieces a bar")
      << "beyond_51_pieces.out" << 1
      << QStringList{
                     "1 x 12000 =  2000 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 ; residue 0",
                     "1 x 12000 =  100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 + 100 +",
                     "            + 100 + 100 + 100 ; residue 9000"}
      << QStringList{" 2", "of 12000.00", "", "", "", "", "", ""} << " 24000" << " 9000";
  // The empty line stays in the list as an empty entry.
  QTest::newRow("empty line before BARS:")
      << "empty_line.out" << 1 << QStringList{"2 x 600 =  300 + 290 ; residue 4", ""}
      << QStringList{" 2", "of 600.00", "", "", "", "", "", ""} << " 1200" << " 8";
  QTest::newRow("begins with BARS:")
      << "no_patterns.out" << 1 << QStringList{}
      << QStringList{" 0", "of 600.00", "", "", "", "", "", ""} << " 0" << " 0";
  QTest::newRow("lines after the totals")
      << "after_totals.out" << 1 << QStringList{"1 x 600 =  590 ; residue 7"}
      << QStringList{" 1", "of 600.00", "", "", "", "", "", ""} << " 600" << " 7";
  // A length of which no bar is used still fills its slot, with the count " 0".
  QTest::newRow("four bar lengths")
      << "four_bars.out" << 4
      << QStringList{"1 x 6000 =  2500 + 2500 + 990 ; residue 0",
                     "1 x 4000 =  3990 ; residue 0.5"}
      << QStringList{" 0", "of 3000.00", " 1", "of 4000.00", " 0", "of 5000.00", " 1",
                     "of 6000.00"}
      << " 10000" << " 0.5";
}

void tst_Output::loadResult() {
  QFETCH(QString, fixture);
  QFETCH(int, barCount);
  QFETCH(QStringList, list);
  QFETCH(QStringList, bars);
  QFETCH(QString, totalLength);
  QFETCH(QString, wastage);

  useFixture(fixture);
  // The run's number of bar lengths must be set before loading, as it decides how many bar lines
  // are read.
  state_.BarCount = static_cast<int16_t>(barCount);
  QVERIFY(output_->LoadResult());
  QCOMPARE(output_->listEntries(), list);
  for (int i = 0; i < 4; ++i) {
    // The expected texts come in pairs: slot 2 has its count at index 4 and its label at index 5.
    QCOMPARE(output_->totalBarsText(i), bars[2 * i]);
    QCOMPARE(output_->label1Text(i), bars[2 * i + 1]);
  }
  QCOMPARE(output_->totalLengthText(), totalLength);
  QCOMPARE(output_->wastageText(), wastage);
  // The accessors show what the controls show.
  QCOMPARE(output_->findChild<QListWidget*>("List")->count(), list.size());
  QCOMPARE(output_->findChild<QLineEdit*>("TotalLength")->text(), totalLength);
}

void tst_Output::laterRunWithFewerBarsEmptiesSlots() {
  useFixture("four_bars.out");
  state_.BarCount = 4;
  QVERIFY(output_->LoadResult());
  // Slot 3 must be filled first, or finding it empty after the second load would prove nothing.
  QCOMPARE(output_->label1Text(3), QString("of 6000.00"));

  useFixture("after_totals.out");
  state_.BarCount = 1;
  QVERIFY(output_->LoadResult());
  QCOMPARE(output_->listEntries(), QStringList{"1 x 600 =  590 ; residue 7"});
  QCOMPARE(output_->totalBarsText(0), QString(" 1"));
  // The second result fills slot 0 only, so texts in the other three would be left over from the
  // first.
  for (int i = 1; i < 4; ++i) {
    QVERIFY(output_->totalBarsText(i).isEmpty());
    QVERIFY(output_->label1Text(i).isEmpty());
  }
}

void tst_Output::unreadableFileKeepsLastResult_data() {
  QTest::addColumn<QString>("fixture");  // empty: no result file
  QTest::addColumn<int>("barCount");
  QTest::addColumn<QString>("message");

  QTest::newRow("missing") << "" << 1 << "UNABLE TO OPEN FILE";
  QTest::newRow("no BARS: line") << "no_bars.out" << 1 << "FILE DAMAGED";
  QTest::newRow("ends before the totals") << "truncated.out" << 1 << "FILE DAMAGED";
  QTest::newRow("count not a number") << "bad_count.out" << 1 << "FILE DAMAGED";
  // With a count of 3 the line after the two bar lines is read as a third one, and "TOTAL:" is no
  // number.
  QTest::newRow("fewer bar lines than bar lengths") << "two_bars.out" << 3 << "FILE DAMAGED";
}

void tst_Output::unreadableFileKeepsLastResult() {
  QFETCH(QString, fixture);
  QFETCH(int, barCount);
  QFETCH(QString, message);

  useFixture("two_bars.out");
  state_.BarCount = 2;
  QVERIFY(output_->LoadResult());
  // Taken after a good load, so the comparison at the end is with a filled window and not an empty
  // one.
  const QStringList before = contents();

  if (fixture.isEmpty()) QVERIFY(QFile::remove("tmp.out"));
  else useFixture(fixture);
  // The count changes as well, so the old contents must survive both a bad file and a BarCount
  // that no longer matches them.
  state_.BarCount = static_cast<int16_t>(barCount);
  QVERIFY(!output_->LoadResult());
  QCOMPARE(output_->errorText(), message);
  // A file may break off after good pattern lines, so the window must not take over any part
  // before the whole file has been read.
  QCOMPARE(contents(), before);
}

// The window is never shown here, so its construction alone must set these positions. For the same
// reason the filter below asks isHidden and not isVisible: in an unshown window no child is
// visible, but only those hidden explicitly, or never to be shown with it, count as hidden.
void tst_Output::layout() {
  QCOMPARE(output_->windowTitle(), QString("OUTPUT"));
  QCOMPARE(output_->findChild<QLabel*>("LabelBars")->text(),
           QString("TOTAL  BARS OF GIVEN LENGTHS:"));
  QCOMPARE(output_->findChild<QLabel*>("LabelLength")->text(), QString("TOTAL  BAR  LENGTH"));
  QCOMPARE(output_->findChild<QLabel*>("LabelWastage")->text(), QString("TOTAL  WASTAGE"));

  QLineEdit* counts[4];
  QLabel* labels[4];
  for (int i = 0; i < 4; ++i) {
    counts[i] = output_->findChild<QLineEdit*>(QString("TotalBars%1").arg(i));
    labels[i] = output_->findChild<QLabel*>(QString("Label1%1").arg(i));
    // Ends the test here if a name is not found, before the pointers are used.
    QVERIFY(counts[i] && labels[i]);
    QVERIFY(counts[i]->isReadOnly());
    QCOMPARE(counts[i]->font().pointSizeF(), 9.75);
    QVERIFY(counts[i]->font().bold());
    QCOMPARE(labels[i]->font().pointSizeF(), 9.75);
    QVERIFY(!labels[i]->font().bold());
    // Each label stands to the right of its count box, on the same row.
    QCOMPARE(labels[i]->y(), counts[i]->y());
    // QRect::right() is x + width - 1, so a label may start directly at the edge of its box: a box
    // at 10 with width 50 has right() 59, and a label at 60 passes.
    QVERIFY(labels[i]->x() > counts[i]->geometry().right());
  }
  // Two by two: slot 0 top left, 1 bottom left, 2 top right, 3 bottom right.
  QCOMPARE(counts[1]->x(), counts[0]->x());
  QVERIFY(counts[1]->y() > counts[0]->y());
  QCOMPARE(counts[2]->y(), counts[0]->y());
  // The right column must clear the label of the left one, not just its count box.
  QVERIFY(counts[2]->x() > labels[0]->geometry().right());
  QCOMPARE(counts[3]->x(), counts[2]->x());
  QCOMPARE(counts[3]->y(), counts[1]->y());

  QVERIFY(output_->findChild<QLineEdit*>("TotalLength")->isReadOnly());
  QVERIFY(output_->findChild<QLineEdit*>("Wastage")->isReadOnly());

  // Every control lies inside the window and none covers another.
  QList<QWidget*> controls =
      output_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // The panel of a plan from the rack is shown only with such a plan.
  controls.removeIf([](QWidget* w) { return w->isHidden(); });
  // The given fourteen and the button "DIAGRAM" below them.
  QCOMPARE(controls.size(), 15);
  // Only direct children are compared, so all geometries are in the window's own coordinates.
  // Edges that touch do not count as an overlap.
  for (QWidget* a : controls) {
    QVERIFY2(output_->rect().contains(a->geometry()), qPrintable(a->objectName()));
    for (QWidget* b : controls)
      if (a != b)
        QVERIFY2(!a->geometry().intersects(b->geometry()),
                 qPrintable(a->objectName() + " overlaps " + b->objectName()));
  }

  // Tab order: List, TotalBars(0), TotalLength, Wastage, TotalBars(1), (2), (3), then
  // the button added below them, and back to the list.
  const QStringList order{"List",       "TotalBars0", "TotalLength", "Wastage",
                          "TotalBars1", "TotalBars2", "TotalBars3",  "ShowDiagram", "List"};
  QWidget* w = output_->findChild<QWidget*>("List");
  // Eight steps through nine names. Ending at the list again shows that no other control takes the
  // focus between the button and the list.
  for (int i = 1; i < order.size(); ++i) {
    // The focus chain is a ring that also holds labels and hidden widgets, which the Tab key
    // passes over. The inner loop steps past them and ends at the list at the latest.
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || w->isHidden()) w = w->nextInFocusChain();
    QCOMPARE(w->objectName(), order[i]);
  }
}

// A bar length with more digits than the layout was drawn for must still be read whole:
// a clipped "of 10000.25" would show a different number.
void tst_Output::longBarLengthsFitTheirLabels() {
  // The file is closed when the lambda returns, so the bytes are on disk before LoadResult reads
  // them.
  auto write = [](const QByteArray& bytes) {
    QFile file(QStringLiteral("tmp.out"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
  };
  // The totals fit the last bar line: 3 x 123456.75 = 370370.25, and 3 x 23456.75 = 70370.25.
  write("3 x 123456.8 =  100000 ; residue 23456.8\r\nBARS:\r\n0  10000.25\r\n0  11000.00\r\n"
        "0  99999.99\r\n3  123456.75\r\nTOTAL:\r\n370370.25 70370.25\r\n");
  state_.BarCount = 4;
  QVERIFY(output_->LoadResult());
  const QStringList texts{"of 10000.25", "of 11000.00", "of 99999.99", "of 123456.75"};
  for (int i = 0; i < 4; ++i) {
    auto* label = output_->findChild<QLabel*>(QString("Label1%1").arg(i));
    QCOMPARE(label->text(), texts[i]);
    // Measured in the label's current font, which may be smaller than the layout's. The text
    // itself was compared above, so shortening it does not pass.
    QVERIFY2(QFontMetricsF(label->font()).horizontalAdvance(label->text()) <=
                 label->contentsRect().width(),
             qPrintable(texts[i]));
  }

  // A later run with short lengths shows them in the layout's own size again.
  useFixture("four_bars.out");
  // BarCount is still 4, which suits this fixture too.
  QVERIFY(output_->LoadResult());
  for (int i = 0; i < 4; ++i)
    QCOMPARE(output_->findChild<QLabel*>(QString("Label1%1").arg(i))->font().pointSizeF(), 9.75);
}

void tst_Output::closingHidesAndKeepsContents() {
  useFixture("two_bars.out");
  state_.BarCount = 2;
  output_->show();
  QVERIFY(QTest::qWaitForWindowExposed(output_.get()));
  QVERIFY(output_->LoadResult());
  const QStringList before = contents();

  // A QPointer turns null when its object is destroyed, so it tells a hidden window from a deleted
  // one. The pointer in output_ would not notice.
  QPointer<Output> guard(output_.get());
  QVERIFY(output_->close());
  QCoreApplication::processEvents();
  QVERIFY(guard);
  QVERIFY(!output_->isVisible());
  QCOMPARE(contents(), before);
}

// The Q_OBJECT class stands in this .cpp file, so the output of moc is included below it. Without
// that the meta-object through which Qt Test finds the slots would be undefined.
QTEST_MAIN(tst_Output)
#include "tst_output.moc"
