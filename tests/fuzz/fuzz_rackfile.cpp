// Reads arbitrary bytes as a rack file (stock.txt). Besides the sanitizers' checks it
// holds the reader to what the rack promises: a rack read is sorted by descending length
// with no length twice, holds at most 100 lengths of 1 to 32767 pieces each, and written
// back it reads again as the same rack; the file of the last take (stock.undo) read back
// from its own text is the same take; and the rack result reader takes any bytes without
// a fault.
#include "rack.h"
#include "rackresult.h"

#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)kestor::ParseRackResult(bytes);
  if (const auto take = kestor::ParseRackTakeText(bytes)) {
    const auto again = kestor::ParseRackTakeText(kestor::RackTakeText(*take));
    Check(again && again->taken == take->taken && again->added == take->added);
  }
  const auto rack = kestor::ParseRackText(bytes);
  if (!rack) return 0;
  const auto pieces = rack->pieces();
  Check(pieces.size() <= static_cast<size_t>(kestor::Rack::kCapacity));
  for (size_t i = 0; i < pieces.size(); ++i) {
    Check(pieces[i].length > 0 && pieces[i].count >= 1 && pieces[i].count <= kestor::Rack::kMaxCount);
    if (i > 0) Check(pieces[i].length < pieces[i - 1].length);
  }
  Check(rack->minOffcut() >= 0);
  const auto again = kestor::ParseRackText(kestor::RackText(*rack));
  Check(again && *again == *rack && again->minOffcutText() == rack->minOffcutText());
  return 0;
}
