#include "partrows.h"

#include "messages.h"

#include <algorithm>

namespace kestor {
namespace {

EntryRefusal FromRefusal(const Refusal& refusal) {
  return {refusal.message, refusal.field == EntryField::Length ? EntryRefusal::Field::Length
                                                               : EntryRefusal::Field::Qty};
}

}  // namespace

PartRowCheck::PartRowCheck(std::span<const float> lengths, std::span<const int16_t> quantities) {
  const size_t n = std::min(lengths.size(), quantities.size());
  for (size_t i = 0; i < n; ++i) table_.insert(lengths[i], quantities[i]);
}

std::optional<EntryRefusal> PartRowCheck::take(std::string_view lengthText,
                                               std::string_view qtyText, int16_t multiplier) {
  // The field checks of ADD, in its order (the length first, then the quantity), then
  // what the table can take, by the part table's own rules.
  const EntryCheck entry = CheckEntry(lengthText, qtyText);
  if (entry.refusal) return FromRefusal(entry.refusal);
  const double quantity = entry.quantity * multiplier;
  if (const Refusal refusal = table_.refusal(entry.length, quantity))
    return FromRefusal(refusal);
  table_.insert(entry.length, static_cast<int16_t>(quantity));
  lastQuantity_ = static_cast<int16_t>(quantity);
  return std::nullopt;
}

CsvPartsToTake CheckCsvParts(std::string_view text, std::span<const float> lengths,
                             std::span<const int16_t> quantities, int16_t multiplier) {
  CsvPartsToTake out;
  auto refuse = [&out](int line, const char* why) {
    out.rows.clear();
    out.message = std::string(kCsvBadLine) + std::to_string(line) + ": " + why;
    return out;
  };
  CsvPartList list = CsvParts(ParseCsv(text));
  if (!list.ok()) return refuse(list.errorLine, list.error);
  PartRowCheck check(lengths, quantities);
  for (CsvPartRow& row : list.rows) {
    if (const std::optional<EntryRefusal> refusal = check.take(row.length, row.quantity, multiplier))
      return refuse(row.line, refusal->message);
    row.quantity = std::to_string(check.lastQuantity());
  }
  out.rows = std::move(list.rows);
  return out;
}

}  // namespace kestor
