// The print dialog and the print preview of the real program's platform, on the offscreen
// platform: the preview's pages as its print engine counts them, and the dialog's answer.
#include "qtplatform.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QTimer>

using kestor::QtPlatform;

class tst_PrintDialogs : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

  void previewCountsThePages() {
    QtPlatform platform;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    int painted = 0, pages = -1;
    QString shownTitle;
    // The preview is modal: it is looked at and closed from the event loop it runs.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* view = dialog->findChild<QPrintPreviewWidget*>();
      if (view) pages = view->pageCount();
      dialog->reject();
    });
    platform.previewPrint(nullptr, printer, [&](QPrinter& target) {
      ++painted;
      QPainter painter(&target);
      for (int page = 1; page <= 3; ++page) {
        if (page > 1) target.newPage();
        painter.drawText(100, 100, QStringLiteral("page %1").arg(page));
      }
    });
    QVERIFY(painted >= 1);
    QCOMPARE(pages, 3);
  }

  void printDialogAnswers_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
  }
  void printDialogAnswers() {
    QFETCH(bool, accept);
    QtPlatform platform;
    QPrinter printer(QPrinter::HighResolution);
    bool seen = false, rangeOffered = true;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen = true;
      rangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
      if (accept) dialog->accept();
      else dialog->reject();
    });
    QCOMPARE(platform.choosePrinter(nullptr, printer), accept);
    QVERIFY(seen);
    // The report is printed whole.
    QVERIFY(!rangeOffered);
  }
};

QTEST_MAIN(tst_PrintDialogs)
#include "tst_printdialogs.moc"
