// The window "DIAGRAM": the cutting diagram of the plan the result window holds, as wide
// as the window and scrolled when it is taller. The result window opens it and has it
// draw anew after every completed CUT while it is shown; closing it by its frame only
// hides it, and END closes it with the other windows.
#pragma once

#include "cutplan.h"

#include <QWidget>

#include <memory>

class QScrollArea;

namespace kestor {

class CutDiagram;
class Output;

// The plan the result window holds, taken from its controls: the pattern lines of its
// list, the cut width of the run, the bar counts it shows and its two totals.
CutPlan PlanOfResultWindow(const Output& output);

// The font the diagram is printed in (and written into a PDF), before any shrinking.
QFont DiagramPrintFont();

class Diagram : public QWidget {
  Q_OBJECT

 public:
  Diagram(const Output& output, QWidget* parent = nullptr);
  ~Diagram() override;

  // Takes the plan from the result window anew and draws it.
  void refresh();

  const CutPlan& plan() const { return plan_; }
  // The drawing's layout for the width it is shown at.
  const CutDiagram* layout() const { return layout_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Canvas;

  void relayout();

  const Output& output_;
  CutPlan plan_;
  std::unique_ptr<CutDiagram> layout_;
  QScrollArea* scroll_ = nullptr;
  Canvas* canvas_ = nullptr;
};

}  // namespace kestor
