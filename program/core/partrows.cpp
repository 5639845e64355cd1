/*
 * Runs CSV rows in order through one copy of the part table, so equal lengths add up across rows
 * and the first refusal ends the check.
 */
#include "partrows.h"

#include "messages.h"

namespace kestor {

Refusal PartRowCheck::take(std::string_view lengthText, std::string_view qtyText,
                           int16_t multiplier) {
  const PartTable::Added added = table_.add(lengthText, qtyText, multiplier);
  if (added.refusal) return added.refusal;
  lastQuantity_ = added.quantity;
  return {};
}

CsvPartsToTake CheckCsvParts(std::string_view text, const PartTable& table, int16_t multiplier) {
  CsvPartsToTake out;
  auto refuse = [&out](int line, const char* why) {
    out.rows.clear();
    out.message = std::string(kCsvBadLine) + std::to_string(line) + ": " + why;
    return out;
  };
  CsvPartList list = CsvParts(ParseCsv(text));
  PartRowCheck check(table);
  for (CsvPartRow& row : list.rows) {
    if (const Refusal refusal = check.take(row.length, row.quantity, multiplier))
      return refuse(row.line, refusal.message);
    // A quantity text "3.0" with multiplier 2 becomes "6" here, so the multiplier must not be
    // applied again.
    row.quantity = std::to_string(check.lastQuantity());
  }
  // Tested after the rows, so a refusal by the table is reported before the list's own error.
  if (!list.ok()) return refuse(list.errorLine, list.error);
  out.rows = std::move(list.rows);
  return out;
}

}  // namespace kestor
