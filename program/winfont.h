// Fonts of the windows. Their layouts were drawn for a sans-serif desktop font at fixed
// point sizes; these helpers give the desktop's own sans-serif at those sizes.
#pragma once

#include <QFont>

namespace kestor {

// The desktop's default sans-serif font at a point size, bold or regular, upright or
// italic.
QFont SansFont(double pointSize, bool bold = false, bool italic = false);

// The base font of every window: the desktop's sans-serif at 8.25 points, regular. The
// captions of the fixed layouts are sized for it.
QFont WindowFont();

}  // namespace kestor
