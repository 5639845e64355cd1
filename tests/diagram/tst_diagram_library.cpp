// The diagram end to end through the optimiser library: whatever plan the library writes,
// the diagram of the result window cuts exactly the parts that were asked for, uses the
// bars the window counts, and fits every bar's pieces and cuts into its length.
#include "Diagram.h"
#include "Finput.h"
#include "Output.h"
#include "cutlist.h"
#include "fakeplatform.h"
#include "rack.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

using kestor::CutPlan;
using kestor::Finput;
using kestor::testing::AddParts;
using kestor::testing::RealOptimiserRun;
using kestor::testing::RunCut;

class tst_DiagramLibrary : public QObject {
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

  void diagramCutsWhatWasAsked_data() {
    QTest::addColumn<QStringList>("parts");  // length, quantity, ...
    QTest::addColumn<QStringList>("bars");
    QTest::addColumn<QString>("cutWidth");
    QTest::newRow("two bars") << QStringList{"200", "3", "150", "6", "149", "1", "147", "1"}
                              << QStringList{"600", "300"} << "3";
    QTest::newRow("many short pieces, wrapped lines")
        << QStringList{"25", "60", "12.5", "40", "310", "4"} << QStringList{"600"} << "0";
    QTest::newRow("four bars") << QStringList{"2900", "3", "1900", "5", "700", "7", "45.5", "30"}
                               << QStringList{"6000", "5000", "4000", "3000"} << "3";
  }

  void diagramCutsWhatWasAsked() {
    QFETCH(QStringList, parts);
    QFETCH(QStringList, bars);
    QFETCH(QString, cutWidth);
    AddParts(run_->finput, parts);
    if (QTest::currentTestFailed()) return;
    RunCut(run_->finput, bars, cutWidth);
    QCOMPARE(run_->platform.texts(), QStringList{});

    kestor::Output* output = run_->finput.output();
    QTest::mouseClick(output->findChild<QPushButton*>(QStringLiteral("ShowDiagram")),
                      Qt::LeftButton);
    QVERIFY(output->diagram() && output->diagram()->isVisible());
    const CutPlan& plan = output->diagram()->plan();
    QVERIFY2(plan.ok(), plan.error.c_str());

    // Every piece asked for, no more and no fewer.
    std::map<double, qint64> asked, cut;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
      asked[parts[i].toDouble()] += parts[i + 1].toLongLong();
    for (const auto& l : plan.lengths) cut[l.length] = l.quantity;
    QCOMPARE(cut, asked);

    // The bars the window counts, and every bar's pieces and cuts within its length.
    std::map<double, qint64> used;
    const double width = cutWidth.toDouble();
    for (const auto& p : plan.patterns) {
      used[p.bar] += p.count;
      double sum = 0;
      for (const auto& piece : p.pieces) sum += piece.length + width;
      // A last piece may take its cut beyond the bar's end; the file shows 0 then.
      QVERIFY2(sum - width <= p.bar + 1e-3, p.barText.c_str());
      if (p.residue > 0) QVERIFY(std::abs(p.bar - sum - p.residue) < 1e-3 * p.bar);
      // The cut list counts the cuts as the optimiser does: its last mark lies within
      // the bar and its offcut is the residue the file gives.
      const kestor::PatternCuts cuts = kestor::CutsOf(plan, p);
      QCOMPARE(cuts.marks.size(), p.pieces.size());
      if (!cuts.marks.empty()) QVERIFY(cuts.marks.back().mark <= p.bar + 1e-3);
      QVERIFY2(std::abs(cuts.offcut - p.residue) < 1e-3 + 1e-5 * p.bar,
               qPrintable(QString::number(cuts.offcut) + " " + QString::number(p.residue)));
    }
    for (const auto& b : plan.bars) {
      const double length = QString::fromStdString(b.length).toDouble();
      QCOMPARE(used[length], QString::fromStdString(b.count).trimmed().toLongLong());
    }
  }

  // Pieces of a million are written "1e+06", and 1234.567 and 1234.566 both "1234.57":
  // the diagram takes the lengths from the run's part table, and the two that print
  // alike stay apart in what it says of them.
  void largeLengthsAndLengthsThatPrintAlike() {
    AddParts(run_->finput, {"1000000", "2", "1234.567", "2", "1234.566", "3", "600", "4"});
    if (QTest::currentTestFailed()) return;
    RunCut(run_->finput, {"1500000"}, "3");
    QCOMPARE(run_->platform.texts(), QStringList{});
    kestor::Output* output = run_->finput.output();
    QVERIFY(output->listEntries().join(QLatin1Char(' ')).contains(QStringLiteral("1e+06 +")));
    QTest::mouseClick(output->findChild<QPushButton*>(QStringLiteral("ShowDiagram")),
                      Qt::LeftButton);
    QVERIFY(output->diagram());
    const CutPlan& plan = output->diagram()->plan();
    QVERIFY2(plan.ok(), plan.error.c_str());
    std::map<std::string, qint64> cut;
    for (const auto& l : plan.lengths) cut[l.text] = l.quantity;
    QCOMPARE(cut, (std::map<std::string, qint64>{{"1000000", 2}, {"1234.57*", 5}, {"600", 4}}));
    const auto alike = std::find_if(plan.lengths.begin(), plan.lengths.end(),
                                    [](const auto& l) { return !l.alike.empty(); });
    QVERIFY(alike != plan.lengths.end());
    QCOMPARE(alike->alike.size(), size_t(2));
    QCOMPARE(alike->alike[0].length, 1234.567F);
    QCOMPARE(alike->alike[0].quantity, 2);
    QCOMPARE(alike->alike[1].length, 1234.566F);
    QCOMPARE(alike->alike[1].quantity, 3);
    for (const auto& p : plan.patterns) {
      QCOMPARE(p.bar, 1500000.0);
      double sum = 0;
      for (const auto& piece : p.pieces) sum += piece.length + 3;
      QVERIFY(sum - 3 <= p.bar + 1e-3);
    }
  }

  // A plan from the rack cuts stock lengths that the bar table does not hold: the rack
  // tells them, so a length of seven digits (12345.67, printed "12345.7") is cut to its
  // own length in the cut list.
  void rackLengthsTellTheBars() {
    kestor::Rack rack;
    rack.insert(12345.67, 1);
    QVERIFY(run_->finput.rackStore().change(rack));
    AddParts(run_->finput, {"6000", "2"});
    if (QTest::currentTestFailed()) return;
    run_->finput.findChild<QCheckBox*>(QStringLiteral("FromStock"))->setChecked(true);
    RunCut(run_->finput, {}, "0");
    QCOMPARE(run_->platform.texts(), QStringList{});
    kestor::Output* output = run_->finput.output();
    QVERIFY(output->listEntries().join(QLatin1Char(' ')).contains(QStringLiteral("12345.7 =")));
    const CutPlan plan = kestor::PlanOfResultWindow(*output);
    QVERIFY2(plan.ok(), plan.error.c_str());
    QCOMPARE(plan.patterns.size(), size_t(1));
    QCOMPARE(plan.patterns[0].barText, std::string("12345.67"));
    QCOMPARE(kestor::MarkText(kestor::CutsOf(plan, plan.patterns[0]).offcut),
             std::string("345.67"));
  }

 private:
  std::unique_ptr<RealOptimiserRun> run_;
};

QTEST_MAIN(tst_DiagramLibrary)
#include "tst_diagram_library.moc"
