#include "cutplan.h"

#include "numtext.h"

#include <cmath>
#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace kestor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A number of the pattern text: numeric, finite, and above 0 unless zeroAllowed.
std::optional<double> Length(std::string_view text, bool zeroAllowed) {
  const std::optional<double> v = NumericValue(text);
  if (!v || !std::isfinite(*v) || *v < 0 || (*v == 0 && !zeroAllowed)) return std::nullopt;
  return v;
}

// One pattern from its text with the continuation lines joined on; an empty string on
// success, otherwise what is wrong with it.
std::string ParsePattern(std::string_view text, CutPattern& p) {
  const size_t x = text.find(" x ");
  if (x == std::string_view::npos) return "no count";
  const std::string_view countText = Trim(text.substr(0, x));
  const std::optional<double> count = NumericValue(countText);
  if (!count || *count != std::floor(*count) || *count < 1 || *count > 2147483647.0)
    return "no count";
  p.count = static_cast<int>(*count);
  text.remove_prefix(x + 3);

  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return "no bar length";
  p.barText = std::string(Trim(text.substr(0, eq)));
  const std::optional<double> bar = Length(p.barText, false);
  if (!bar) return "no bar length";
  p.bar = *bar;
  text.remove_prefix(eq + 1);

  const size_t semi = text.find(';');
  if (semi == std::string_view::npos) return "no residue";
  std::string_view pieces = text.substr(0, semi);
  std::string_view rest = Trim(text.substr(semi + 1));
  // A wrap puts a "+" at the end of one line and another at the start of the next, so an
  // empty item between two plus signs is no piece.
  while (!pieces.empty()) {
    const size_t plus = pieces.find('+');
    const std::string_view item = Trim(pieces.substr(0, plus));
    if (!item.empty()) {
      const std::optional<double> len = Length(item, false);
      if (!len) return "a piece that is no length";
      p.pieces.push_back({*len, std::string(item), 0});
    }
    if (plus == std::string_view::npos) break;
    pieces.remove_prefix(plus + 1);
  }

  constexpr std::string_view kResidue = "residue";
  if (rest.substr(0, kResidue.size()) != kResidue) return "no residue";
  rest = Trim(rest.substr(kResidue.size()));
  const std::optional<double> residue = Length(rest, true);
  if (!residue) return "no residue";
  p.residue = *residue;
  p.residueText = std::string(rest);
  return {};
}

}  // namespace

void ParsePatternLines(const std::vector<std::string>& lines, CutPlan& plan) {
  plan.patterns.clear();
  plan.lengths.clear();
  plan.error.clear();

  // Joins each pattern with its continuation lines, remembering its first line.
  std::vector<std::pair<size_t, std::string>> texts;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (Trim(line).empty()) continue;
    if (IsBlank(line.front())) {
      if (texts.empty()) {
        plan.error = "line 1 continues no pattern";
        return;
      }
      texts.back().second += ' ';
      texts.back().second += line;
    } else if (IsDigit(line.front())) {
      texts.emplace_back(i, line);
    } else {
      plan.error = "line " + std::to_string(i + 1) + " is no cutting pattern";
      return;
    }
  }

  std::vector<CutPattern> patterns(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string why = ParsePattern(texts[k].second, patterns[k]);
    if (!why.empty()) {
      plan.error = "line " + std::to_string(texts[k].first + 1) + ": " + why;
      return;
    }
  }

  // The distinct lengths, longest first, with the pieces the plan cuts of each.
  std::map<double, CutLength, std::greater<>> byLength;
  for (const CutPattern& p : patterns)
    for (const CutPiece& piece : p.pieces) {
      CutLength& l = byLength[piece.length];
      if (l.text.empty()) l = {piece.length, piece.text, 0};
      l.quantity += p.count;
    }
  std::map<double, int, std::greater<>> kinds;
  for (const auto& [length, entry] : byLength) {
    kinds[length] = static_cast<int>(plan.lengths.size());
    plan.lengths.push_back(entry);
  }
  for (CutPattern& p : patterns)
    for (CutPiece& piece : p.pieces) piece.kind = kinds[piece.length];
  plan.patterns = std::move(patterns);
}

std::string WasteShare(double totalLength, double totalWaste) {
  if (!(totalLength > 0)) return {};
  // to_chars keeps the point whatever the locale of the program.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, 100.0 * totalWaste / totalLength,
                               std::chars_format::fixed, 1);
  return std::string(buf, r.ptr) + " %";
}

}  // namespace kestor
