// Puts print lines on a printer: one text line per print line, print zones at 14 average
// character widths of the printer font, page breaks when a page is full, and the document
// ended at the last line so the printer receives it.
#pragma once

#include "printline.h"

#include <QFont>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;

namespace kestor {

// The font the report is printed in before any shrinking for over-wide lines.
QFont ReportPrinterFont();

// The lines that begin a new page (never the first line) when a page holds linesPerPage
// lines (taken as 1 when less): a page is filled line by line, except that a chain of
// lines kept with the next (PrintLine::keepWithNext) with the line that ends it begins a
// new page when it does not fit on what is left of the page and does fit on a page of
// its own. A longer chain runs on from where it stands.
std::vector<size_t> PageBreaks(const std::vector<PrintLine>& lines, int linesPerPage);

// Prints lines as one document, broken into pages by PageBreaks. False when the printer could not start the document, a
// new page, or finishing and sending it; what reached the printer before stays there.
// With more, a new page follows the lines and more paints on it (and on further pages of
// its own) before the document is ended; it returns false when it failed.
bool PrintLines(QPrinter& printer, const std::vector<PrintLine>& lines,
                const std::function<bool(QPainter&)>& more = {});

}  // namespace kestor
