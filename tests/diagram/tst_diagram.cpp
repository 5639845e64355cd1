#include <QtTest>
class tst_Diagram : public QObject { Q_OBJECT };
QTEST_MAIN(tst_Diagram)
#include "tst_diagram.moc"
