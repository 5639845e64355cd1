// CUT with FROM STOCK through the real helper program and kestor_ls, the plan from the
// rack in the result window, TAKE FROM STOCK and UNDO TAKE, in a scratch directory.
#include "Diagram.h"
#include "Finput.h"
#include "Output.h"
#include "Stock.h"
#include "fakeplatform.h"
#include "messages.h"
#include "rack.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using kestor::Finput;
using kestor::Platform;
using kestor::testing::AddParts;
using kestor::testing::RealOptimiserRun;
using kestor::testing::RunCut;

class tst_RackRun : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void usesTheRackFirstAndBuysTheRest();
  void rackTooSmallListsThePiecesNotCut();
  void takeFromStockAndUndo();
  void undoTakeKeepsLaterEdits();
  void stalePlanIsRefused();
  void defaultRunHidesThePanel();

 private:
  Finput& finput() { return run_->finput; }
  kestor::testing::FakePlatform& platform() { return run_->platform; }
  kestor::Output* out() { return finput().output(); }
  void setRack(std::initializer_list<std::pair<double, int>> pieces, const char* minOffcut) {
    kestor::Rack rack;
    for (const auto& [l, c] : pieces) rack.insert(l, static_cast<int16_t>(c));
    QVERIFY(rack.setMinOffcut(minOffcut));
    QVERIFY(finput().rackStore().change(rack));
  }
  void cutFromStock(const QStringList& bars, const QString& cut) {
    finput().findChild<QCheckBox*>(QStringLiteral("FromStock"))->setChecked(true);
    RunCut(finput(), bars, cut);
  }
  QStringList panel() { return out()->rackPlanLines(); }
  void take(Platform::Answer answer) {
    platform().answer(answer);
    QTest::mouseClick(out()->findChild<QPushButton*>(QStringLiteral("TakeFromStock")),
                      Qt::LeftButton);
  }
  QStringList rackLines() {
    QStringList out;
    for (const auto& p : finput().rackStore().rack().pieces())
      out << QStringLiteral("%1:%2").arg(double(p.length)).arg(p.count);
    return out;
  }

  std::unique_ptr<RealOptimiserRun> run_;
};

void tst_RackRun::init() {
  run_ = std::make_unique<RealOptimiserRun>(QStringLiteral(KESTOR_CALC_PATH));
  QVERIFY(run_->dir.isValid());
}

void tst_RackRun::cleanup() {
  run_.reset();
  QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left behind");
}

void tst_RackRun::usesTheRackFirstAndBuysTheRest() {
  setRack({{6000, 2}}, "500");
  AddParts(finput(), {"1000", "20"});
  cutFromStock({"12000"}, "0");
  QVERIFY2(platform().shown().empty(), qPrintable(platform().texts().join('|')));
  QCOMPARE(platform().requests.back().optimiser, std::string("kestor_ls"));
  QVERIFY(out()->rackPlanShown());
  QCOMPARE(panel(), (QStringList{"TAKEN FROM STOCK:", "  2 x 6000  (of 2 on hand)", "TO BUY:",
                                 "  1 x 12000", "LENGTH BOUGHT: 12000", "OFFCUTS TO KEEP:", "  1 x 4000", "WASTE: 0",
                                 "EVERY PART IS CUT"}));
  // The lengths to buy in the given fields: bars of 12000, the length bought, the waste.
  QCOMPARE(out()->totalBarsText(0), QStringLiteral(" 1"));
  QCOMPARE(out()->label1Text(0), QStringLiteral("of 12000.00"));
  QCOMPARE(out()->totalLengthText(), QStringLiteral(" 12000"));
  QCOMPARE(out()->wastageText(), QStringLiteral(" 0"));
  QCOMPARE(out()->listEntries().size(), 2);
  QVERIFY(out()->listEntries().at(0).startsWith(QStringLiteral("2 x 6000 =")));
  QVERIFY(out()->listEntries().at(1).startsWith(QStringLiteral("1 x 12000 =")));
  // The diagram tells rack pieces from bought bars and marks the offcut to keep.
  const kestor::CutPlan plan = kestor::PlanOfResultWindow(*out());
  QCOMPARE(plan.patterns.size(), size_t(2));
  QVERIFY(plan.patterns[0].source == kestor::CutPattern::Source::Rack);
  QVERIFY(!plan.patterns[0].offcut);  // residue 0
  QVERIFY(plan.patterns[1].source == kestor::CutPattern::Source::Bought);
  QVERIFY(plan.patterns[1].offcut);  // 4000 left, MIN OFFCUT 500
}

void tst_RackRun::rackTooSmallListsThePiecesNotCut() {
  setRack({{2500, 3}}, "");
  AddParts(finput(), {"2400", "4", "900", "2"});
  cutFromStock({}, "3");
  QVERIFY2(platform().shown().empty(), qPrintable(platform().texts().join('|')));
  const QStringList lines = panel();
  QVERIFY(lines.contains(QStringLiteral("NOT CUT (THE STOCK IS TOO SMALL):")));
  QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("NOT CUT (THE STOCK IS TOO SMALL):")) + 1),
           (QStringList{"  1 x 2400", "  2 x 900"}));
  QVERIFY(!lines.contains(QStringLiteral("EVERY PART IS CUT")));
  QCOMPARE(out()->totalLengthText(), QStringLiteral(" 0"));

  // No rack and nothing to buy: nothing to plan from.
  setRack({}, "");
  platform().clearShown();
  cutFromStock({}, "3");
  QCOMPARE(platform().texts(), QStringList{kestor::kNoBarLengths});
}

void tst_RackRun::takeFromStockAndUndo() {
  setRack({{6000, 2}, {1500, 1}}, "500");
  AddParts(finput(), {"1000", "20"});
  cutFromStock({"12000"}, "0");
  QVERIFY(out()->rackPlanShown());
  const kestor::Rack before = finput().rackStore().rack();

  take(Platform::Answer::No);  // asked first; No changes nothing
  QCOMPARE(platform().texts(), QStringList{kestor::kConfirmTake});
  QCOMPARE(finput().rackStore().rack(), before);

  take(Platform::Answer::Yes);
  QCOMPARE(rackLines(), (QStringList{"4000:1", "1500:1"}));
  // Applied once only: the button is greyed out, and the command refuses.
  QVERIFY(!out()->findChild<QPushButton*>(QStringLiteral("TakeFromStock"))->isEnabled());
  platform().clearShown();
  finput().takeFromStock();
  QCOMPARE(platform().texts().value(0), QString::fromLatin1(kestor::kPlanTakenAlready));
  QCOMPARE(rackLines(), (QStringList{"4000:1", "1500:1"}));
  // The rack file holds the rack after the take, the backup the one before.
  const kestor::RackLoad load = kestor::LoadRackFile(run_->dir.path().toStdString());
  QCOMPARE(load.rack, finput().rackStore().rack());

  // UNDO TAKE in the STOCK window puts the rack back.
  kestor::Stock* stock = finput().stockWindow();
  stock->show();
  auto* undo = stock->findChild<QPushButton*>(QStringLiteral("UndoTake"));
  QVERIFY(undo->isEnabled());
  QTest::mouseClick(undo, Qt::LeftButton);
  QCOMPARE(finput().rackStore().rack(), before);
  QVERIFY(!undo->isEnabled());
  auto* list = stock->findChild<QListWidget*>(QStringLiteral("List"));
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->item(0)->text(), QStringLiteral(" 6000  2"));
}

// The take of ten parts of 1000 from ten bars of 6000, then edits in the STOCK window,
// then UNDO TAKE: the take alone is undone.
void tst_RackRun::undoTakeKeepsLaterEdits() {
  setRack({{6000, 10}}, "500");
  AddParts(finput(), {"1000", "10"});
  cutFromStock({}, "0");
  QVERIFY(out()->rackPlanShown());
  take(Platform::Answer::Yes);
  QCOMPARE(finput().rackStore().rack().pieces().at(0).count, int16_t(8));
  const kestor::Rack taken = finput().rackStore().rack();

  kestor::Stock* stock = finput().stockWindow();
  stock->show();
  auto* list = stock->findChild<QListWidget*>(QStringLiteral("List"));
  auto click = [stock](const char* name) {
    QTest::mouseClick(stock->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
  };
  auto enter = [stock, &click](const char* length, const char* count) {
    stock->findChild<QLineEdit*>(QStringLiteral("Length"))->setText(QLatin1String(length));
    stock->findChild<QLineEdit*>(QStringLiteral("Qty"))->setText(QLatin1String(count));
    click("Add");
  };
  enter("777", "1");
  platform().clearShown();
  click("UndoTake");
  QVERIFY2(platform().shown().empty(), qPrintable(platform().texts().join('|')));
  QCOMPARE(rackLines(), (QStringList{"6000:10", "777:1"}));
  QVERIFY(!stock->findChild<QPushButton*>(QStringLiteral("UndoTake"))->isEnabled());

  // The offcuts of a take deleted since: asked first, with what is gone; No leaves the
  // rack, Yes puts the pieces back.
  cutFromStock({}, "0");
  take(Platform::Answer::Yes);
  QCOMPARE(rackLines().size(), 3);  // 6000, the offcuts and 777
  list->setCurrentRow(1);
  click("Delete");
  QCOMPARE(rackLines().mid(0, 2), (QStringList{"6000:8", "777:1"}));
  platform().clearShown();
  platform().answer(Platform::Answer::No);
  click("UndoTake");
  QCOMPARE(platform().texts().size(), 1);
  QVERIFY(platform().texts().at(0).startsWith(QLatin1String(kestor::kUndoOffcutsGone)));
  QCOMPARE(rackLines(), (QStringList{"6000:8", "777:1"}));
  platform().answer(Platform::Answer::Yes);
  click("UndoTake");
  QCOMPARE(rackLines(), (QStringList{"6000:10", "777:1"}));
}

void tst_RackRun::stalePlanIsRefused() {
  setRack({{6000, 2}}, "500");
  AddParts(finput(), {"1000", "8"});
  cutFromStock({}, "0");
  QVERIFY(out()->rackPlanShown());
  // The rack changes after the run: the plan no longer fits it.
  kestor::Rack changed = finput().rackStore().rack();
  changed.insert(3000, 1);
  QVERIFY(finput().rackStore().change(changed));
  platform().clearShown();
  take(Platform::Answer::Yes);
  QCOMPARE(platform().texts().value(0), QString::fromLatin1(kestor::kStalePlan));
  QCOMPARE(finput().rackStore().rack(), changed);
}

void tst_RackRun::defaultRunHidesThePanel() {
  setRack({{6000, 2}}, "500");
  AddParts(finput(), {"1000", "8"});
  cutFromStock({}, "0");
  QVERIFY(out()->rackPlanShown());
  finput().findChild<QCheckBox*>(QStringLiteral("FromStock"))->setChecked(false);
  RunCut(finput(), {"6000"}, "0");
  QCOMPARE(platform().requests.back().optimiser, std::string("kestor_2"));
  QVERIFY(platform().requests.back().entry == kestor::CalcEntry::Calc);
  QVERIFY(!out()->rackPlanShown());
  QCOMPARE(out()->totalBarsText(0), QStringLiteral(" 2"));
  QVERIFY(kestor::PlanOfResultWindow(*out()).patterns.at(0).source ==
          kestor::CutPattern::Source::Plan);
}

QTEST_MAIN(tst_RackRun)
#include "tst_rack_run.moc"
