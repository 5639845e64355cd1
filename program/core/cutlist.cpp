#include "cutlist.h"

#include "numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace kestor {
namespace {

// Sums that stay below this many units are exact in a double as well, so every mark
// converts back to the decimal it is.
constexpr int64_t kExactUnits = 1'000'000'000'000'000;  // 10^15

// A decimal as a whole number of units of 10^-scale: 1234.567 is 1234567 at scale 3.
struct Decimal {
  int64_t units = 0;
  int scale = 0;
};

// The shortest decimal that reads back as value; nullopt beyond 15 significant digits.
std::optional<Decimal> DecimalOf(double value) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return std::nullopt;
  Decimal d;
  bool point = false;
  int digits = 0;
  for (const char* c = buf; c != r.ptr; ++c) {
    if (*c == '-') return std::nullopt;  // lengths are not negative
    if (*c == '.') {
      point = true;
      continue;
    }
    if (d.units == 0 && *c == '0') {
      if (point) ++d.scale;
      continue;
    }
    if (++digits > 15) return std::nullopt;
    d.units = d.units * 10 + (*c - '0');
    if (point) ++d.scale;
  }
  return d;
}

int64_t Power10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The marks in whole units of one common scale; false where a number or a sum does not
// fit 15 digits, and the caller sums in double precision instead.
bool ExactCuts(const CutPattern& pattern, double cut, PatternCuts& out) {
  std::vector<Decimal> pieces;
  int scale = 0;
  const std::optional<Decimal> bar = DecimalOf(pattern.bar), width = DecimalOf(cut);
  if (!bar || !width) return false;
  scale = std::max(bar->scale, width->scale);
  for (const CutPiece& piece : pattern.pieces) {
    const std::optional<Decimal> d = DecimalOf(piece.length);
    if (!d) return false;
    pieces.push_back(*d);
    scale = std::max(scale, d->scale);
  }
  if (scale > 15) return false;
  const auto units = [&](const Decimal& d, int64_t& u) {
    const int64_t f = Power10(scale - d.scale);
    if (d.units > kExactUnits / f) return false;
    u = d.units * f;
    return true;
  };
  int64_t barUnits = 0, cutUnits = 0;
  if (!units(*bar, barUnits) || !units(*width, cutUnits)) return false;
  const double unit = static_cast<double>(Power10(scale));
  int64_t at = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    int64_t length = 0;
    if (!units(pieces[k], length)) return false;
    if (k > 0) at += cutUnits;
    at += length;
    if (at >= kExactUnits) return false;
    out.marks.push_back({static_cast<int>(k), pattern.pieces[k].length,
                         static_cast<double>(at) / unit});
  }
  const int64_t left = pieces.empty() ? barUnits : barUnits - at - cutUnits;
  out.offcut = left > 0 ? static_cast<double>(left) / unit : 0;
  return true;
}

}  // namespace

PatternCuts CutsOf(const CutPlan& plan, const CutPattern& pattern) {
  PatternCuts out;
  const double cut = std::max(0.0, TypedValue(plan.cutWidth));
  if (ExactCuts(pattern, cut, out)) return out;

  // Numbers beyond 15 digits: summed in double precision.
  out.marks.clear();
  double at = 0;
  for (size_t k = 0; k < pattern.pieces.size(); ++k) {
    if (k > 0) at += cut;
    at += pattern.pieces[k].length;
    out.marks.push_back({static_cast<int>(k), pattern.pieces[k].length, at});
  }
  const double left = pattern.pieces.empty() ? pattern.bar : pattern.bar - at - cut;
  out.offcut = left > 0 ? left : 0;
  return out;
}

std::string MarkText(double value) { return ShortForm(value); }

std::vector<PrintLine> CutListLines(const CutPlan& plan) {
  std::vector<PrintLine> out;
  // On paper the section's heading stays with what follows it, and each pattern, from
  // its heading to its offcut, stands on one page where a page can hold it.
  out.push_back(PrintLine("  CUT LIST:").keepWithNext());
  if (!plan.ok()) {
    out.push_back(PrintLine("  The plan cannot be listed: " + plan.error));
    out.emplace_back();
    return out;
  }
  out.push_back(PrintLine("  Marks from the start of the bar; every cut takes " +
                          MarkText(std::max(0.0, TypedValue(plan.cutWidth))) + ".")
                    .keepWithNext());
  out.push_back(PrintLine().keepWithNext());
  for (size_t i = 0; i < plan.patterns.size(); ++i) {
    const CutPattern& p = plan.patterns[i];
    const PatternCuts cuts = CutsOf(plan, p);
    out.push_back(PrintLine("  Pattern " + std::to_string(i + 1) + ":  " + std::to_string(p.count) +
                            " x " + p.barText)
                      .keepWithNext());
    out.push_back(PrintLine().text("Piece").zone().text("Mark").keepWithNext());
    for (const CutMark& m : cuts.marks) {
      const CutPiece& piece = p.pieces[static_cast<size_t>(m.piece)];
      const CutLength& l = plan.lengths[static_cast<size_t>(piece.kind)];
      PrintLine line;
      // A piece of lengths that print alike keeps the name the sheet gives it.
      if (!l.alike.empty()) line.text(" " + l.text + " ");
      else line.number(m.length);
      out.push_back(line.zone().number(m.mark).keepWithNext());
    }
    out.push_back(PrintLine().text("Offcut").zone().number(cuts.offcut));
    out.emplace_back();
  }
  // What a "*" stands for, and that the marks after it are measured with its text.
  for (const CutLength& l : plan.lengths) {
    if (l.alike.empty()) continue;
    std::string members;
    for (const RunPart& part : l.alike)
      members += (members.empty() ? "" : " or ") + ShortForm(part.length);
    out.push_back(PrintLine("  " + l.text + " is " + members + ", which the plan prints alike; " +
                            "marks after it are measured with " + l.printed + "."));
    out.emplace_back();
  }
  return out;
}

}  // namespace kestor
