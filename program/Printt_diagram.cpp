// The report window's controls for the cutting diagram, in the free space beside the
// frame of the output choice: the option "PDF", the check box "Cutting diagram" and,
// below it, the check box "Cut list".
#include "Printt.h"

#include "areabuttons.h"
#include "twips.h"
#include "winfont.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace kestor {

void Printt::buildDiagramControls() {
  // "PDF" on the line of "Printer", right of the frame; the three options exclude each
  // other although "PDF" stands outside the frame.
  printToPdf_ = new AreaRadioButton(QStringLiteral("PDF"), this);
  printToPdf_->setObjectName(QStringLiteral("PrintTo2"));
  printToPdf_->setFont(SansFont(9.75, true));
  PlaceTwips(printToPdf_, 1815, 2880, 1095, 255);
  printToGroup_ = new QButtonGroup(this);
  printToGroup_->addButton(printTo_[0], 0);
  printToGroup_->addButton(printTo_[1], 1);
  printToGroup_->addButton(printToPdf_, 2);

  // Like "Cut-to-Length" it draws the plan of the last completed run, so it is enabled
  // and disabled with it and starts unchecked.
  cd_ = new AreaCheckBox(QStringLiteral("Cutting diagram"), this);
  cd_->setObjectName(QStringLiteral("CD"));
  cd_->setFont(SansFont(9.75, true, true));
  cd_->setChecked(false);
  cd_->setEnabled(false);
  PlaceTwips(cd_, 1815, 3240, 2535, 255);
  // So is the cut list: each pattern's pieces in cutting order with their marks.
  cutList_ = new AreaCheckBox(QStringLiteral("Cut list"), this);
  cutList_->setObjectName(QStringLiteral("CutList"));
  cutList_->setFont(SansFont(9.75, true, true));
  cutList_->setChecked(false);
  cutList_->setEnabled(false);
  PlaceTwips(cutList_, 1815, 3600, 1815, 255);
  cutList_->setAccessibleName(cutList_->text());

  // "PDF" belongs to the group of output options and adds no tab stop of its own: Tab
  // reaches it only once it holds the group's stop (the option last given the focus, by
  // the arrow keys or a click), and then at the group's place before the report command.
  // The diagram and cut list boxes come after the window's own cycle.
  printToPdf_->setFocusPolicy(Qt::ClickFocus);
  setTabOrder(printTo_[1], printToPdf_);
  setTabOrder(printToPdf_, printGo_);
  setTabOrder(cl_, cd_);
  setTabOrder(cd_, cutList_);
}

}  // namespace kestor
