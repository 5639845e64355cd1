/*
 * Turns one optimiser run into a flat string of bytes and back again. Encoding writes the tag, the
 * names with their lengths and the numbers one after another without padding; decoding reads them
 * in the same order through a bounds-checked cursor and refuses the whole request at the first
 * rule broken. The two functions share no description of the layout, so a change of field, type or
 * order in one must be made in the other.
 */
#include "calcrequest.h"

#include "table_limits.h"

#include <algorithm>
#include <cstring>

namespace kestor {
namespace {

constexpr std::string_view kTag = "KESTOR-CALC-2";

template <typename T>
void Put(std::string& out, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Reads the request's fields in order; any read past the end marks the whole read failed.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : s_(bytes) {}

  template <typename T>
  T get() {
    T value{};
    // take has already moved i_ past the value, hence the step back by sizeof(T) in the copy.
    // memcpy also serves values that stand at unaligned offsets.
    if (!take(sizeof(T))) return value;
    std::memcpy(&value, s_.data() + i_ - sizeof(T), sizeof(T));
    return value;
  }

  std::string_view text(std::size_t length) {
    if (!take(length)) return {};
    return s_.substr(i_ - length, length);
  }

  bool ok() const { return ok_; }
  bool atEnd() const { return i_ == s_.size(); }

 private:
  bool take(std::size_t n) {
    // i_ never passes the size, so the subtraction cannot wrap, whereas i_ + n might. Once failed,
    // every later read fails too, even one that would fit.
    if (!ok_ || s_.size() - i_ < n) {
      ok_ = false;
      return false;
    }
    i_ += n;
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool ok_ = true;
};

}  // namespace

bool IsOptimiserName(std::string_view name) {
  return std::find(kOptimiserNames.begin(), kOptimiserNames.end(), name) !=
         kOptimiserNames.end();
}

bool IsBareFileName(std::string_view name) {
  // The length 2 is given because the NUL would otherwise end the literal and go unsearched.
  return !name.empty() && name.size() <= kMaxResultFileName && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string EncodeCalcRequest(const CalcRequest& r) {
  std::string out(kTag);
  Put(out, static_cast<uint16_t>(r.optimiser.size()));
  out += r.optimiser;
  Put(out, static_cast<uint8_t>(r.entry));
  Put(out, static_cast<uint16_t>(r.resultFile.size()));
  out += r.resultFile;
  for (float v : r.barLen) Put(out, v);
  Put(out, r.lastBar);
  Put(out, r.cutWidth);
  Put(out, r.n);
  for (float v : r.partLen) Put(out, v);
  for (int16_t q : r.partQty) Put(out, q);
  if (r.entry == CalcEntry::Rack) {
    Put(out, r.rack.stocks);
    for (float v : r.rack.stockLen) Put(out, v);
    for (int16_t q : r.rack.onHand) Put(out, q);
    Put(out, r.rack.minOffcut);
  }
  return out;
}

std::optional<CalcRequest> DecodeCalcRequest(std::string_view bytes) {
  if (bytes.size() > kMaxRequestSize) return std::nullopt;
  Reader in(bytes);
  if (in.text(kTag.size()) != kTag) return std::nullopt;
  CalcRequest r;
  // If the length cannot be read, get gives 0 and text an empty view, so one check of ok() covers
  // both reads.
  const std::string_view optimiser = in.text(in.get<uint16_t>());
  if (!in.ok() || !IsOptimiserName(optimiser)) return std::nullopt;
  r.optimiser = optimiser;
  const uint8_t entry = in.get<uint8_t>();
  // Checked before the cast: with two entry names, 0 and 1 pass and 2 is refused.
  if (!in.ok() || entry >= kEntryNames.size()) return std::nullopt;
  r.entry = static_cast<CalcEntry>(entry);
  const std::string_view file = in.text(in.get<uint16_t>());
  if (!in.ok() || !IsBareFileName(file)) return std::nullopt;
  r.resultFile = file;
  // No check is needed between these reads: after a failure the rest give zeros, and ok() is
  // tested at the end.
  for (float& v : r.barLen) v = in.get<float>();
  r.lastBar = in.get<int16_t>();
  r.cutWidth = in.get<float>();
  r.n = in.get<int16_t>();
  for (float& v : r.partLen) v = in.get<float>();
  for (int16_t& q : r.partQty) q = in.get<int16_t>();
  if (r.entry == CalcEntry::Rack) {
    r.rack.stocks = in.get<int16_t>();
    for (float& v : r.rack.stockLen) v = in.get<float>();
    for (int16_t& q : r.rack.onHand) q = in.get<int16_t>();
    r.rack.minOffcut = in.get<float>();
    if (r.rack.stocks < 1 || static_cast<std::size_t>(r.rack.stocks) > kMaxRackStocks)
      return std::nullopt;
  }
  if (!in.ok() || !in.atEnd()) return std::nullopt;
  // n may equal MAX_PARTS, since the part tables have two slots more, for slot 0 and the end mark.
  if (r.lastBar < 0 || r.lastBar >= opt::BAR_SLOTS || r.n < 0 || r.n > opt::MAX_PARTS)
    return std::nullopt;
  return r;
}

}  // namespace kestor
