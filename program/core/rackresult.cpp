/*
 * Turns the bytes of a rack result into a RackResult in a single forward pass, or into nothing at
 * all. The text is cut into lines, and one shared index walks them while small lambdas match the
 * section headings and collect what lies between. The sections must therefore come in their fixed
 * order, and the first mismatch gives up the whole parse. The line views point into the caller's
 * bytes; pattern lines are copied into the result, so it outlives them.
 */
#include "rackresult.h"

#include "numtext.h"

#include <cmath>
#include <sstream>

namespace kestor {
namespace {

constexpr std::string_view kFirst = "RACK PLAN";

// A line end closes a line and opens none after it, so "a\r\n" gives one line, not two. An empty
// line in the middle is kept as an empty view.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// Runs of blanks count as one separator, so no field is empty. A tab does not separate.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The bound 9e15 lies below 2^53, where a double still holds whole numbers exactly, so the cast
// neither overflows nor rounds.
bool Count(std::string_view text, int64_t& out) {
  const auto v = NumericValue(text);
  if (!v || *v != std::floor(*v) || *v < 0 || *v > 9e15) return false;
  out = static_cast<int64_t>(*v);
  return true;
}

bool Length(std::string_view text, float& out) {
  const auto v = SingleValue(text);
  if (!v || !(*v > 0)) return false;
  out = *v;
  return true;
}

}  // namespace

bool IsRackResult(std::string_view bytes) {
  return bytes.substr(0, kFirst.size()) == kFirst &&
         (bytes.size() == kFirst.size() || bytes[kFirst.size()] == '\r' ||
          bytes[kFirst.size()] == '\n');
}

std::optional<RackResult> ParseRackResult(std::string_view bytes) {
  if (!IsRackResult(bytes)) return std::nullopt;
  const auto lines = Lines(bytes);
  RackResult r;
  size_t at = 1;
  auto header = [&](std::string_view h) { return at < lines.size() && lines[at++] == h; };
  // Stops on the closing heading without consuming it, so a header() call for the same text must
  // follow. False means the lines ran out first.
  auto section = [&](std::vector<std::string>& out, std::string_view until) {
    while (at < lines.size() && lines[at] != until) out.emplace_back(lines[at++]);
    return at < lines.size();
  };
  if (!header("FROM STOCK:") || !section(r.rackLines, "BUY:") || !header("BUY:") ||
      !section(r.buyLines, "STOCK:") || !header("STOCK:"))
    return std::nullopt;
  while (at < lines.size() && lines[at] != "OFFCUTS:") {
    const auto f = Fields(lines[at++]);
    RackResult::Stock s;
    // "RACK 6000 5 3" gives onHand 5 and used 3; "BUY 6000 2" gives used 2 and leaves onHand 0.
    if (f.size() == 4 && f[0] == "RACK") {
      s.rack = true;
      if (!Length(f[1], s.length) || !Count(f[2], s.onHand) || !Count(f[3], s.used))
        return std::nullopt;
    } else if (f.size() == 3 && f[0] == "BUY") {
      if (!Length(f[1], s.length) || !Count(f[2], s.used)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    r.stock.push_back(s);
  }
  auto pieces = [&](std::vector<RackResult::Pieces>& out, std::string_view until) {
    while (at < lines.size() && lines[at] != until) {
      const auto f = Fields(lines[at++]);
      RackResult::Pieces p;
      if (f.size() != 2 || !Length(f[0], p.length) || !Count(f[1], p.count) || p.count == 0)
        return false;
      out.push_back(p);
    }
    return at < lines.size();
  };
  // The last test guards the read of the totals line below, as "TOTAL:" may be the final line.
  if (!header("OFFCUTS:") || !pieces(r.offcuts, "NOT CUT:") || !header("NOT CUT:") ||
      !pieces(r.notCut, "TOTAL:") || !header("TOTAL:") || at >= lines.size())
    return std::nullopt;
  const auto f = Fields(lines[at++]);
  if (f.size() != 3) return std::nullopt;
  const auto b = NumericValue(f[0]), w = NumericValue(f[1]), o = NumericValue(f[2]);
  if (!b || !w || !o) return std::nullopt;
  r.bought = *b;
  r.waste = *w;
  r.offcutLength = *o;
  // Nothing but an empty last line may follow.
  while (at < lines.size()) {
    if (!lines[at++].empty()) return std::nullopt;
  }
  return r;
}

}  // namespace kestor
