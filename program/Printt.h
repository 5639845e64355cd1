// The report window "PRINT": the date, caption and bottom lines of the calculation
// report, the choice of printer or file, and whether the report carries the part list
// (PL) and the cutting instructions (CL). It exists for the whole run of the program;
// closing it by its frame only hides it, since the report reads its controls later.
//
// Object names are the control names; the option pair is "PrintTo0" ("Printer") and
// "PrintTo1" ("File"), inside "Frame1". Beside the frame stand a third option "PrintTo2"
// ("PDF": the report as printed, into a PDF file) and the check box "CD" ("Cutting
// diagram": the printed or PDF report ends with the cutting diagram on pages of its own),
// and below it "CutList" ("Cut list": the report carries each pattern's cut list).
// A fourth option "PrintTo3" ("CSV") writes the plan and the part list as a CSV file for a
// spreadsheet. "Preview" ("PREVIEW") shows the report as it will print, and
// "ChoosePrinter" ("CHOOSE  PRINTER") the system's print dialog, whose printer and
// settings PRINT then uses ("PrinterName" shows the printer chosen).
//
// DateText starts with today's date in a medium form: day, abbreviated month name of the
// default locale (the system's unless the program sets another), four-digit year
// ("22 Dec 2026").
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace kestor {

class Finput;
struct CutPlan;
struct ReportInput;

class Printt : public QWidget {
  Q_OBJECT

 public:
  explicit Printt(Finput& main, QWidget* parent = nullptr);
  ~Printt() override;

  // Switches the enabled state of "Cut-to-Length" (and of "Cutting diagram" and "Cut
  // list", which show the same plan) only; their checked states stay.
  void setCutToLengthEnabled(bool enabled);

  // Switches the enabled state of the report command and PREVIEW (off while CUT's run
  // goes on).
  void setReportEnabled(bool enabled);

  // Puts the calculation report out: the click of PrintGo (Printt_report.cpp).
  void onPrintGo();
  // Writes the whole report to a text file (the file chooser calls it).
  void WriteReportFile(const QString& path);
  // Writes the report as the printer gets it (with the diagram when "Cutting diagram" is
  // checked) to a PDF file (the file chooser calls it in the mode ReportPdf); a name
  // without an extension gets ".pdf".
  void WriteReportPdf(const QString& path);
  // Writes the plan of the result window and the part list as a CSV file (the file
  // chooser calls it in the mode PlanCsv; Printt_office.cpp).
  void WriteReportCsv(const QString& path);

  // PREVIEW: the report as PRINT would print it, in the print preview.
  void onPreview();
  // CHOOSE  PRINTER: the system's print dialog; PRINT and PREVIEW use the printer and
  // settings accepted there for the rest of the program's run.
  void onChoosePrinter();
  // The printer PRINT prints on: the one chosen, else the platform's default (nullptr
  // when there is none).
  QPrinter* reportPrinter();

  // The medium date form used for DateText.
  static QString MediumDate(const QDate& date);

 private:
  void buildControls();
  // An output option beside the frame, on the line of "Printer": it joins the group of
  // options, so that it excludes the others, and adds no tab stop of its own (Tab reaches
  // it at the group's place, before the report command, once it holds the group's stop).
  QRadioButton* addOutputOption(const char* name, const QString& caption, int left, int width);
  // A check box for what the plan of the last completed run adds to the report: it starts
  // unchecked and disabled, and is enabled and disabled with "Cut-to-Length".
  QCheckBox* addPlanBox(const char* name, const QString& caption, int left, int top, int width,
                        int height);
  // The PDF option and the diagram and cut list check boxes (Printt_diagram.cpp).
  void buildDiagramControls();
  // The CSV option, PREVIEW and the printer choice (Printt_office.cpp).
  void buildOfficeControls();
  // What the report carries, from the windows as they stand now: this window's texts and
  // boxes, the part table, and the result window's plan with the cut width of its run
  // (Printt_report.cpp). A box greyed out by a change of the part list adds nothing.
  ReportInput snapshot() const;
  // The plan of the result window when "Cutting diagram" is checked and not greyed out.
  std::optional<CutPlan> diagramPlan() const;
  // Paints the report as the printer gets it (with the diagram when "Cutting diagram" is
  // checked) on printer, as one document; false when the printer failed.
  bool printOn(QPrinter& printer);

  Finput& main_;

  QLabel* label1_ = nullptr;
  QLineEdit* dateText_ = nullptr;
  QLabel* label2_ = nullptr;
  QLineEdit* capText1_ = nullptr;
  QLineEdit* capText2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLineEdit* botText1_ = nullptr;
  QLineEdit* botText2_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  QRadioButton* printTo_[2] = {};
  QPushButton* printGo_ = nullptr;
  QCheckBox* pl_ = nullptr;
  QCheckBox* cl_ = nullptr;
  QRadioButton* printToPdf_ = nullptr;
  QButtonGroup* printToGroup_ = nullptr;
  QCheckBox* cd_ = nullptr;
  QCheckBox* cutList_ = nullptr;
  QRadioButton* printToCsv_ = nullptr;
  QPushButton* preview_ = nullptr;
  QPushButton* choosePrinter_ = nullptr;
  QLabel* printerName_ = nullptr;
  // The printer of the print dialog, or the platform's default once one was asked for.
  std::unique_ptr<QPrinter> printer_;
  bool printerChosen_ = false;
};

}  // namespace kestor
