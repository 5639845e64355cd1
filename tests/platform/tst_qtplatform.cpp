// The desktop services of the real program. Message boxes: each button set shows its
// buttons titled "KESTOR" with the text, and every way of answering gives the button's
// answer; closing the box by Escape counts as Cancel or No. The viewer: the launcher's
// report arrives later, without blocking, and a launcher that finds no viewer or is
// missing counts as a failure.
#include "qtplatform.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using kestor::Platform;
using kestor::QtPlatform;
using Buttons = Platform::Buttons;
using Answer = Platform::Answer;

Q_DECLARE_METATYPE(Platform::Buttons)
Q_DECLARE_METATYPE(Platform::Answer)

class tst_QtPlatform : public QObject {
  Q_OBJECT

 private slots:
  void messageButtons_data();
  void messageButtons();
  void viewerReportsLater_data();
  void viewerReportsLater();
};

void tst_QtPlatform::messageButtons_data() {
  QTest::addColumn<Buttons>("buttons");
  QTest::addColumn<int>("shown");     // QMessageBox::StandardButtons
  QTest::addColumn<int>("dflt");      // the default button
  QTest::addColumn<QString>("press");  // a button's caption, or "Escape" / "Return"
  QTest::addColumn<Answer>("answer");
  const int ok = QMessageBox::Ok, cancel = QMessageBox::Cancel, yes = QMessageBox::Yes,
            no = QMessageBox::No;
  QTest::newRow("OK: OK") << Buttons::Ok << ok << ok << "OK" << Answer::Ok;
  QTest::newRow("OK: Escape") << Buttons::Ok << ok << ok << "Escape" << Answer::Ok;
  QTest::newRow("OK, Cancel: OK") << Buttons::OkCancel << (ok | cancel) << ok << "OK"
                                  << Answer::Ok;
  QTest::newRow("OK, Cancel: Cancel") << Buttons::OkCancel << (ok | cancel) << ok << "Cancel"
                                      << Answer::Cancel;
  QTest::newRow("OK, Cancel: Return") << Buttons::OkCancel << (ok | cancel) << ok << "Return"
                                      << Answer::Ok;
  QTest::newRow("OK, Cancel: Escape") << Buttons::OkCancel << (ok | cancel) << ok << "Escape"
                                      << Answer::Cancel;
  QTest::newRow("Yes, No: Yes") << Buttons::YesNo << (yes | no) << yes << "Yes" << Answer::Yes;
  QTest::newRow("Yes, No: No") << Buttons::YesNo << (yes | no) << yes << "No" << Answer::No;
  QTest::newRow("Yes, No: Escape") << Buttons::YesNo << (yes | no) << yes << "Escape"
                                   << Answer::No;
}

void tst_QtPlatform::messageButtons() {
  QFETCH(Buttons, buttons);
  QFETCH(int, shown);
  QFETCH(int, dflt);
  QFETCH(QString, press);
  QFETCH(Answer, answer);

  QtPlatform platform;
  QWidget parent;
  parent.show();
  QString title, text;
  int standard = 0, defaultButton = 0;
  bool answered = false;
  // The box is modal: it is looked at and answered from the event loop that it runs.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    title = box->windowTitle();
    text = box->text();
    standard = int(box->standardButtons());
    defaultButton = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
    if (press == "Escape") {
      QTest::keyClick(box, Qt::Key_Escape);
    } else if (press == "Return") {
      QTest::keyClick(box, Qt::Key_Return);
    } else {
      for (QAbstractButton* b : box->buttons())
        if (b->text().remove(QLatin1Char('&')) == press) b->click();
    }
    answered = true;
  });
  const Answer got = platform.message(&parent, QStringLiteral("ARE YOU SURE?"), buttons);
  QVERIFY(answered);
  QCOMPARE(title, QStringLiteral("KESTOR"));
  QCOMPARE(text, QStringLiteral("ARE YOU SURE?"));
  QCOMPARE(standard, shown);
  QCOMPARE(defaultButton, dflt);
  QCOMPARE(got, answer);
}

void tst_QtPlatform::viewerReportsLater_data() {
  QTest::addColumn<QString>("launcher");  // the script standing in for xdg-open; none if empty
  QTest::addColumn<bool>("shown");
  QTest::newRow("viewer started") << "exit 0" << true;
  QTest::newRow("viewer started after a while") << "/bin/sleep 0.3; exit 0" << true;
  QTest::newRow("no viewer for the file") << "exit 3" << false;
  QTest::newRow("viewer failed after a while") << "/bin/sleep 0.3; exit 4" << false;
  QTest::newRow("no launcher") << "" << false;
}

void tst_QtPlatform::viewerReportsLater() {
  QFETCH(QString, launcher);
  QFETCH(bool, shown);
  QTemporaryDir bin;
  QVERIFY(bin.isValid());
  if (!launcher.isEmpty()) {
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + launcher.toUtf8() + "\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()));

  QtPlatform platform;
  int reports = 0;
  bool reported = false;
  platform.openViewer(QStringLiteral("readme.txt"), [&](bool ok) {
    ++reports;
    reported = ok;
  });
  qputenv("PATH", path);
  if (!launcher.isEmpty()) QCOMPARE(reports, 0);  // the call did not wait
  QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 10000);
  QCOMPARE(reported, shown);
  QTest::qWait(50);
  QCOMPARE(reports, 1);
}

QTEST_MAIN(tst_QtPlatform)
#include "tst_qtplatform.moc"
