// KESTOR: plans how to cut bars of stock into the parts that are needed.
#include "Finput.h"
#include "qtplatform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral(KESTOR_APP_ID));
  kestor::QtPlatform platform;
  kestor::Finput finput(platform);
  QObject::connect(&finput, &kestor::Finput::ended, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  return app.exec();
}
