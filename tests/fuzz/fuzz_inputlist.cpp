// Reads arbitrary bytes as an input list file. Besides the sanitizers' checks it holds
// the reader to its promises: it always moves forward and stops, a failure stays, every
// record it yields is written back and read again as the same record, and the same bytes
// handed out in small chunks read exactly alike.
#include "inputlist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

using kestor::InputListReader;
using Status = InputListReader::Status;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckWrittenBack(const kestor::InputRecord& record) {
  const float length = static_cast<float>(record.length);
  if (!std::isfinite(length)) return;  // such a length never reaches the part table
  const std::string text =
      kestor::InputListText(std::vector<float>{length}, std::vector<int16_t>{record.quantity});
  InputListReader again(text);
  Check(again.next() == Status::Record);
  Check(again.record().quantity == record.quantity);
  if (std::isnormal(length)) {
    const double back = again.record().length;
    Check(std::fabs(back - length) <= 1e-6 * std::fabs(length));
  }
  Check(again.next() == Status::End);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  InputListReader reader(bytes);
  size_t last = 0;
  size_t records = 0;
  Status s;
  while ((s = reader.next()) == Status::Record) {
    Check(reader.offset() > last && reader.offset() <= size);
    last = reader.offset();
    // A record takes at least a digit, a separator and a digit, and records are
    // separated from each other.
    Check(++records * 4 <= size + 1);
    CheckWrittenBack(reader.record());
  }
  Check(reader.offset() <= size);
  Check(reader.next() == s);

  // The first byte chooses the chunk size of a second reading of the same bytes.
  const size_t step = size > 0 ? 1 + data[0] % 13 : 1;
  size_t at = 0;
  InputListReader chunked([&](char* buffer, size_t room) -> std::ptrdiff_t {
    const size_t n = std::min({step, room, size - at});
    std::copy_n(bytes.data() + at, n, buffer);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  InputListReader whole(bytes);
  Status a, b;
  do {
    a = whole.next();
    b = chunked.next();
    Check(a == b && whole.offset() == chunked.offset());
    if (a == Status::Record) {
      Check(whole.record().quantity == chunked.record().quantity);
      Check(std::memcmp(&whole.record().length, &chunked.record().length, sizeof(double)) == 0);
    }
  } while (a == Status::Record);
  return 0;
}
