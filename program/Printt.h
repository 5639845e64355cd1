// The report window "PRINT": the date, caption and bottom lines of the calculation
// report, the choice of printer or file, and whether the report carries the part list
// (PL) and the cutting instructions (CL). It exists for the whole run of the program;
// closing it by its frame only hides it, since the report reads its controls later.
//
// Object names are the control names; the option pair is "PrintTo0" ("Printer") and
// "PrintTo1" ("File"), inside "Frame1". Beside the frame stand a third option "PrintTo2"
// ("PDF": the report as printed, into a PDF file) and the check box "CD" ("Cutting
// diagram": the printed or PDF report ends with the cutting diagram on pages of its own).
//
// DateText starts with today's date in a medium form: day, abbreviated month name of the
// default locale (the system's unless the program sets another), four-digit year
// ("22 Dec 2026").
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kestor {

class Finput;

class Printt : public QWidget {
  Q_OBJECT

 public:
  explicit Printt(Finput& main, QWidget* parent = nullptr);
  ~Printt() override;

  // Switches the enabled state of "Cut-to-Length" (and of "Cutting diagram", which shows
  // the same plan) only; their checked states stay.
  void setCutToLengthEnabled(bool enabled);

  // Switches the enabled state of the report command (off while CUT's run goes on).
  void setReportEnabled(bool enabled);

  // Puts the calculation report out: the click of PrintGo (Printt_report.cpp).
  void onPrintGo();
  // Writes the whole report to a text file (the file chooser calls it).
  void WriteReportFile(const QString& path);
  // Writes the report as the printer gets it (with the diagram when "Cutting diagram" is
  // checked) to a PDF file (the file chooser calls it in the mode "PDFOUT"); a name
  // without an extension gets ".pdf".
  void WriteReportPdf(const QString& path);

  // The medium date form used for DateText.
  static QString MediumDate(const QDate& date);

 private:
  void buildControls();
  // The PDF option and the diagram check box (Printt_diagram.cpp).
  void buildDiagramControls();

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
};

}  // namespace kestor
