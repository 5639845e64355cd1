// CUT: collects the bar lengths and the cut width, calls the optimiser once, and shows
// its plan in the result window. Also the result window itself, created on first use.
#include "Finput.h"

#include "Output.h"
#include "Printt.h"
#include "bars.h"
#include "messages.h"
#include "platform.h"
#include "resultreader.h"
#include "winfont.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace kestor {

Output* Finput::output() {
  if (!output_) {
    output_ = new Output(state_);
    adoptWindow(output_);
  }
  return output_;
}

void Finput::onCut() {
  // The call blocks the program; a CUT that arrives while it runs is not started again.
  static bool running = false;
  if (running) return;

  const int16_t barCountBefore = state_.BarCount;
  std::string barTexts[4];
  for (int i = 0; i < 4; ++i) barTexts[i] = lbar_[i]->text().toStdString();
  const std::string cutText = wcut_->text().toStdString();

  const CutCheck check = CheckCutInput({barTexts[0], barTexts[1], barTexts[2], barTexts[3]},
                                       state_.PartLen[1], cutText);
  // A run stopped by a check keeps the count of the lengths taken until then.
  state_.BarCount = check.BarCount;
  if (!check.ok) {
    platform_.message(this, QString::fromStdString(check.message), Platform::Buttons::Ok);
    if (check.focus == CutCheck::Focus::Bar) lbar_[check.barField]->setFocus();
    else if (check.focus == CutCheck::Focus::CutWidth) wcut_->setFocus();
    return;
  }

  // From here on a run that cannot complete changes nothing: the count, the button, the
  // result window and the report window stay as the last completed run left them.
  auto fail = [&](const QString& text) {
    state_.BarCount = barCountBefore;
    platform_.message(this, text, Platform::Buttons::Ok);
  };

  // The optimiser is loaded by the first CUT that gets this far.
  QString loadError;
  const CalcFunction calc = platform_.calc(&loadError);
  if (!calc) {
    QString text = QString::fromLatin1(kNoOptimiser);
    if (!loadError.isEmpty()) text += QStringLiteral("\n\n") + loadError;
    fail(text);
    return;
  }

  // A result file left by an earlier run must not pass for this run's result: if the
  // optimiser writes nothing, the file is missing and the run fails.
  const QString resultName = QString::fromLatin1(kResultFileName);
  if (QFileInfo::exists(resultName) && !QFile::remove(resultName)) {
    fail(QString::fromLatin1(kResultNotReplaced));
    return;
  }

  running = true;
  const QFont buttonFont = cut_->font();
  const QString buttonText = cut_->text();
  cut_->setFont(SansFont(18, true));
  cut_->setText(QStringLiteral("WAIT!"));
  // Paint the caption now: the call below keeps the event loop from running. Only
  // events that are not the user's are handled here, so no command starts before it.
  cut_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  float barLen[5];
  for (int i = 0; i < 5; ++i) barLen[i] = check.BarLen[static_cast<size_t>(i)];
  const QByteArray fileName = QFile::encodeName(resultName);
  calc(fileName.constData(), barLen, static_cast<int16_t>(check.BarCount - 1), check.cutWidth,
       static_cast<int16_t>(state_.NextSlot - 1), state_.PartLen, state_.PartQty);
  running = false;

  Output* const out = output();
  if (!out->LoadResult()) {
    cut_->setFont(buttonFont);
    cut_->setText(buttonText);
    fail(out->errorText());
    return;
  }
  printt()->show();
  printt()->setCutToLengthEnabled(true);
  out->show();
  cut_->setFont(SansFont(10));
  cut_->setText(QStringLiteral("CUT"));
  out->raise();
  out->activateWindow();
}

}  // namespace kestor
