// What the file chooser's OK does, set by the command that opens it: one type for the
// file commands of the main window, the report window's output choices and the chooser.
#pragma once

#include <string_view>

namespace kestor {

enum class FileMode {
  None,        // not opened yet: OK calls nothing
  ReadInput,   // READ from file: the list was emptied, the file's records are added
  AddInput,    // ADD from file: the file's records are added to the list
  WriteInput,  // WRITE to file: the part list is written
  ReportFile,  // the report as a text file
  ReportPdf,   // the report as a PDF file
  PlanCsv,     // the plan and the part list as a CSV file
  ReadStock,   // READ from file of the STOCK window: the rack is replaced by the file's
  WriteStock,  // WRITE to file of the STOCK window: the rack as an input list file
};

// The modes that read an input list: the chooser shows the multiplier and lets only an
// existing file be picked.
constexpr bool ReadsInputList(FileMode mode) {
  return mode == FileMode::ReadInput || mode == FileMode::AddInput ||
         mode == FileMode::ReadStock;
}

// The modes that put out the report or the plan: the name field starts with the pattern.
constexpr bool WritesReport(FileMode mode) {
  return mode == FileMode::ReportFile || mode == FileMode::ReportPdf ||
         mode == FileMode::PlanCsv;
}

// The file pattern the chooser opens with.
constexpr std::string_view OpeningPattern(FileMode mode) {
  switch (mode) {
    case FileMode::ReportFile:
      return "*.out";
    case FileMode::ReportPdf:
      return "*.pdf";
    case FileMode::PlanCsv:
      return "*.csv";
    default:
      return "*.*";
  }
}

}  // namespace kestor
