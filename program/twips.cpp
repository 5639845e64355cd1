/*
 * Turns lengths of 1440 units to the inch into pixels, as length times DPI over 1440 rounded to
 * the nearest integer, with one DPI lookup behind every conversion and 96 when there is no screen.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kestor {
namespace {

double LogicalDpi(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

int Twips(const QWidget* widget, int twips) {
  return static_cast<int>(std::lround(twips * LogicalDpi(widget) / 1440.0));
}

QRect TwipsRect(const QWidget* widget, int left, int top, int width, int height) {
  return QRect(Twips(widget, left), Twips(widget, top), Twips(widget, width),
               Twips(widget, height));
}

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
  // A widget without a parent is measured by its own screen.
  const QWidget* ref = widget->parentWidget() ? widget->parentWidget() : widget;
  widget->setGeometry(TwipsRect(ref, left, top, width, height));
}

}  // namespace kestor
