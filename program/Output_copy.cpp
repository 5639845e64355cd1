// The plan of the result window onto the clipboard as a table (Ctrl+C, and the list's
// context menu): one row per pattern with its count, bar length, pieces and residue under
// a header row, as tab-separated text and as an HTML table, so that a spreadsheet puts
// each figure in a cell of its own.
#include "Output.h"

#include "Diagram.h"
#include "csvtable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QMimeData>

#include <memory>
#include <string>

namespace kestor {
namespace {

QString Html(const std::string& text) { return QString::fromLocal8Bit(text).toHtmlEscaped(); }

}  // namespace

void Output::buildCopyAction() {
  auto* copy = new QAction(QStringLiteral("Copy plan"), this);
  copy->setObjectName(QStringLiteral("CopyPlan"));
  copy->setShortcut(QKeySequence::Copy);
  // A locked text box that has the focus copies its own text, as text boxes do.
  copy->setShortcutContext(Qt::WindowShortcut);
  addAction(copy);
  list_->addAction(copy);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copy, &QAction::triggered, this, &Output::copyPlan);
}

void Output::copyPlan() {
  const CutPlan plan = PlanOfResultWindow(*this);
  auto mime = std::make_unique<QMimeData>();
  if (!plan.ok()) {
    // Lines that are no patterns are copied as they stand, one a row.
    mime->setText(listEntries().join(QLatin1Char('\n')) + QLatin1Char('\n'));
  } else {
    mime->setText(QString::fromLocal8Bit(PlanClipboardText(plan)));
    QString html = QStringLiteral("<table><tr>");
    for (std::string_view name : kCsvPatternHeader)
      html += QStringLiteral("<th>") + Html(std::string(name)) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const CutPattern& p : plan.patterns) {
      std::string pieces;
      for (const CutPiece& piece : p.pieces) pieces += (pieces.empty() ? "" : " + ") + piece.text;
      html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                  .arg(p.count)
                  .arg(Html(p.barText), Html(pieces), Html(p.residueText));
    }
    mime->setHtml(html + QStringLiteral("</table>"));
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(mime.release());
}

}  // namespace kestor
