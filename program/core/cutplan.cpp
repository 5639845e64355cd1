#include "cutplan.h"

#include "numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
  // The pieces are numbers with plus signs between them, each standing alone between
  // blanks; a plus sign inside a number is its exponent's ("1e+06"). A wrap puts a "+"
  // at the end of one line and another at the start of the next, so plus signs may
  // follow each other; two numbers may not.
  bool afterPiece = false;
  while (true) {
    while (!pieces.empty() && IsBlank(pieces.front())) pieces.remove_prefix(1);
    if (pieces.empty()) break;
    size_t end = 0;
    while (end < pieces.size() && !IsBlank(pieces[end])) ++end;
    const std::string_view item = pieces.substr(0, end);
    pieces.remove_prefix(end);
    if (item == "+") {
      afterPiece = false;
      continue;
    }
    const std::optional<double> len = Length(item, false);
    if (!len || afterPiece) return "a piece that is no length";
    p.pieces.push_back({*len, std::string(item), 0});
    afterPiece = true;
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

double TypedValue(float length) { return NumericValue(ShortForm(length)).value_or(0); }

void ParsePatternLines(const std::vector<std::string>& lines, CutPlan& plan,
                       const RunTables& run) {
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

  // The part lengths of the run by their pattern texts; a text that several lengths
  // share names none of them.
  std::map<std::string, std::vector<RunPart>, std::less<>> byText;
  for (const RunPart& part : run.parts) {
    std::vector<RunPart>& same = byText[PatternText(part.length)];
    if (std::none_of(same.begin(), same.end(),
                     [&](const RunPart& s) { return s.length == part.length; }))
      same.push_back(part);
  }

  // The distinct lengths, longest first, each with the pieces the plan cuts of it. A
  // length is keyed by its value and, for pieces of alike lengths, by their shared text,
  // so that such pieces never pass for a length of the table that has the same value.
  using Key = std::pair<double, std::string>;
  std::map<Key, CutLength, std::greater<>> byLength;
  std::vector<std::vector<Key>> keys(patterns.size());
  for (size_t k = 0; k < patterns.size(); ++k)
    for (CutPiece& piece : patterns[k].pieces) {
      Key key{piece.length, std::string()};
      CutLength entry{piece.length, piece.text, 0, {}, piece.text};
      const auto same = byText.find(piece.text);
      if (same != byText.end() && same->second.size() == 1) {
        entry.text = ShortForm(same->second.front().length);
        piece.length = TypedValue(same->second.front().length);
        key.first = piece.length;
        entry.length = piece.length;
      } else if (same != byText.end()) {
        key.second = piece.text;
        entry.text = piece.text + "*";
        entry.alike = same->second;
        std::sort(entry.alike.begin(), entry.alike.end(),
                  [](const RunPart& a, const RunPart& b) { return a.length > b.length; });
      }
      CutLength& l = byLength[key];
      if (l.text.empty()) l = entry;
      l.quantity += patterns[k].count;
      keys[k].push_back(key);
    }
  // A bar length the run's bar table tells unmistakably.
  for (CutPattern& p : patterns) {
    const float* found = nullptr;
    int matches = 0;
    for (const float& bar : run.bars)
      if (PatternText(bar) == p.barText && (!found || *found != bar)) {
        found = &bar;
        ++matches;
      }
    if (matches == 1) {
      p.bar = TypedValue(*found);
      p.barText = ShortForm(*found);
    }
  }

  std::map<Key, int, std::greater<>> kinds;
  for (const auto& [key, entry] : byLength) {
    kinds[key] = static_cast<int>(plan.lengths.size());
    plan.lengths.push_back(entry);
  }
  for (size_t k = 0; k < patterns.size(); ++k)
    for (size_t j = 0; j < patterns[k].pieces.size(); ++j)
      patterns[k].pieces[j].kind = kinds[keys[k][j]];
  plan.patterns = std::move(patterns);
}

std::string PatternText(float length) {
  // to_chars in the general format with precision 6 is printf's "%g" in the C locale.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(length),
                               std::chars_format::general, 6);
  return std::string(buf, r.ptr);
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
