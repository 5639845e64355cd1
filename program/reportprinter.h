// Puts print lines on a printer: one text line per print line, print zones at 14 average
// character widths of the printer font, page breaks when a page is full, and the document
// ended at the last line so the printer receives it.
#pragma once

#include "printline.h"

#include <QFont>

#include <functional>
#include <vector>

class QPainter;
class QPrinter;

namespace kestor {

// The font the report is printed in before any shrinking for over-wide lines.
QFont ReportPrinterFont();

// Prints lines as one document. False when the printer could not start the document, a
// new page, or finishing and sending it; what reached the printer before stays there.
// With more, a new page follows the lines and more paints on it (and on further pages of
// its own) before the document is ended; it returns false when it failed.
bool PrintLines(QPrinter& printer, const std::vector<PrintLine>& lines,
                const std::function<bool(QPainter&)>& more = {});

}  // namespace kestor
