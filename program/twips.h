// Window layouts are given in twips (1440 to the inch). These helpers turn them into
// pixels for the screen a widget is on, using its logical DPI, so a layout keeps its
// proportions on a HiDPI screen.
#pragma once

#include <QRect>

class QWidget;

namespace kestor {

// Pixels for a length in twips at the logical DPI of the widget's screen.
int Twips(const QWidget* widget, int twips);

// A rectangle given as left, top, width and height in twips.
QRect TwipsRect(const QWidget* widget, int left, int top, int width, int height);

// Places a widget at a rectangle in twips (relative to its parent).
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);

}  // namespace kestor
