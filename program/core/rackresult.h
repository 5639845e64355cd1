// Reading the result file of a rack run (written by _calc_rack of kestor_ls into the
// result file "tmp.out"): the pattern lines cut from the rack and those cut from bought
// lengths, one line per stock length of the run (rack or bought, with the pieces used),
// the offcuts to keep, the pieces not cut and the totals. The format, line by line:
//   RACK PLAN / FROM STOCK: / pattern lines / BUY: / pattern lines / STOCK: /
//   "RACK <length> <on hand> <used>" or "BUY <length> <bought>" per stock length /
//   OFFCUTS: / "<length> <count>" lines / NOT CUT: / "<length> <count>" lines / TOTAL: /
//   "<bought length> <waste> <offcut length>"
// Lines end with CR LF (LF alone is read too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

struct RackResult {
  struct Stock {
    bool rack = false;
    float length = 0;
    int64_t onHand = 0;  // rack lengths only
    int64_t used = 0;    // pieces cut (rack) or bought
  };
  struct Pieces {
    float length = 0;
    int64_t count = 0;
  };
  // Pattern lines as the file writes them (a wrapped pattern takes several lines).
  std::vector<std::string> rackLines;
  std::vector<std::string> buyLines;
  std::vector<Stock> stock;
  std::vector<Pieces> offcuts;
  std::vector<Pieces> notCut;
  double bought = 0;
  double waste = 0;
  double offcutLength = 0;

  bool complete() const { return notCut.empty(); }
};

// True when the bytes begin as a rack result file does.
bool IsRackResult(std::string_view bytes);

// The rack result in the bytes, or nullopt when they are not one whole such file.
std::optional<RackResult> ParseRackResult(std::string_view bytes);

}  // namespace kestor
