// The window "STOCK": the stock on hand (the rack), edited like the part list of the main
// window (length and quantity fields, ADD, CHANGE, DELETE, DELETE ALL, the same checks
// and messages), and the field MIN OFFCUT, the shortest leftover worth keeping. The rack
// itself is the RackStore of the main window; every change goes through it into the rack
// file and is refused, with a message, when the file cannot be written. UNDO TAKE puts
// the rack back as it was before the last TAKE FROM STOCK; READ  from  file and WRITE  to
// file read and write the rack through the file chooser in the input list file format. Closing the window by its
// frame only hides it; END closes it with the other windows.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestor {

class Platform;
class Rack;
class RackStore;

class Stock : public QWidget {
  Q_OBJECT

 public:
  Stock(RackStore& store, Platform& platform, QWidget* parent = nullptr);

  // Shows the rack as the store holds it (after a change made elsewhere: a take).
  void refresh();

  // Takes the text of MIN OFFCUT when it differs from the rack's; false (after the
  // message) when the text is not a valid one or the file could not be written.
  bool commitMinOffcut();

 signals:
  // The rack changed (by this window).
  void rackChanged();
  // READ  from  file and WRITE  to  file: the main window opens the file chooser.
  void readRequested();
  void writeRequested();

 private:
  void onAdd();
  void onChange();
  void onDelete();
  void onDeleteAll();
  void onSelect();
  void onUndoTake();
  int selectedRow() const;
  void message(const char* text);
  void apply(const Rack& changed, bool clearEntry);
  // Refused entries: the message and the focus, as in the main window.
  bool checkEntry(double& length, double& count);

  RackStore& store_;
  Platform& platform_;
  bool busy_ = false;  // set while the program fills the list or a message is shown

  QLabel* labelLength_ = nullptr;
  QLineEdit* length_ = nullptr;
  QLabel* labelQty_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* deleteAll_ = nullptr;
  QLabel* labelMinOffcut_ = nullptr;
  QLineEdit* minOffcut_ = nullptr;
  QPushButton* undoTake_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* write_ = nullptr;
};

}  // namespace kestor
