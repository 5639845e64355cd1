// Reads arbitrary bytes as a CSV part list. Besides the sanitizers' checks it holds the
// reader to its promises: rows come in the order of their lines, the fields of every row
// written back as a CSV line read again as the same fields, and a part list that is taken
// holds only rows that the entry checks accept, in line order.
#include "csvtable.h"
#include "partrows.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kestor::CsvTable table = kestor::ParseCsv(text);
  int line = 0;
  for (const kestor::CsvRow& row : table.rows) {
    Check(row.line > line && !row.fields.empty());
    line = row.line;
    // A byte order mark at the start of a text is no part of it (or makes it UTF-16), so
    // a row written back with one in front would not read back the same.
    const std::string& first = row.fields[0];
    if (first.rfind("\xEF\xBB\xBF", 0) == 0 || first.rfind("\xFF\xFE", 0) == 0 ||
        first.rfind("\xFE\xFF", 0) == 0)
      continue;
    std::string again = kestor::CsvLine(row.fields, table.separator);
    again += "\r\n";
    const kestor::CsvTable back = kestor::ParseCsv(again, table.separator);
    Check(back.ok() && back.rows.size() == 1);
    // Line ends inside a field come back as LF, as the reader gives them.
    Check(back.rows[0].fields == row.fields);
  }
  if (table.ok()) Check(!table.error && table.errorLine == 0);
  else Check(table.errorLine >= 1);

  const kestor::PartTable empty;
  const kestor::CsvPartsToTake taken = kestor::CheckCsvParts(text, empty, 1);
  Check(taken.message.empty() || taken.rows.empty());
  kestor::PartRowCheck check(empty);
  int last = 0;
  for (const kestor::CsvPartRow& row : taken.rows) {
    Check(row.line > last);
    last = row.line;
    Check(!check.take(row.length, row.quantity));
  }
  return 0;
}
