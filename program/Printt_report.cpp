// Putting out the calculation report: not written yet.
#include "Printt.h"

namespace kestor {

void Printt::onPrintGo() {}

void Printt::WriteReportFile(const QString&) {}

}  // namespace kestor
