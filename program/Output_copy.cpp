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
#include <vector>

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
    // The same rows as an HTML table, the header row in header cells.
    const std::vector<std::vector<std::string>> rows = PlanTable(plan);
    QString html = QStringLiteral("<table>");
    for (size_t r = 0; r < rows.size(); ++r) {
      const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
      html += QStringLiteral("<tr>");
      for (const std::string& field : rows[r])
        html += QStringLiteral("<%1>%2</%1>").arg(cell, Html(field));
      html += QStringLiteral("</tr>");
    }
    mime->setHtml(html + QStringLiteral("</table>"));
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(mime.release());
}

}  // namespace kestor
