// An independent checker of written result files: it knows the job and the format, and
// nothing of either optimiser. It checks that every line ends with CR LF; that every
// pattern line reads "<times> x <bar> =  <piece> + ... ; residue <r>" with the wraps the
// format makes; that every pattern lists its pieces from the longest to the shortest and
// fits in real numbers (its pieces and the cuts between them, summed as exact rationals,
// take less than the bar plus 0.001) and prints as residue what truly remains after the
// last cut, rounded once to float; that every part is cut exactly its quantity; and that
// the bar lines and the totals are what the patterns add up to.
//
// A plan of kestor_2 is held to its own rule as well: each piece fits while its length is
// less than what is left plus 0.001 and takes its length plus the cut width, in float as
// that search keeps what is left, and the residue printed is what that leaves.
#pragma once

#include "ls_jobs.h"
#include "pattern_text.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace kestor::ls::testing {

struct CheckedPlan {
  std::string error;  // empty when the plan passed
  double stock = 0.0;
  long bars = 0;
  int longest_pattern = 0;  // most pieces in one pattern
};

inline std::string format_g(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

enum class Residues { exact, as_kestor_2_works_them_out };

inline CheckedPlan check_plan(const std::string& file, const jobs::CalcJob& job,
                              Residues residues = Residues::exact) {
  CheckedPlan out;
  auto fail = [&](const std::string& why) {
    out.error = why;
    return out;
  };
  // Lines, each ended by CR LF.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < file.size()) {
    const size_t end = file.find("\r\n", at);
    if (end == std::string::npos) return fail("text after the last CR LF");
    lines.push_back(file.substr(at, end - at));
    if (lines.back().find('\n') != std::string::npos ||
        lines.back().find('\r') != std::string::npos) {
      return fail("a bare line end in line " + std::to_string(lines.size()));
    }
    at = end + 2;
  }
  const int n = job.n();
  const int slots = job.last_bar + 1;
  std::vector<long> cut(n + 1, 0);
  std::vector<long long> used(slots, 0);
  double total_length = 0.0;
  double total_residue = 0.0;
  size_t k = 0;
  while (k < lines.size() && lines[k] != "BARS:") {
    // One pattern line with its wraps.
    std::string text = lines[k++];
    while (k < lines.size() && lines[k].rfind("            ", 0) == 0) text += "\n" + lines[k++];
    const size_t x = text.find(" x ");
    if (x == std::string::npos || x == 0) return fail("no times in: " + text);
    const long times = std::stol(text.substr(0, x));
    if (times < 1) return fail("times below 1: " + text);
    const std::string body = text.substr(x + 3);
    std::istringstream words(body);
    std::string bar_text, word;
    words >> bar_text >> word;
    if (word != "=") return fail("no '=' in: " + text);
    std::vector<std::string> pieces;
    std::string residue_text;
    while (words >> word) {
      if (word == "+") continue;
      if (word == ";") {
        words >> word >> residue_text;
        if (word != "residue") return fail("no residue in: " + text);
        break;
      }
      pieces.push_back(word);
    }
    if (kestor::testing::ExpectedPatternText(bar_text, pieces, residue_text) != body) {
      return fail("not as the format writes it: " + text);
    }
    int bar = -1;
    for (int b = 0; b < slots; ++b) {
      if (format_g(job.bar[b]) == bar_text) bar = b;
    }
    if (bar < 0) return fail("unknown bar: " + text);
    // Pieces from the longest to the shortest, each fitting what is left.
    float left = job.bar[bar];
    // What truly remains, as an exact rational (every float and double is one).
    mpq_class truly_left(static_cast<double>(job.bar[bar]));
    const mpq_class cut_width(static_cast<double>(job.cut));
    int last_part = 1;
    for (const std::string& p : pieces) {
      int part = 0;
      for (int i = 1; i <= n; ++i) {
        if (format_g(job.len[i]) == p) part = i;
      }
      if (part == 0) return fail("unknown piece " + p + " in: " + text);
      if (part < last_part) return fail("not longest first: " + text);
      last_part = part;
      const double len = job.len[part];
      if (residues == Residues::as_kestor_2_works_them_out &&
          !(len < static_cast<double>(left) + 0.001)) {
        return fail("does not fit: " + text);
      }
      left = static_cast<float>(static_cast<double>(left) - (len + static_cast<double>(job.cut)));
      truly_left -= mpq_class(len) + cut_width;
      cut[part] += times;
    }
    if (pieces.empty()) return fail("no piece in: " + text);
    // The last piece needs no cut after it.
    if (!(truly_left + cut_width + mpq_class(0.001) > 0)) {
      return fail("does not fit in real numbers, over by " +
                  format_g(mpq_class(-(truly_left + cut_width)).get_d()) + ": " + text);
    }
    const float true_residue = static_cast<float>(truly_left.get_d());
    const float worked_out = residues == Residues::exact ? true_residue : left;
    const float printed = worked_out < 0.0f ? 0.0f : worked_out;
    if (format_g(printed) != residue_text) {
      return fail("residue " + residue_text + " instead of " + format_g(printed) + ": " + text);
    }
    used[bar] += times;
    out.bars += times;
    out.longest_pattern = std::max<int>(out.longest_pattern, static_cast<int>(pieces.size()));
    total_length += static_cast<double>(job.bar[bar]) * static_cast<double>(times);
    total_residue += static_cast<double>(times) * static_cast<double>(printed);
  }
  for (int i = 1; i <= n; ++i) {
    const long want = job.qty[i] < 0 ? 0 : job.qty[i];
    if (cut[i] != want) {
      return fail("part " + std::to_string(i) + " cut " + std::to_string(cut[i]) + " times, " +
                  std::to_string(want) + " wanted");
    }
  }
  std::vector<std::string> closing{"BARS:"};
  char line[128];
  for (int b = 0; b < slots; ++b) {
    std::snprintf(line, sizeof line, "%lld  %6.2f", used[b], static_cast<double>(job.bar[b]));
    closing.push_back(line);
  }
  closing.push_back("TOTAL:");
  std::snprintf(line, sizeof line, "%6.2lf %6.2lf", total_length, total_residue);
  closing.push_back(line);
  if (std::vector<std::string>(lines.begin() + static_cast<long>(k), lines.end()) != closing) {
    return fail("the bar lines or totals differ from what the patterns add up to");
  }
  out.stock = total_length;
  return out;
}

}  // namespace kestor::ls::testing
