// Fonts of the windows. Their layouts were drawn for a sans-serif desktop font at fixed
// point sizes, and every caption, list line and field was sized for that font's
// character widths. The windows therefore take, among the sans-serif families that
// fontconfig offers, the one whose character widths come closest to those widths,
// rather than whatever the desktop's default is (a wider default cuts captions and list
// lines off).
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kestor {

// The family the windows use, chosen once: the best match by character widths among the
// sans-serif families that fontconfig lists and that are installed.
QString WindowFamily();

// How far a family's character widths lie from those of the layout's font: the mean
// relative difference over the characters of captions and result lines (0 is a match).
double WidthMismatch(const QString& family);

// The installed family among candidates whose character widths come closest to the
// layout's (fixed-pitch ones left out); empty when none of them is installed.
QString ClosestFamily(const QStringList& candidates);

// The factor for the layout's point sizes in a family: 1 when its widths lie within 3%
// of the layout's, otherwise the ratio that brings its widths to the layout's.
double SizeFactor(const QString& family);

// The installed families that fontconfig gives for the names of its sans-serif alias,
// in its order of preference.
QStringList SansSerifFamilies();

// The window family at a point size, bold or regular, upright or italic. Where no family
// matches the layout's widths closely, the size is scaled so that text still takes the
// room the layout gives it.
QFont SansFont(double pointSize, bool bold = false, bool italic = false);

// The base font of every window: the window family at 8.25 points, regular. The
// captions of the fixed layouts are sized for it.
QFont WindowFont();

}  // namespace kestor
