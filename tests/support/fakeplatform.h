// A stand-in for the desktop services in window tests: message boxes are answered from a
// script and recorded, the viewer and the date are recorded or fixed, the printer writes a
// PDF file, and an optimiser run either calls whatever _calc the test installs, in this
// process and at once, or runs the real helper program from a directory the test sets up.
#pragma once

#include "platform.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kestor::testing {

// A run that calls a _calc of the test's own in this process, when it is started; with no
// function it fails as a library that cannot be loaded.
class InProcessRun : public OptimiserRun {
 public:
  InProcessRun(CalcFunction calc, CalcRequest request, const QString& loadError) {
    if (!calc) {
      setEnd(End::LoadFailed, loadError);
      return;
    }
    calc(request.resultFile.c_str(), request.barLen.data(), request.lastBar, request.cutWidth,
         request.n, request.partLen.data(), request.partQty.data());
    setEnd(End::Completed);
  }
  bool waitForEnd(int) override { return true; }
  void stop() override {}
};

// A run of the helper program whose first wait lasts at least firstWaitMs, so that a
// test of a run that ends within the window's first wait holds on a loaded machine too.
class PatientRun : public ProcessRun {
 public:
  PatientRun(const QString& helperPath, const CalcRequest& request, int firstWaitMs)
      : ProcessRun(helperPath, request), firstWaitMs_(firstWaitMs) {}
  bool waitForEnd(int msecs) override {
    const int ms = msecs > firstWaitMs_ ? msecs : firstWaitMs_;
    firstWaitMs_ = 0;
    return ProcessRun::waitForEnd(ms);
  }

 private:
  int firstWaitMs_;
};

class FakePlatform : public Platform {
 public:
  struct Shown {
    QString text;
    Buttons buttons;
  };

  // Answers for the next questions, in order. A box with only OK needs no answer.
  void answer(Answer a) { answers_.push_back(a); }

  // Every message box shown so far, oldest first.
  const std::vector<Shown>& shown() const { return shown_; }
  QStringList texts() const {
    QStringList out;
    for (const auto& s : shown_) out << s.text;
    return out;
  }
  void clearShown() { shown_.clear(); }

  Answer message(QWidget*, const QString& text, Buttons buttons) override {
    shown_.push_back({text, buttons});
    if (onMessage) onMessage();
    if (buttons == Buttons::Ok) return Answer::Ok;
    // A question without a scripted answer is answered Cancel or No.
    if (answers_.empty()) return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }

  // Reports at once whether the viewer works.
  void openViewer(const QString& path, std::function<void(bool shown)> done) override {
    viewed.push_back(path);
    done(viewerWorks);
  }

  QDate today() override { return date; }

  std::unique_ptr<QPrinter> printer() override {
    if (pdfPath.isEmpty()) return nullptr;
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(pdfPath);
    return p;
  }

  // The print dialog: recorded; onChoosePrinter (when set) stands in for the user's
  // settings, and acceptPrinter for the answer.
  bool choosePrinter(QWidget*, QPrinter& printer) override {
    ++printerDialogs;
    if (onChoosePrinter) onChoosePrinter(printer);
    return acceptPrinter;
  }

  // The preview: Qt's preview widget draws the pages on its preview print engine, the
  // number of pages it would print is recorded, and it closes at once.
  void previewPrint(QWidget*, QPrinter& printer,
                    const std::function<void(QPrinter&)>& paint) override {
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&paint](QPrinter* target) { paint(*target); });
    preview.updatePreview();
    previewPages.push_back(preview.pageCount());
  }

  std::unique_ptr<OptimiserRun> startOptimiser(const CalcRequest& request) override {
    requests.push_back(request);
    if (!helperPath.isEmpty() && firstWaitMs > 0)
      return std::make_unique<PatientRun>(helperPath, request, firstWaitMs);
    if (!helperPath.isEmpty()) return std::make_unique<ProcessRun>(helperPath, request);
    return std::make_unique<InProcessRun>(calcFunction, request, calcError);
  }

  // Settings and records the tests use directly.
  std::function<void()> onMessage;  // runs while a message box is shown
  std::vector<QString> viewed;
  bool viewerWorks = true;
  QDate date{2026, 12, 22};
  QString pdfPath;  // empty: no printer available
  int printerDialogs = 0;
  bool acceptPrinter = true;
  std::function<void(QPrinter&)> onChoosePrinter;
  std::vector<int> previewPages;  // the pages of each preview shown, oldest first
  // The run: the helper program at helperPath when it is set, calcFunction otherwise.
  QString helperPath;
  int firstWaitMs = 0;  // with helperPath: the least time the window's first wait lasts
  CalcFunction calcFunction = nullptr;
  QString calcError = QStringLiteral("library not found");
  // Every run started, oldest first.
  std::vector<CalcRequest> requests;

 private:
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
};

}  // namespace kestor::testing
