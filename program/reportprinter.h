// Puts print lines on a printer: one text line per print line, print zones at 14 average
// character widths of the printer font, page breaks when a page is full, and the document
// ended at the last line so the printer receives it.
#pragma once

#include "printline.h"

#include <QFont>

#include <vector>

class QPrinter;

namespace kestor {

// The font the report is printed in before any shrinking for over-wide lines.
QFont ReportPrinterFont();

// Prints lines as one document. False when the printer could not start the document, a
// new page, or finishing and sending it; what reached the printer before stays there.
bool PrintLines(QPrinter& printer, const std::vector<PrintLine>& lines);

}  // namespace kestor
