// An independent checker of rack result files: it reads the file as its format says and
// checks it against the call it came from, in exact arithmetic of its own. Every line ends
// CR LF; every pattern fits its stock length (pieces and the cuts between them summed
// exactly, within the length + 0.001) and prints the residue its pieces leave; no rack
// length is used more often than on hand, and the stock lines say how often each length
// is used; every part is cut exactly its quantity less the pieces listed as not cut; the
// offcuts are exactly the leftovers of at least MIN OFFCUT, and the totals add up.
#pragma once

#include "plan_checker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kestor::ls::testing {

// A rack run in the form _calc_rack takes it.
struct RackCall {
  std::vector<float> stock;
  std::vector<int16_t> on_hand;  // -1: bought
  float min_offcut = 0.0f;
  float cut = 0.0f;
  std::vector<float> len{0.0f};  // slot 0 unused
  std::vector<int16_t> qty{0};
  int16_t n() const { return static_cast<int16_t>(len.size() - 1); }
  bool buys() const {
    return std::find(on_hand.begin(), on_hand.end(), int16_t{-1}) != on_hand.end();
  }
};

struct RackCheck {
  bool ok = false;
  std::string message;
  double bought = 0.0;
  double waste = 0.0;
  long not_cut = 0;       // pieces not cut
  long rack_pieces = 0;   // rack pieces cut
};

namespace rack_detail {

__extension__ typedef __int128 Wide;

// Numbers as whole multiples of 2^-kShift; floats of a workshop's lengths are exact so.
constexpr int kShift = 60;

inline bool to_wide(double v, Wide& out) {
  const long double scaled = std::ldexp(static_cast<long double>(v), kShift);
  if (std::floor(scaled) != scaled || std::fabs(scaled) > std::ldexp(1.0L, 120)) return false;
  const long double high = std::ldexp(1.0L, 60);
  const long double top = std::floor(scaled / high);
  out = static_cast<Wide>(static_cast<long long>(top)) * (static_cast<Wide>(1) << 60) +
        static_cast<Wide>(static_cast<long long>(scaled - top * high));
  return true;
}

inline double from_wide(Wide w) {
  return static_cast<double>(std::ldexp(static_cast<long double>(w), -kShift));
}

inline std::vector<std::string> split_lines(const std::string& bytes, bool& crlf) {
  std::vector<std::string> lines;
  crlf = true;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) {
      crlf = false;
      lines.push_back(bytes.substr(pos));
      break;
    }
    if (end == pos || bytes[end - 1] != '\r') crlf = false;
    lines.push_back(bytes.substr(pos, end - pos - (end > pos ? 1 : 0)));
    pos = end + 1;
  }
  return lines;
}

}  // namespace rack_detail

inline RackCheck check_rack_file(const RackCall& call, const std::string& bytes) {
  using namespace rack_detail;
  RackCheck check;
  auto fail = [&](const std::string& why) {
    check.ok = false;
    check.message = why;
    return check;
  };
  bool crlf = false;
  std::vector<std::string> lines = split_lines(bytes, crlf);
  if (!crlf) return fail("a line does not end CR LF");
  // Wrapped pattern texts back into one line each.
  std::vector<std::string> joined;
  for (const std::string& l : lines) {
    // A wrap starts with 12 blanks (a wrap after the last piece holds only the residue).
    if (l.rfind("            ", 0) == 0 && !joined.empty()) joined.back() += "\n" + l;
    else joined.push_back(l);
  }
  size_t at = 0;
  auto expect = [&](const char* header) { return at < joined.size() && joined[at++] == header; };
  if (!expect("RACK PLAN")) return fail("no first line");
  const int n = call.n();
  std::vector<long> cut_pieces(static_cast<size_t>(n) + 1, 0);
  std::vector<long> used(call.stock.size(), 0);
  std::map<double, long> offcuts;  // exact leftover, rounded down to float
  Wide cut = 0, tolerance = 0, minimum = 0;
  to_wide(call.cut, cut);
  {  // 0.001 is no multiple of 2^-60: the whole number of them not above it
    const long double t = std::ldexp(0.001L, kShift);
    tolerance = static_cast<Wide>(static_cast<long long>(std::floor(t)));
  }
  to_wide(call.min_offcut, minimum);
  double waste = 0.0, bought = 0.0;
  for (int part = 0; part < 2; ++part) {
    if (!expect(part == 0 ? "FROM STOCK:" : "BUY:")) return fail("no pattern section");
    while (at < joined.size() && joined[at].find(" x ") != std::string::npos &&
           joined[at].find(':') == std::string::npos) {
      const std::string line = joined[at++];
      const size_t x = line.find(" x ");
      const long times = std::stol(line.substr(0, x));
      const std::string text = line.substr(x + 3);
      const size_t eq = text.find(" = ");
      const size_t semi = text.find("; residue ");
      if (eq == std::string::npos || semi == std::string::npos) return fail("pattern form: " + line);
      const std::string bar_text = text.substr(0, eq);
      int s = -1;
      for (size_t k = 0; k < call.stock.size(); ++k) {
        const bool is_bought = call.on_hand[k] < 0;
        if (is_bought == (part == 1) && format_g(call.stock[k]) == bar_text) s = static_cast<int>(k);
      }
      if (s < 0) return fail("unknown stock in: " + line);
      std::vector<std::string> pieces;
      std::istringstream words(text.substr(eq + 3, semi - eq - 3));
      std::string w;
      while (words >> w) {
        if (w != "+") pieces.push_back(w);
      }
      Wide stock_wide = 0;
      if (!to_wide(call.stock[static_cast<size_t>(s)], stock_wide)) return fail("scale");
      Wide left = stock_wide;
      int last = 1;
      for (const std::string& p : pieces) {
        int i = 0;
        for (int k = 1; k <= n; ++k) {
          if (format_g(call.len[static_cast<size_t>(k)]) == p) i = k;
        }
        if (i == 0) return fail("unknown piece " + p + " in: " + line);
        if (i < last) return fail("not longest first: " + line);
        last = i;
        Wide len = 0;
        to_wide(call.len[static_cast<size_t>(i)], len);
        left -= len + cut;
        cut_pieces[static_cast<size_t>(i)] += times;
      }
      // Pieces and the cuts between them within the length + 0.001.
      const Wide over = pieces.empty() ? -left : -(left + cut);
      if (over > tolerance) return fail("does not fit: " + line);
      const double leftover = from_wide(left);
      const float residue = leftover > 0 ? static_cast<float>(leftover) : 0.0f;
      if (kestor::testing::ExpectedPatternText(bar_text, pieces, format_g(residue)) != text)
        return fail("pattern text or residue: " + line);
      used[static_cast<size_t>(s)] += times;
      if (part == 1) bought += static_cast<double>(call.stock[static_cast<size_t>(s)]) * static_cast<double>(times);
      else check.rack_pieces += times;
      if (call.min_offcut > 0 && left >= minimum) {
        float f = static_cast<float>(leftover);
        if (static_cast<double>(f) > leftover) f = std::nextafter(f, 0.0f);
        offcuts[static_cast<double>(f)] += times;
      } else if (leftover > 0) {
        waste += leftover * static_cast<double>(times);
      }
    }
  }
  if (!expect("STOCK:")) return fail("no STOCK:");
  for (size_t k = 0; k < call.stock.size(); ++k) {
    if (at >= joined.size()) return fail("stock lines end early");
    std::istringstream words(joined[at++]);
    std::string kind;
    double length = 0;
    long a = 0, b = -1;
    words >> kind >> length >> a;
    if (call.on_hand[k] < 0) {
      if (kind != "BUY" || static_cast<float>(length) != call.stock[k] || a != used[k])
        return fail("stock line " + joined[at - 1]);
    } else {
      words >> b;
      if (kind != "RACK" || static_cast<float>(length) != call.stock[k] || a != call.on_hand[k] ||
          b != used[k])
        return fail("stock line " + joined[at - 1]);
      if (used[k] > call.on_hand[k]) return fail("rack length used beyond its count");
    }
  }
  if (!expect("OFFCUTS:")) return fail("no OFFCUTS:");
  std::map<double, long> listed;
  while (at < joined.size() && joined[at] != "NOT CUT:") {
    std::istringstream words(joined[at++]);
    double length = 0;
    long count = 0;
    words >> length >> count;
    listed[static_cast<double>(static_cast<float>(length))] += count;
  }
  if (listed != offcuts) return fail("offcuts do not match the leftovers");
  if (!expect("NOT CUT:")) return fail("no NOT CUT:");
  std::vector<long> not_cut(static_cast<size_t>(n) + 1, 0);
  while (at < joined.size() && joined[at] != "TOTAL:") {
    std::istringstream words(joined[at++]);
    double length = 0;
    long count = 0;
    words >> length >> count;
    int i = 0;
    for (int k = 1; k <= n; ++k) {
      if (call.len[static_cast<size_t>(k)] == static_cast<float>(length)) i = k;
    }
    if (i == 0 || count <= 0) return fail("not-cut line " + joined[at - 1]);
    not_cut[static_cast<size_t>(i)] += count;
    check.not_cut += count;
  }
  for (int i = 1; i <= n; ++i) {
    if (cut_pieces[static_cast<size_t>(i)] + not_cut[static_cast<size_t>(i)] != call.qty[static_cast<size_t>(i)])
      return fail("part " + format_g(call.len[static_cast<size_t>(i)]) + " not cut exactly its quantity");
  }
  if (!expect("TOTAL:") || at + 1 != joined.size()) return fail("no TOTAL: at the end");
  std::istringstream words(joined[at]);
  double t_bought = -1, t_waste = -1, t_offcut = -1;
  words >> t_bought >> t_waste >> t_offcut;
  double offcut_total = 0.0;
  for (const auto& [length, count] : offcuts) offcut_total += length * static_cast<double>(count);
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
  if (!near(t_bought, bought) || !near(t_waste, waste) || !near(t_offcut, offcut_total))
    return fail("totals: " + joined[at]);
  check.ok = true;
  check.bought = bought;
  check.waste = waste;
  return check;
}

}  // namespace kestor::ls::testing
