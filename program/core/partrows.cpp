#include "partrows.h"

#include "messages.h"
#include "numtext.h"

#include <algorithm>
#include <cmath>

namespace kestor {
namespace {

constexpr size_t kCapacity = 100;    // part lengths the table and the optimiser can take
constexpr double kMaxQuantity = 32767;  // quantities are 16-bit signed

}  // namespace

PartRowCheck::PartRowCheck(std::span<const float> lengths, std::span<const int16_t> quantities) {
  const size_t n = std::min(lengths.size(), quantities.size());
  for (size_t i = 0; i < n; ++i) table_.emplace_back(lengths[i], quantities[i]);
}

std::optional<EntryRefusal> PartRowCheck::take(std::string_view lengthText,
                                               std::string_view qtyText, int16_t multiplier) {
  using Field = EntryRefusal::Field;
  // The field checks of ADD, in its order: the length first, then the quantity.
  const std::optional<float> single = SingleValue(lengthText);
  if (!single) return EntryRefusal{kLengthNotDecimal, Field::Length};
  const std::optional<double> qtyValue = NumericValue(qtyText);
  if (!qtyValue || *qtyValue != std::floor(*qtyValue) || *qtyValue < 1)
    return EntryRefusal{kQtyNotInteger, Field::Qty};

  // Then what the table can take.
  const float L = *single;
  if (!(L > 0) || !std::isfinite(L)) return EntryRefusal{kLengthNotPositive, Field::Length};
  const double quantity = *qtyValue * multiplier;
  if (quantity > kMaxQuantity) return EntryRefusal{kQtyTooLarge, Field::Qty};
  const auto at = std::find_if(table_.begin(), table_.end(),
                               [L](const std::pair<float, int>& e) { return !(L < e.first); });
  if (at != table_.end() && at->first == L) {
    if (at->second + quantity > kMaxQuantity) return EntryRefusal{kMergeTooLarge, Field::Qty};
    at->second += static_cast<int>(quantity);
  } else {
    if (table_.size() >= kCapacity) return EntryRefusal{kTableFull, Field::Length};
    table_.emplace(at, L, static_cast<int>(quantity));
  }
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
