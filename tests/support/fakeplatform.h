// A stand-in for the desktop services in window tests: message boxes are answered from a
// script and recorded, the viewer and the date are recorded or fixed, the printer writes a
// PDF file, and _calc is whatever function the test installs.
#pragma once

#include "platform.h"

#include <QPrinter>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace kestor::testing {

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
  // Questions asked without a scripted answer (each was answered Cancel or No).
  int unscripted() const { return unscripted_; }

  Answer message(QWidget*, const QString& text, Buttons buttons) override {
    shown_.push_back({text, buttons});
    if (onMessage) onMessage();
    if (buttons == Buttons::Ok) return Answer::Ok;
    if (answers_.empty()) {
      ++unscripted_;
      return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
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

  CalcFunction calc(QString* error) override {
    ++calcLoads;
    if (!calcFunction && error) *error = calcError;
    return calcFunction;
  }

  // Settings and records the tests use directly.
  std::function<void()> onMessage;  // runs while a message box is shown
  std::vector<QString> viewed;
  bool viewerWorks = true;
  QDate date{2026, 12, 22};
  QString pdfPath;  // empty: no printer available
  CalcFunction calcFunction = nullptr;
  QString calcError = QStringLiteral("library not found");
  int calcLoads = 0;

 private:
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
  int unscripted_ = 0;
};

}  // namespace kestor::testing
