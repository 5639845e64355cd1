// The main window "INPUT": the part list with its editing commands, the bar-length and
// cut-width fields, the file commands, READ ME and END. It owns the program's shared
// state (the part table and what the other windows hand each other) and the report
// window, which it shows at start-up.
//
// Object names are the control names. The four bar-length fields, an indexed set, are
// named "LBar0" to "LBar3" (index appended to the name, no separator); the report
// window's option pair follows the same scheme ("PrintTo0", "PrintTo1").
//
// The handlers are spread over three files so that the parts of the window can be
// worked on separately: Finput.cpp (the part list, start-up and exit), Finput_cut.cpp
// (CUT and the result window) and Finput_files.cpp (the input list files and the file
// chooser).
#pragma once

#include "bars.h"
#include "calcrequest.h"
#include "modulestate.h"
#include "rack.h"
#include "rackresult.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestor {

class ChFile;
class CalcRun;
class Output;
class Platform;
class Printt;
class RackStore;
class Stock;

class Finput : public QWidget {
  Q_OBJECT

 public:
  enum class AddResult { Added, Refused, Damaged };

  // Builds the window and the report window and shows both, the report window first,
  // so that this window lies above it.
  explicit Finput(Platform& platform, QWidget* parent = nullptr);
  ~Finput() override;

  ModuleState& state() { return state_; }
  Platform& platform() { return platform_; }
  Printt* printt() { return printt_.get(); }

  // The result window and the file chooser, created on first use. A getter that creates
  // its window hands it to adoptWindow(), so that END closes it and this window deletes
  // it when it goes.
  Output* output();
  ChFile* chooser();
  void adoptWindow(QWidget* window);

  // ADD on the current texts of Length and Qty. An entry that fails the field check
  // shows the field's message and gives Refused. An entry the part table cannot take
  // (a length not above 0, a 101st length, a quantity or merged quantity above 32767)
  // shows its own message and gives Refused; while a file is loaded it shows nothing and
  // gives Damaged instead, and the loader reports the file as damaged. So does a length
  // text that is numeric but too large for a stored length.
  AddResult addEntry(bool loadingFile);

  // Asks before the part list is emptied; true when it was emptied.
  bool confirmClearAll();

  // Puts texts into the Length and Qty fields (the file loader fills them per record).
  void setEntryTexts(const QString& length, const QString& qty);

  // The optimiser library CUT runs, by name ("kestor_2" unless set otherwise).
  QString optimiserName() const { return optimiserName_; }
  void setOptimiserName(const QString& name) { optimiserName_ = name; }

  // True while an optimiser run of CUT goes on.
  bool runGoesOn() const { return run_ != nullptr; }

  // Whether "LEAST STOCK" is checked: CUT then runs the least-stock optimiser kestor_ls
  // instead of kestor_2 (checking it sets the optimiser name). Off when the window opens.
  bool leastStock() const;

  // The stock on hand, read from the rack file at start-up, and the window "STOCK" that
  // edits it (opened by the button STOCK, created on first use).
  RackStore& rackStore() { return *rack_; }
  Stock* stockWindow();
  // Whether "FROM STOCK" is checked: CUT then plans from the rack. Off when the window
  // opens.
  bool fromStock() const;

  // TAKE FROM STOCK of the result window: after asking, the rack loses the pieces the
  // plan shown cuts from it and gains its offcuts; refused for a plan taken already or
  // made from a rack that has changed since (Finput_rack.cpp).
  void takeFromStock();

  // The rack from and to input list files (the STOCK window's file commands): a file is
  // taken whole (every record a length and a count the rack can take, counts multiplied)
  // or not at all with "FILE DAMAGED"; the rack is written as the part list is.
  void LoadStockFile(const QString& path, int16_t multiplier);
  void SaveStockFile(const QString& path);

  // Input list files: adds the records of a file through ADD, quantities multiplied;
  // writes the part table to a file. Each reports its own failures.
  void LoadInputFile(const QString& path, int16_t multiplier);
  void SaveInputFile(const QString& path);

  // Rows of a length and a quantity, tab-separated as spreadsheets copy them, merged into
  // the part list through ADD; the first row that ADD would refuse stops the paste with
  // its message and number, and leaves its texts in the fields (Finput_sheets.cpp). Ctrl+V
  // and the list's context menu paste the clipboard's text.
  void pasteRows(const QString& text);

 signals:
  // END went through: every window of the program has been closed.
  void ended();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Part-list commands (Finput.cpp).
  void onAdd();
  void onChange();
  void onDelete();
  void onDeleteAll();
  void onSelect(int row);
  void onReadme();
  // CUT (Finput_cut.cpp): the checks and the start of the run; a run that has not ended
  // after a moment goes on beside the window with STOP and the search's progress shown.
  void onCut();
  void buildRunControls();
  void startLongRun();
  void onRunProgress(qint64 elapsedMs, bool havePlan, double bestWaste);
  void onRunEnded();
  void onStop();
  // Shows the plan of a run that has ended, or its failure, and puts the window back as
  // it was before the run.
  void finishRun();
  // Ends a run that goes on without showing anything (the program ends).
  void abandonRun();
  void setRunCommandsEnabled(bool enabled);
  // File commands (Finput_files.cpp).
  void onRead();
  void onFadd();
  void onWrite();
  void onRestore();
  // Spreadsheet rows (Finput_sheets.cpp): the paste action of the list, and a CSV part
  // list that LoadInputFile has opened, taken whole or not at all.
  void buildSheetControls();
  void LoadCsvParts(QFile& file, int16_t multiplier);

  // A run from the rack (Finput_rack.cpp): the checks of CUT when FROM STOCK is checked
  // (bar lengths optional, a part may be longer than them), the rack and the lengths to
  // buy put into the request, and its result shown in the result window.
  CutCheck checkRackCut(const std::string (&barTexts)[4], const std::string& cutText);
  void fillRackRequest(CalcRequest& request, const CutCheck& check);
  bool loadRackRun(Output& out);

  // The check of the Length and Qty fields: on failure its message and the focus in the
  // field to correct; otherwise the entry, with the length EntryLength() gives.
  std::optional<EntryCheck> ValidateEntry();
  // Merges or inserts an entry the part table takes, and shows it in the list.
  void InsertPart(double length, int16_t quantity);
  // Shows a refusal's message and puts the focus in its field.
  void ShowRefusal(const Refusal& refusal);
  QLineEdit* FieldOf(EntryField field) const;
  void RemoveLine(int row);
  // Puts the line of the table's slot row + 1 at list position row.
  void InsertLine(int row);
  // The length an ADD or CHANGE takes: the one of the selected line while Length still
  // holds the text the selection put there, otherwise the value of the text.
  double EntryLength() const;
  int SelectedRow() const;
  void buildControls();

  Platform& platform_;
  ModuleState state_;
  std::unique_ptr<Printt> printt_;
  Output* output_ = nullptr;
  ChFile* chooser_ = nullptr;
  std::vector<QPointer<QWidget>> adopted_;
  // Set while the program changes the list itself, so that only the user's selection
  // fills the fields.
  bool listBusy_ = false;
  // Set once END has been confirmed, so that the final close does not ask again.
  bool ending_ = false;
  // What the last selection put into Length, and the length of its line as entered.
  // The 7-digit text need not read back to the stored value (1.234568E+07 for
  // 12345678), so an entry whose text is still this one takes the line's own length.
  struct SelectedLength {
    QString text;
    double length = 0;
  };
  std::optional<SelectedLength> selected_;

  // The run of CUT that goes on, and the caption of CUT from before it.
  QString optimiserName_;
  std::unique_ptr<CalcRun> run_;
  QString runCutWidthText_;  // the cut-width text it was read from, for the report
  QFont cutFontBefore_;
  QString cutTextBefore_;

  // Controls, named after their object names.
  QLabel* labelLength_ = nullptr;
  QLineEdit* length_ = nullptr;
  QLabel* labelQty_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* deleteAll_ = nullptr;
  QPushButton* restore_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* fadd_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* readme_ = nullptr;
  QLabel* labelBar_ = nullptr;
  QLineEdit* lbar_[4] = {};
  QLineEdit* wcut_ = nullptr;
  QLabel* labelCut_ = nullptr;
  QPushButton* cut_ = nullptr;
  QCheckBox* leastStock_ = nullptr;
  QPushButton* end_ = nullptr;
  // The rack: the button that opens its window and the check box of a run from it.
  std::unique_ptr<RackStore> rack_;
  Stock* stock_ = nullptr;
  QPushButton* stockButton_ = nullptr;
  QCheckBox* fromStock_ = nullptr;
  // The rack a rack run was made from (its revision), and the plan shown with it.
  uint64_t runRackRevision_ = 0;
  struct RackPlanShown {
    RackResult result;
    uint64_t revision = 0;
    bool taken = false;
  };
  std::optional<RackPlanShown> rackPlan_;
  // Shown only around a run that goes on beside the window.
  QLabel* runTime_ = nullptr;
  QLabel* runWaste_ = nullptr;
  QPushButton* stop_ = nullptr;
};

}  // namespace kestor
