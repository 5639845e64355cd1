/*
 * Builds the report window in code: text fields, output options and check boxes are placed in
 * twips and kept as members, from which the report is later put together. The constructor runs
 * three builders in a fixed order, since the later ones hang their controls onto the option group
 * and tab chain that buildControls starts. Two helpers shared with those builders add further
 * output options and plan boxes. Two setters switch controls on and off while the window stays in
 * use.
 */
#include "Printt.h"

#include "Finput.h"
#include "areabuttons.h"
#include "platform.h"
#include "twips.h"
#include "winfont.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <iterator>

namespace kestor {
namespace {

// The window's place and size are given for the whole window, frame included; the
// client area is what remains inside a frame of 60 twips at the sides and the bottom and
// a caption bar of 345 twips.
constexpr int kLeft = 1440, kTop = 945, kWidth = 7065, kHeight = 5145;
constexpr int kFrameSide = 60, kCaption = 345;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  return label;
}

QLineEdit* MakeText(QWidget* parent, const char* name, const QFont& font) {
  auto* text = new QLineEdit(parent);
  text->setObjectName(QString::fromLatin1(name));
  text->setFont(font);
  return text;
}

}  // namespace

// The main window is held by reference, so it must outlive this one, and its platform must be
// usable already because today's date is read here.
Printt::Printt(Finput& main, QWidget* parent) : QWidget(parent), main_(main) {
  setObjectName(QStringLiteral("Printt"));
  setWindowTitle(QStringLiteral("PRINT"));
  setFont(WindowFont());
  buildControls();
  // The order matters: addOutputOption needs printToGroup_ and printGo_ from buildControls, and
  // buildOfficeControls continues the tab chain from cutList_, made here.
  buildDiagramControls();
  buildOfficeControls();
  move(Twips(this, kLeft), Twips(this, kTop));
  // resize takes the client area, so the frame is subtracted: 7065 - 120 = 6945 twips wide and
  // 5145 - 345 - 60 = 4740 high.
  resize(Twips(this, kWidth - 2 * kFrameSide), Twips(this, kHeight - kCaption - kFrameSide));
  // Loading the window fills in the date once; the user may overwrite it.
  dateText_->setText(MediumDate(main_.platform().today()));
}

// Defined here because printer_ needs the complete QPrinter type to be destroyed, and the header
// only declares it.
Printt::~Printt() = default;

QString Printt::MediumDate(const QDate& date) {
  return QLocale().toString(date, QStringLiteral("d MMM yyyy"));
}

// The state of cl_ is also read as a sign that the plan still fits the part list: WriteReportCsv
// leaves the plan out while it is disabled.
void Printt::setCutToLengthEnabled(bool enabled) {
  cl_->setEnabled(enabled);
  cd_->setEnabled(enabled);
  cutList_->setEnabled(enabled);
}

void Printt::setReportEnabled(bool enabled) {
  printGo_->setEnabled(enabled);
  preview_->setEnabled(enabled);  // the preview shows what the report command would print
}

void Printt::buildControls() {
  const QFont labelFont = SansFont(9.75, true, true);
  const QFont textFont = SansFont(9.75, true);

  label1_ = MakeLabel(this, "Label1", QStringLiteral("Date :"), labelFont);
  PlaceTwips(label1_, 240, 240, 735, 255);
  dateText_ = MakeText(this, "DateText", textFont);
  // Stands only until the constructor puts in the date.
  dateText_->setText(QStringLiteral("DateText"));
  PlaceTwips(dateText_, 1080, 240, 1815, 375);
  label2_ = MakeLabel(this, "Label2", QStringLiteral("Caption :"), labelFont);
  PlaceTwips(label2_, 240, 720, 1095, 255);
  capText1_ = MakeText(this, "CapText1", textFont);
  PlaceTwips(capText1_, 1440, 720, 5415, 360);
  capText2_ = MakeText(this, "CapText2", textFont);
  PlaceTwips(capText2_, 1440, 1080, 5415, 360);
  label3_ = MakeLabel(this, "Label3", QStringLiteral("Bottom :"), labelFont);
  PlaceTwips(label3_, 240, 1680, 1095, 255);
  botText1_ = MakeText(this, "BotText1", textFont);
  PlaceTwips(botText1_, 1440, 1680, 5415, 360);
  botText2_ = MakeText(this, "BotText2", textFont);
  PlaceTwips(botText2_, 1440, 2040, 5415, 360);

  frame1_ = new QGroupBox(this);
  frame1_->setObjectName(QStringLiteral("Frame1"));
  PlaceTwips(frame1_, 360, 2640, 1335, 1095);
  const char* const optionNames[2] = {"PrintTo0", "PrintTo1"};
  const QString optionCaptions[2] = {QStringLiteral("Printer"), QStringLiteral("File")};
  for (int i = 0; i < 2; ++i) {
    printTo_[i] = new AreaRadioButton(optionCaptions[i], frame1_);
    printTo_[i]->setObjectName(QString::fromLatin1(optionNames[i]));
    printTo_[i]->setFont(textFont);
    // Positions count from the frame's corner, giving tops of 240 and 600.
    PlaceTwips(printTo_[i], 120, 240 + 360 * i, 1095, 255);
  }
  printTo_[0]->setChecked(true);
  // The options added beside the frame exclude these two as well.
  printToGroup_ = new QButtonGroup(this);
  // Ids run from 0 without gaps; addOutputOption relies on this.
  for (int i = 0; i < 2; ++i) printToGroup_->addButton(printTo_[i], i);

  printGo_ = new QPushButton(QStringLiteral("PRINT  CALCULATION  REPORT"), this);
  printGo_->setObjectName(QStringLiteral("PrintGo"));
  printGo_->setFont(SansFont(8.25, true));
  PlaceTwips(printGo_, 3840, 3840, 3015, 855);
  connect(printGo_, &QPushButton::clicked, this, &Printt::onPrintGo);

  pl_ = new AreaCheckBox(QStringLiteral("Part list"), this);
  pl_->setObjectName(QStringLiteral("PL"));
  pl_->setFont(labelFont);
  pl_->setChecked(true);
  PlaceTwips(pl_, 360, 3960, 1815, 255);

  cl_ = addPlanBox("CL", QStringLiteral("Cut-to-Length"), 360, 4320, 2175, 375);

  QWidget* const order[] = {dateText_, capText1_, capText2_, botText1_, botText2_,
                            printTo_[0], printTo_[1], printGo_, pl_, cl_};
  // Links each control to the one before it; buildDiagramControls carries on from cl_.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

QRadioButton* Printt::addOutputOption(const char* name, const QString& caption, int left,
                                      int width) {
  auto* option = new AreaRadioButton(caption, this);
  option->setObjectName(QString::fromLatin1(name));
  option->setFont(SansFont(9.75, true));
  option->setAccessibleName(caption);
  // 2880 is the frame's top 2640 plus the 240 of "Printer" inside it, which puts both on one line.
  PlaceTwips(option, left, 2880, width, 255);
  // The group's size before adding is the next free id: PDF gets 2 and follows "File" (1), CSV
  // gets 3 and follows PDF.
  const int id = static_cast<int>(printToGroup_->buttons().size());
  QAbstractButton* before = printToGroup_->button(id - 1);
  printToGroup_->addButton(option, id);
  option->setFocusPolicy(Qt::ClickFocus);
  setTabOrder(before, option);
  setTabOrder(option, printGo_);
  return option;
}

QCheckBox* Printt::addPlanBox(const char* name, const QString& caption, int left, int top,
                              int width, int height) {
  auto* box = new AreaCheckBox(caption, this);
  box->setObjectName(QString::fromLatin1(name));
  box->setFont(SansFont(9.75, true, true));
  box->setAccessibleName(caption);
  box->setChecked(false);
  // Being disabled does not clear a check mark, so code reading these boxes has to look at both
  // states.
  box->setEnabled(false);
  PlaceTwips(box, left, top, width, height);
  return box;
}

}  // namespace kestor
