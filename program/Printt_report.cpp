// Putting out the calculation report: to the printer, or through the file chooser to a
// text file. The report is put together from what the windows hold at that moment: the
// texts of this window, the part table of the main window, and the result window's
// controls with the cut width of the run that made their plan; nothing of it is kept
// between outputs.
#include "Printt.h"

#include "ChFile.h"
#include "Diagram.h"
#include "Finput.h"
#include "Output.h"
#include "cutdiagram.h"
#include "cutlist.h"
#include "filecheck.h"
#include "messages.h"
#include "platform.h"
#include "report.h"
#include "reportprinter.h"
#include "savefile.h"

#include <QByteArray>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace kestor {
namespace {

// Report texts are 8-bit text in the system's encoding.
std::string Local(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A box that a change of the part list greyed out keeps its tick, but what it would add
// (the plan of the last run) belongs to the part list from before the change: the report
// leaves it out rather than pair the plan with a list it was not made for.
bool TickedAndAvailable(const QCheckBox* box) {
  return box->isChecked() && box->isEnabledTo(box->window());
}

// The report's lines on the printer, then, with a plan, the diagram on pages of its own.
bool PrintReportOn(QPrinter& printer, const ReportInput& in, const std::optional<CutPlan>& plan) {
  std::function<bool(QPainter&)> diagram;
  if (plan)
    diagram = [&](QPainter& painter) {
      return PaintDiagramPages(painter, *plan, DiagramPrintFont(),
                               [&printer] { return printer.newPage(); });
    };
  return PrintLines(printer, ReportLines(in, ReportLabels::Printer), diagram);
}

// Prints the report and ends the printer document. A missing printer or one that fails
// is reported; the program goes on either way.
void PrintReport(Platform& platform, QWidget* parent, QPrinter* printer, const ReportInput& in,
                 const std::optional<CutPlan>& plan) {
  if (!printer || !printer->isValid()) {
    platform.message(parent, QString::fromLatin1(kNoPrinter), Platform::Buttons::Ok);
    return;
  }
  if (!PrintReportOn(*printer, in, plan))
    platform.message(parent, QString::fromLatin1(kPrintFailed), Platform::Buttons::Ok);
}

}  // namespace

ReportInput Printt::snapshot() const {
  ReportInput in;
  in.DateText = Local(dateText_->text());
  in.CapText1 = Local(capText1_->text());
  in.CapText2 = Local(capText2_->text());
  in.BotText1 = Local(botText1_->text());
  in.BotText2 = Local(botText2_->text());
  in.PL = pl_->isChecked();
  in.CL = TickedAndAvailable(cl_);

  const ModuleState& state = main_.state();
  if (in.PL) {
    const int last = std::clamp<int>(state.NextSlot, 1, 101);
    for (int i = 1; i < last; ++i) in.parts.push_back({state.PartLen[i], state.PartQty[i]});
  }
  if (in.CL) {
    const Output* out = main_.output();
    // The cut width and the bar count of the run whose plan the result window shows.
    in.WCut = Local(out->cutWidthText());
    in.BarCount = state.BarCount;
    for (const QString& entry : out->listEntries()) in.List.push_back(Local(entry));
    for (int i = 0; i < 4; ++i) {
      in.TotalBars[static_cast<size_t>(i)] = Local(out->totalBarsText(i));
      in.Label1[static_cast<size_t>(i)] = Local(out->label1Text(i));
    }
    in.TotalLength = Local(out->totalLengthText());
    in.Wastage = Local(out->wastageText());
    in.PlanNote = PlanMadeLine(out->planMade());
    if (out->rackPlanShown()) {
      for (const QString& line : out->rackPlanLines()) in.StockPlan.push_back(Local(line));
    }
  }
  // The cut list of the plan the result window shows, under the same rule as the boxes
  // above.
  if (TickedAndAvailable(cutList_))
    in.CutList = CutListLines(PlanOfResultWindow(*main_.output()));
  return in;
}

std::optional<CutPlan> Printt::diagramPlan() const {
  // Greyed out with "Cut-to-Length", after a change of the part list.
  if (!TickedAndAvailable(cd_)) return std::nullopt;
  return PlanOfResultWindow(*main_.output());
}

bool Printt::printOn(QPrinter& printer) {
  return PrintReportOn(printer, snapshot(), diagramPlan());
}

void Printt::onPrintGo() {
  if (printTo_[0]->isChecked()) {
    PrintReport(main_.platform(), this, reportPrinter(), snapshot(), diagramPlan());
    return;
  }
  if (printToCsv_->isChecked()) {
    main_.state().FileMode = FileMode::PlanCsv;
    if (ChFile* chooser = main_.chooser()) chooser->open(FileMode::PlanCsv);
    return;
  }
  if (printToPdf_->isChecked()) {
    // As for a report file: written when the chooser's OK is pressed, from the windows as
    // they stand then.
    main_.state().FileMode = FileMode::ReportPdf;
    if (ChFile* chooser = main_.chooser()) chooser->open(FileMode::ReportPdf);
    return;
  }
  // The file branch: the report is written when the chooser's OK is pressed, from the
  // windows as they stand then; CANCEL writes nothing.
  main_.state().FileMode = FileMode::ReportFile;
  if (ChFile* chooser = main_.chooser()) chooser->open(FileMode::ReportFile);
}

void Printt::WriteReportFile(const QString& path) {
  const std::string text = FileText(ReportLines(snapshot(), ReportLabels::File));

  // An existing file is replaced without a question. Any failure from the opening to the
  // closing gives one message; what was written before it stays in the file.
  // A name that still holds a pattern's wildcards (the chooser offers "*.out") names no
  // file and is not created as one.
  // Only a regular file (or a new one) is written, as for the input list files.
  QFile file(path);
  bool ok = !HoldsWildcard(path) && MayWritePlainFile(QFile::encodeName(path).toStdString()) &&
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  if (ok) {
    const auto size = static_cast<qint64>(text.size());
    ok = file.write(text.data(), size) == size;
    ok = file.flush() && ok;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
  }
  if (!ok)
    main_.platform().message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
}

void Printt::WriteReportPdf(const QString& typedPath) {
  // A PDF name typed without an extension gets ".pdf", so that it opens in a PDF viewer.
  const QString path = WithExtension(typedPath, QStringLiteral("pdf"));
  const ReportInput in = snapshot();
  const std::optional<CutPlan> plan = diagramPlan();

  // Only a regular file (or a new one) is written, never a directory, pipe or device. The
  // PDF is made in a scratch file first and checked to be whole; the named file then
  // gets it in one piece or not at all, so a full disk leaves no cut-off file behind
  // (and an existing file as it was).
  bool ok = !HoldsWildcard(path) && !QFileInfo(path).fileName().isEmpty() &&
            MayWritePlainFile(QFile::encodeName(path).toStdString());
  QByteArray pdf;
  if (ok) {
    QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/kestor-XXXXXX.pdf"));
    ok = scratch.open();
    if (ok) {
      scratch.close();
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(scratch.fileName());
      ok = PrintReportOn(printer, in, plan);
    }
    if (ok) {
      QFile made(scratch.fileName());
      ok = made.open(QIODevice::ReadOnly);
      if (ok) pdf = made.readAll();
      ok = ok && made.error() == QFileDevice::NoError && pdf.startsWith("%PDF-") &&
           pdf.trimmed().endsWith("%%EOF");
    }
  }
  if (ok) {
    QSaveFile file(path);
    ok = file.open(QIODevice::WriteOnly);
    if (ok) {
      // commit() replaces the old file even where putting out the buffer failed (a full
      // disk), so the buffer is put out and checked first.
      ok = file.write(pdf) == pdf.size() && file.flush();
      if (ok)
        ok = file.commit();
      else
        file.cancelWriting();
    }
  }
  if (!ok)
    main_.platform().message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
}

}  // namespace kestor
