#include "parttable.h"

#include "messages.h"
#include "numtext.h"

#include <cmath>
#include <optional>

namespace kestor {

EntryCheck CheckEntry(std::string_view lengthText, std::string_view quantityText) {
  EntryCheck check;
  // A length that does not fit a stored (single-precision) length is no length at all.
  if (!SingleValue(lengthText)) {
    check.refusal = {kLengthNotDecimal, EntryField::Length};
    return check;
  }
  const std::optional<double> quantity = NumericValue(quantityText);
  if (!quantity || *quantity != std::floor(*quantity) || !(std::floor(*quantity) > 0)) {
    check.refusal = {kQtyNotInteger, EntryField::Quantity};
    return check;
  }
  check.length = *NumericValue(lengthText);
  check.quantity = std::floor(*quantity);
  return check;
}

int PartTable::find(float L) const {
  int a = 1;
  while (a < NextSlot && L < PartLen[a]) ++a;
  return a;
}

Refusal PartTable::refusal(double length, double quantity, int ignoredSlot) const {
  const float L = static_cast<float>(length);
  // The descending search ends at the first slot not above L; it needs every stored
  // length above 0 to stop at the end mark.
  if (!(L > 0) || !std::isfinite(L)) return {kLengthNotPositive, EntryField::Length};
  if (quantity > kMaxQuantity) return {kQtyTooLarge, EntryField::Quantity};
  const int a = find(L);
  const bool merges = a < NextSlot && PartLen[a] == L && a != ignoredSlot;
  if (merges) {
    if (PartQty[a] + quantity > kMaxQuantity) return {kMergeTooLarge, EntryField::Quantity};
  } else if (ignoredSlot == 0 && NextSlot > kCapacity) {
    return {kTableFull, EntryField::Length};
  }
  return {};
}

PartTable::Placed PartTable::insert(double length, int16_t quantity) {
  // All comparisons are between single-precision values: two entries that round to the
  // same stored length are the same length.
  const float L = static_cast<float>(length);
  if (!(L > 0) || !std::isfinite(L)) return {};  // refusal() refuses these
  int a = 1;
  while (L < PartLen[a]) ++a;
  if (L == PartLen[a]) {
    PartQty[a] = static_cast<int16_t>(PartQty[a] + quantity);
    entered_[a] = length;
    return {a, true};
  }
  if (NextSlot > kCapacity) return {};  // no room: refusal() refuses this as well
  ++NextSlot;
  for (int i = NextSlot; i >= a + 1; --i) {
    PartLen[i] = PartLen[i - 1];
    PartQty[i] = PartQty[i - 1];
    entered_[i] = entered_[i - 1];
  }
  PartLen[a] = L;
  PartQty[a] = quantity;
  entered_[a] = length;
  return {a, false};
}

PartTable::Added PartTable::add(std::string_view lengthText, std::string_view quantityText,
                                int16_t multiplier) {
  const EntryCheck check = CheckEntry(lengthText, quantityText);
  if (check.refusal) return {check.refusal, {}};
  const double quantity = check.quantity * multiplier;
  if (const Refusal r = refusal(check.length, quantity)) return {r, {}};
  const auto taken = static_cast<int16_t>(quantity);
  return {{}, insert(check.length, taken), taken};
}

void PartTable::remove(int slot) {
  if (slot < 1 || slot >= NextSlot) return;
  --NextSlot;
  for (int i = slot; i <= NextSlot; ++i) {
    PartLen[i] = PartLen[i + 1];
    PartQty[i] = PartQty[i + 1];
    entered_[i] = entered_[i + 1];
  }
  PartLen[NextSlot + 1] = 0;
}

void PartTable::clear() {
  NextSlot = 1;
  for (float& length : PartLen) length = 0;
  for (double& length : entered_) length = 0;
}

std::string PartTable::lineText(int slot) const {
  return DisplayForm(entered_[slot]) + " " + DisplayForm(static_cast<double>(PartQty[slot]));
}

double PartTable::selectionLength(int slot) const {
  // The line's length as entered rounds to the stored one and rebuilds the same line;
  // should the two ever differ, the stored value itself is taken.
  const float stored = PartLen[slot];
  return static_cast<float>(entered_[slot]) == stored ? entered_[slot] : double(stored);
}

}  // namespace kestor
