// The report window's office controls, in the free space right of the output options:
// the option "CSV" (the plan and the part list as a CSV file for a spreadsheet), PREVIEW
// (the report as it will print, in Qt's print preview) and CHOOSE  PRINTER (the system's
// print dialog). PRINT with "Printer" selected goes straight to the printer chosen, or to
// the default printer before one was chosen, without a dialog.
#include "Printt.h"

#include "ChFile.h"
#include "Diagram.h"
#include "Finput.h"
#include "Output.h"
#include "csvtable.h"
#include "messages.h"
#include "platform.h"
#include "savefile.h"
#include "twips.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <span>

namespace kestor {

void Printt::buildOfficeControls() {
  // "CSV" on the line of "Printer" and "PDF", after "PDF" in the group of options.
  printToCsv_ = addOutputOption("PrintTo3", QStringLiteral("CSV"), 2955, 855);

  preview_ = new QPushButton(QStringLiteral("PREVIEW"), this);
  preview_->setObjectName(QStringLiteral("Preview"));
  preview_->setAutoDefault(false);
  PlaceTwips(preview_, 4920, 2640, 1935, 375);
  connect(preview_, &QPushButton::clicked, this, &Printt::onPreview);

  choosePrinter_ = new QPushButton(QStringLiteral("CHOOSE  PRINTER"), this);
  choosePrinter_->setObjectName(QStringLiteral("ChoosePrinter"));
  choosePrinter_->setAutoDefault(false);
  PlaceTwips(choosePrinter_, 4920, 3120, 1935, 375);
  connect(choosePrinter_, &QPushButton::clicked, this, &Printt::onChoosePrinter);

  printerName_ = new QLabel(this);
  printerName_->setObjectName(QStringLiteral("PrinterName"));
  PlaceTwips(printerName_, 4920, 3540, 1935, 255);

  for (QAbstractButton* button : {preview_, choosePrinter_})
    button->setAccessibleName(button->text());

  // The buttons come after the window's given cycle and the diagram and cut list boxes.
  setTabOrder(cutList_, preview_);
  setTabOrder(preview_, choosePrinter_);
}

QPrinter* Printt::reportPrinter() {
  // Until the user chooses one, the default printer of the moment.
  if (!printerChosen_) printer_ = main_.platform().printer();
  return printer_.get();
}

void Printt::onChoosePrinter() {
  // The dialog starts from the printer and settings chosen before, else from the default
  // printer (or, with none, from a printer that writes a PDF file); the dialog changes
  // them only when it is accepted.
  QPrinter* printer = reportPrinter();
  if (!printer) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = printer_.get();
  }
  if (!main_.platform().choosePrinter(this, *printer)) return;
  printerChosen_ = true;
  const QString name = printer->outputFormat() == QPrinter::PdfFormat
                           ? QFileInfo(printer->outputFileName()).fileName()
                           : printer->printerName();
  printerName_->setText(name);
  printerName_->setToolTip(name);
}

void Printt::onPreview() {
  // The preview shows the pages on the printer PRINT would use, in its page size; with no
  // printer at all, on a PDF page of the default size, as the PDF option writes it.
  QPrinter* target = reportPrinter();
  QPrinter pdf(QPrinter::HighResolution);
  if (!target || !target->isValid()) {
    pdf.setOutputFormat(QPrinter::PdfFormat);
    target = &pdf;
  }
  main_.platform().previewPrint(this, *target, [this](QPrinter& printer) { printOn(printer); });
}

void Printt::WriteReportCsv(const QString& typedPath) {
  // A CSV name typed without an extension gets ".csv", as a PDF name gets ".pdf", so that
  // a spreadsheet opens it.
  const QString path = WithExtension(typedPath, QStringLiteral("csv"));
  // After a change of the part list (Cut-to-Length greyed out) the result window still
  // shows the plan of the last run, which was not made for the list as it stands: the
  // file then holds the list alone, as the report leaves that plan out.
  const CutPlan plan = cl_->isEnabledTo(this) ? PlanOfResultWindow(*main_.output()) : CutPlan();
  const ModuleState& state = main_.state();
  const auto n = static_cast<size_t>(std::clamp<int>(state.NextSlot, 1, 101) - 1);
  // Pattern lines that cannot be taken apart are no table; the result window shows what
  // the optimiser wrote, so this does not happen with its files. A name that still holds
  // the pattern's wildcards ("*.csv") names no file.
  const bool ok =
      plan.ok() && !QFileInfo(path).fileName().isEmpty() && !HoldsWildcard(path) &&
      WriteWholeFile(path, CsvPlanText(plan, std::span<const float>(state.PartLen + 1, n),
                                       std::span<const int16_t>(state.PartQty + 1, n)));
  if (!ok)
    main_.platform().message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
}

}  // namespace kestor
