// The report window's controls for the cutting diagram, in the free space beside the
// frame of the output choice: the option "PDF", the check box "Cutting diagram" and,
// below it, the check box "Cut list".
#include "Printt.h"

#include <QCheckBox>
#include <QRadioButton>

namespace kestor {

void Printt::buildDiagramControls() {
  // "PDF" on the line of "Printer", right of the frame.
  printToPdf_ = addOutputOption("PrintTo2", QStringLiteral("PDF"), 1815, 1095);

  // Like "Cut-to-Length" the diagram draws the plan of the last completed run, and so
  // does the cut list: each pattern's pieces in cutting order with their marks.
  cd_ = addPlanBox("CD", QStringLiteral("Cutting diagram"), 1815, 3240, 2535, 255);
  cutList_ = addPlanBox("CutList", QStringLiteral("Cut list"), 1815, 3600, 1815, 255);

  // The diagram and cut list boxes come after the window's own cycle.
  setTabOrder(cl_, cd_);
  setTabOrder(cd_, cutList_);
}

}  // namespace kestor
