// Putting out the calculation report: to the printer, or through the file chooser to a
// text file. The report is put together from what the windows hold at that moment: the
// texts of this window, the part table and cut-width text of the main window, and the
// result window's controls; nothing of it is kept between outputs.
#include "Printt.h"

#include "ChFile.h"
#include "Finput.h"
#include "Output.h"
#include "filecheck.h"
#include "messages.h"
#include "platform.h"
#include "report.h"
#include "reportprinter.h"

#include <QByteArray>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <string>

namespace kestor {
namespace {


// Report texts are 8-bit text in the system's encoding.
std::string Local(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

struct WindowTexts {
  const QLineEdit* date;
  const QLineEdit* cap1;
  const QLineEdit* cap2;
  const QLineEdit* bot1;
  const QLineEdit* bot2;
  const QCheckBox* pl;
  const QCheckBox* cl;
};

ReportInput Snapshot(Finput& main, const WindowTexts& w) {
  ReportInput in;
  in.DateText = Local(w.date->text());
  in.CapText1 = Local(w.cap1->text());
  in.CapText2 = Local(w.cap2->text());
  in.BotText1 = Local(w.bot1->text());
  in.BotText2 = Local(w.bot2->text());
  // The checked states decide; CL may be disabled by a change of the part list and still
  // be checked, and then the result of the last completed run is reported.
  in.PL = w.pl->isChecked();
  in.CL = w.cl->isChecked();

  const ModuleState& state = main.state();
  if (in.PL) {
    const int last = std::clamp<int>(state.NextSlot, 1, 101);
    for (int i = 1; i < last; ++i) in.parts.push_back({state.PartLen[i], state.PartQty[i]});
  }
  if (in.CL) {
    in.WCut = Local(main.cutWidthText());
    in.BarCount = state.BarCount;
    const Output* out = main.output();
    for (const QString& entry : out->listEntries()) in.List.push_back(Local(entry));
    for (int i = 0; i < 4; ++i) {
      in.TotalBars[static_cast<size_t>(i)] = Local(out->totalBarsText(i));
      in.Label1[static_cast<size_t>(i)] = Local(out->label1Text(i));
    }
    in.TotalLength = Local(out->totalLengthText());
    in.Wastage = Local(out->wastageText());
  }
  return in;
}

// Prints the report and ends the printer document. A missing printer or one that fails
// is reported; the program goes on either way.
void PrintReport(Platform& platform, QWidget* parent, const ReportInput& in) {
  const std::unique_ptr<QPrinter> printer = platform.printer();
  if (!printer || !printer->isValid()) {
    platform.message(parent, QString::fromLatin1(kNoPrinter), Platform::Buttons::Ok);
    return;
  }
  if (!PrintLines(*printer, ReportLines(in, ReportLabels::Printer)))
    platform.message(parent, QString::fromLatin1(kPrintFailed), Platform::Buttons::Ok);
}

}  // namespace

void Printt::onPrintGo() {
  if (printTo_[0]->isChecked()) {
    PrintReport(main_.platform(), this,
                Snapshot(main_, {dateText_, capText1_, capText2_, botText1_, botText2_, pl_, cl_}));
    return;
  }
  // The file branch: the report is written when the chooser's OK is pressed, from the
  // windows as they stand then; CANCEL writes nothing.
  main_.state().FileMode = QStringLiteral("PROUT");
  if (ChFile* chooser = main_.chooser()) chooser->open(QStringLiteral("PROUT"));
}

void Printt::WriteReportFile(const QString& path) {
  const std::string text = FileText(ReportLines(
      Snapshot(main_, {dateText_, capText1_, capText2_, botText1_, botText2_, pl_, cl_}),
      ReportLabels::File));

  // An existing file is replaced without a question. Any failure from the opening to the
  // closing gives one message; what was written before it stays in the file.
  // A name that still holds a pattern's wildcards (the chooser offers "*.out") names no
  // file and is not created as one.
  // Only a regular file (or a new one) is written, as for the input list files.
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  bool ok = !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')) &&
            MayWritePlainFile(QFile::encodeName(path).toStdString()) &&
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

}  // namespace kestor
