// The windows' captions and the result window's list lines fit the room their layout
// gives them, in the font the windows choose, at the screen's DPI (the test runs at 96
// dpi and again on a screen of 144 dpi, once scaled by Qt as usual and once unscaled).
// A caption fits with a margin of two pixels at each side; a label that wraps fits its
// height, each word its width.
#include "ChFile.h"
#include "Finput.h"
#include "Output.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "twips.h"
#include "windowtest.h"
#include "winfont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

using kestor::Finput;
using kestor::testing::FakePlatform;
using kestor::testing::ScratchDir;

class tst_LayoutFit : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void familyMatchesTheLayoutsWidths();
  void closestFamilyAndFallback();
  void captionsFitTheirControls();
  void searchTimeStandsOnOneLine();
  void fullPatternLineFitsTheResultList_data();
  void fullPatternLineFitsTheResultList();

 private:
  QList<QWidget*> windows() {
    return {finput_.get(), finput_->printt(), finput_->output(), finput_->chooser()};
  }
  std::unique_ptr<ScratchDir> dir_;
  std::unique_ptr<FakePlatform> platform_;
  std::unique_ptr<Finput> finput_;
};

void tst_LayoutFit::init() {
  dir_ = std::make_unique<ScratchDir>();
  QVERIFY(dir_->isValid());
  platform_ = std::make_unique<FakePlatform>();
  finput_ = std::make_unique<Finput>(*platform_);
  for (QWidget* w : windows()) w->show();
  // The longest texts of the labels that a long CUT shows (they are empty otherwise).
  finput_->findChild<QLabel*>(QStringLiteral("RunTime"))
      ->setText(QStringLiteral("SEARCH STOPPED AFTER 999 min 59 s"));
  finput_->findChild<QLabel*>(QStringLiteral("RunWaste"))
      ->setText(QStringLiteral("BEST  WASTE  123456789.123"));
}

void tst_LayoutFit::cleanup() {
  finput_.reset();
  platform_.reset();
  dir_.reset();
}

void tst_LayoutFit::familyMatchesTheLayoutsWidths() {
  const QString family = kestor::WindowFamily();
  qInfo() << "window family" << family << "mismatch" << kestor::WidthMismatch(family)
          << "dpi" << QApplication::primaryScreen()->logicalDotsPerInchY() << "scale"
          << QApplication::primaryScreen()->devicePixelRatio();
  QVERIFY(kestor::SansSerifFamilies().contains(family));
  QCOMPARE(QFontInfo(kestor::WindowFont()).family(), family);
  // The setup installs a family with the layout's widths.
  QVERIFY2(kestor::WidthMismatch(family) < 0.03, qPrintable(family));
}

// Among installed families the one with the layout's widths wins; without it, a wider
// family is taken at sizes scaled to those widths.
void tst_LayoutFit::closestFamilyAndFallback() {
  const QString sans = QStringLiteral("Liberation Sans");
  const QString wide = QStringLiteral("DejaVu Sans");
  const QString serif = QStringLiteral("Liberation Serif");
  const QStringList installed = QFontDatabase::families();
  if (!installed.contains(sans) || !installed.contains(wide) || !installed.contains(serif))
    QSKIP("the Liberation and DejaVu fonts are not installed");
  QCOMPARE(kestor::ClosestFamily({wide, serif, sans, QStringLiteral("No Such Family")}), sans);
  QCOMPARE(kestor::ClosestFamily({QStringLiteral("No Such Family")}), QString());
  QCOMPARE(kestor::SizeFactor(sans), 1.0);

  const double factor = kestor::SizeFactor(wide);
  QVERIFY(factor < 0.95);
  QFont scaled(wide);
  scaled.setPointSizeF(100 * factor);
  QFont layout(sans);
  layout.setPointSizeF(100);
  const QString caption = QStringLiteral("RESTORE LAST 1 x 6000 =  1234.5 + 123.45 ; residue");
  const qreal ratio = QFontMetricsF(scaled).horizontalAdvance(caption) /
                      QFontMetricsF(layout).horizontalAdvance(caption);
  QVERIFY2(ratio > 0.95 && ratio < 1.05, qPrintable(QString::number(ratio)));
}

void tst_LayoutFit::captionsFitTheirControls() {
  for (QWidget* window : windows()) {
    constexpr int margin = 2;
    for (QWidget* control : window->findChildren<QWidget*>()) {
      const QString where = window->objectName() + QLatin1Char('.') + control->objectName();
      const QFontMetricsF metrics(control->font());
      if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty()) continue;
        if (label->wordWrap()) {
          for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY2(metrics.horizontalAdvance(word) <= label->contentsRect().width(),
                     qPrintable(where + QLatin1Char(' ') + word));
          QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(where));
        } else {
          QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                   qPrintable(where + QStringLiteral(" %1 > %2")
                                         .arg(metrics.horizontalAdvance(label->text()))
                                         .arg(label->contentsRect().width())));
        }
      } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Room for the text: the whole width of a push button, or what the box or the
        // circle of a check box or option button leaves.
        qreal room = button->width();
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
          QStyleOptionButton option;
          option.initFrom(button);
          const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
          room -= button->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth
                                                     : QStyle::PM_ExclusiveIndicatorWidth,
                                               &option, button) +
                  button->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                     : QStyle::PM_RadioButtonLabelSpacing,
                                               &option, button);
        }
        const qreal text = metrics.horizontalAdvance(button->text());
        QVERIFY2(text + 2 * margin <= room,
                 qPrintable(where + QStringLiteral(" %1 + margins > %2").arg(text).arg(room)));
        QVERIFY2(metrics.height() + margin <= button->height(), qPrintable(where));
      }
    }
  }
}

// The time a long search has taken, or took when it was stopped, is read as one piece:
// its longest text stands on one line, clear of the best waste beside it and of the
// window's given controls.
void tst_LayoutFit::searchTimeStandsOnOneLine() {
  auto* time = finput_->findChild<QLabel*>(QStringLiteral("RunTime"));
  auto* waste = finput_->findChild<QLabel*>(QStringLiteral("RunWaste"));
  QVERIFY(time && waste);
  // And the mark of a plan that is not the best found, which stands in the same place.
  for (const QString& shown : {time->text(), QStringLiteral("NOT THE BEST PLAN FOUND")}) {
    const qreal text = QFontMetricsF(time->font()).horizontalAdvance(shown);
    QVERIFY2(text <= time->contentsRect().width(),
             qPrintable(QStringLiteral("%1: %2 > %3")
                            .arg(shown)
                            .arg(text)
                            .arg(time->contentsRect().width())));
  }
  QVERIFY(!time->geometry().intersects(waste->geometry()));
  for (const char* name : {"Read", "Fadd", "Write", "Readme", "End", "Cut"}) {
    const QWidget* given = finput_->findChild<QWidget*>(QString::fromLatin1(name));
    QVERIFY2(!time->geometry().intersects(given->geometry()), name);
    QVERIFY2(!waste->geometry().intersects(given->geometry()), name);
  }
}

// Lines of 65 characters, the width at which the result file wraps a pattern, and the
// first line of a wrapped pattern, which ends with the piece that passed that width.
void tst_LayoutFit::fullPatternLineFitsTheResultList_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("pieces of 25") << QStringLiteral(
      "1 x 600 =  25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 + 25 +");
  QTest::newRow("decimals") << QStringLiteral(
      "12 x 6000 =  1234.5 + 1234.5 + 1234.5 + 123.45 + 123.45 + 123.45 +");
  QTest::newRow("residue") << QStringLiteral(
      "3 x 6000 =  1999.95 + 1999.95 + 1999.95 ; residue 0.149902");
  QTest::newRow("first line of a wrapped pattern") << QStringLiteral(
      "1 x 6000 =  1234.5 + 1234.5 + 1234.5 + 123.45 + 123.45 + 123.45 + 123.45 +");
  QTest::newRow("continuation") << QStringLiteral(
      "            + 123.45 + 123.45 + 123.45 + 123.45 + 123.45 + 123.45 +");
}

void tst_LayoutFit::fullPatternLineFitsTheResultList() {
  QFETCH(QString, line);
  auto* list = finput_->output()->findChild<QListWidget*>(QStringLiteral("List"));
  QVERIFY(list);
  list->clear();
  list->addItem(line);
  QApplication::processEvents();
  const qreal text = QFontMetricsF(list->font()).horizontalAdvance(line);
  const int room = list->viewport()->width() - 4;
  QVERIFY2(text <= room, qPrintable(QStringLiteral("%1 > %2").arg(text).arg(room)));
}

QTEST_MAIN(tst_LayoutFit)
#include "tst_layoutfit.moc"
