// The rack result file: lines of text ending CR LF, written into a temporary file beside
// the target and renamed over it, so that it is never half written.
//
//   RACK PLAN                              first line: a plan from the stock on hand
//   FROM STOCK:                            the patterns cut from rack pieces, then
//   <times> x <pattern text>               in the pattern line form of every result file
//   BUY:                                   the patterns cut from bought lengths
//   <times> x <pattern text>
//   STOCK:                                 one line per stock length of the call, in
//   RACK <length> <on hand> <used>         its order: rack lengths with the pieces on
//   BUY <length> <bought>                  hand and used, lengths to buy with the number
//   OFFCUTS:                               leftovers of at least MIN OFFCUT, longest
//   <length> <count>                       first, each kept as a new piece of stock
//   NOT CUT:                               parts not cut, longest first, with the pieces
//   <length> <count>                       left (no line when everything is cut)
//   TOTAL:
//   <bought length> <waste> <offcut length>
//
// Lengths of the call are written with 9 significant digits (they read back as the same
// float); an offcut is the longest float not above the exact leftover, so that a piece
// put back on the rack is never longer than the stock it came from left; totals with 15.
#include "rack.h"
#include "replace_file.h"
#include "result_format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

namespace kestor::ls {

namespace {

// A text with printf-like appends.
struct Text {
  std::string chars;
  __attribute__((format(printf, 2, 3))) void append(const char* format, ...) {
    char piece[128];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (wanted > 0) chars.append(piece, static_cast<size_t>(std::min<int>(wanted, sizeof piece - 1)));
  }
};

// The patterns of one section (from the rack, or bought) as the pattern-line writer reads
// them: the pieces of a pattern are its counts of each part, longest first.
class Section final : public opt::PlanLines {
 public:
  Section(const RackJob& job, const RackPlan& plan, bool bought) {
    for (const RackPattern& p : plan.patterns) {
      if ((job.on_hand[static_cast<size_t>(p.stock)] == RackJob::kBought) != bought) continue;
      const size_t first = piece_.size();
      for (size_t i = 0; i < p.count.size(); ++i)
        piece_.insert(piece_.end(), static_cast<size_t>(p.count[i]), job.len[i]);
      first_.push_back(first);
      lines_.push_back({p.stock, p.times, static_cast<int>(piece_.size() - first),
                        p.leftover > 0.0 ? static_cast<float>(p.leftover) : 0.0f});
    }
  }
  int patterns() const override { return static_cast<int>(lines_.size()); }
  opt::PatternLine pattern(int i) const override { return lines_[static_cast<size_t>(i)]; }
  float piece_length(int i, int k) const override {
    return piece_[first_[static_cast<size_t>(i)] + static_cast<size_t>(k)];
  }

 private:
  std::vector<opt::PatternLine> lines_;
  std::vector<float> piece_;
  std::vector<size_t> first_;
};

float offcut_length(double leftover) {
  float f = static_cast<float>(leftover);
  if (static_cast<double>(f) > leftover) f = std::nextafter(f, 0.0f);
  return f;
}

}  // namespace

bool write_rack_file(const char* name, const RackJob& job, const RackPlan& plan) {
  opt::CNumericLocale c_numbers;
  opt::FileReplacement replacement;
  if (!opt::begin_replacement(replacement, name)) return false;
  std::FILE* const file = replacement.file;
  const RackArithmetic exact(job);

  std::vector<long> used(job.stock.size(), 0);
  std::map<float, long, std::greater<float>> offcuts;
  double bought = 0.0, waste = 0.0, offcut_total = 0.0;
  for (const RackPattern& p : plan.patterns) {
    const float length = job.stock[static_cast<size_t>(p.stock)];
    used[static_cast<size_t>(p.stock)] += p.times;
    if (job.on_hand[static_cast<size_t>(p.stock)] == RackJob::kBought)
      bought += static_cast<double>(length) * static_cast<double>(p.times);
    if (exact.is_offcut(job, p.leftover)) {
      const float off = offcut_length(p.leftover);
      offcuts[off] += p.times;
      offcut_total += static_cast<double>(off) * static_cast<double>(p.times);
    } else {
      waste += waste_of(job, exact, p.leftover) * static_cast<double>(p.times);
    }
  }
  opt::put_crlf_text(file, "RACK PLAN\nFROM STOCK:\n");
  opt::put_pattern_lines(file, job.stock.data(), Section(job, plan, false));
  opt::put_crlf_text(file, "BUY:\n");
  opt::put_pattern_lines(file, job.stock.data(), Section(job, plan, true));
  Text out;
  out.append("STOCK:\n");
  for (size_t s = 0; s < job.stock.size(); ++s) {
    if (job.on_hand[s] == RackJob::kBought)
      out.append("BUY %.9g %ld\n", static_cast<double>(job.stock[s]), used[s]);
    else
      out.append("RACK %.9g %ld %ld\n", static_cast<double>(job.stock[s]), job.on_hand[s], used[s]);
  }
  out.append("OFFCUTS:\n");
  for (const auto& [length, count] : offcuts) out.append("%.9g %ld\n", static_cast<double>(length), count);
  out.append("NOT CUT:\n");
  for (size_t i = 0; i < plan.not_cut.size() && i < job.len.size(); ++i) {
    if (plan.not_cut[i] > 0) out.append("%.9g %ld\n", static_cast<double>(job.len[i]), plan.not_cut[i]);
  }
  out.append("TOTAL:\n%.15g %.15g %.15g\n", bought, waste, offcut_total);
  opt::put_crlf_text(file, out.chars.c_str());
  return opt::commit_replacement(replacement);
}

}  // namespace kestor::ls
