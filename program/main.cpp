// KESTOR: plans how to cut bars of stock into the parts that are needed.
#include "Finput.h"
#include "messages.h"
#include "qtplatform.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDir>

namespace {

// The token with which the desktop lets a program it started take the focus.
QByteArray ActivationToken() {
  const QByteArray wayland = qgetenv("XDG_ACTIVATION_TOKEN");
  return wayland.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : wayland;
}

// Brings the window the user works in to the front: a message box that waits for an
// answer, or else the main window.
void BringToFront(QWidget& main, const QByteArray& token) {
  if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    qputenv("XDG_ACTIVATION_TOKEN", token);  // taken by the next activation
  QWidget* window = QApplication::activeModalWidget();
  if (!window) window = &main;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral(KESTOR_APP_ID));
  kestor::QtPlatform platform;

  // One program for each working directory: a second start raises the first.
  kestor::SingleInstance instance(QDir::currentPath());
  if (instance.claim() == kestor::SingleInstance::Claim::Another) {
    if (instance.raiseRunning(ActivationToken())) return 0;
    platform.message(nullptr, QString::fromLatin1(kestor::kAlreadyRunning),
                     kestor::Platform::Buttons::Ok);
    return 1;
  }

  kestor::Finput finput(platform);
  QObject::connect(&instance, &kestor::SingleInstance::raiseRequested, &finput,
                   [&finput](const QByteArray& token) { BringToFront(finput, token); });
  QObject::connect(&finput, &kestor::Finput::ended, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  return app.exec();
}
