// One optimiser run as the program hands it to the helper program kestor_calc: the
// library to load, the entry to call in it, the result file name and the entry's
// arguments, sent whole over the helper's standard input; and the helper's exit codes.
#pragma once

#include "table_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestor {

// The optimiser libraries the helper loads, by name only: lib<name>.so in the helper's
// own directory. The least-waste search and the least-stock search.
inline constexpr std::array<std::string_view, 2> kOptimiserNames = {"kestor_2", "kestor_ls"};
inline constexpr std::string_view kDefaultOptimiser = kOptimiserNames[0];

// True when name is one of kOptimiserNames.
bool IsOptimiserName(std::string_view name);

// True when name names a file in the working directory itself: not empty, at most
// kMaxResultFileName bytes, no slash, no NUL, and neither "." nor "..". The helper writes
// (and renames over) only such a file, so a request can never aim it elsewhere.
bool IsBareFileName(std::string_view name);

// The entries the helper calls, by these names. Calc: _calc, which every optimiser
// library has, with its seven arguments. Rack: _calc_rack of kestor_ls, a plan from the
// stock on hand (leaststock/kestor_ls.h), with the rack's stock and the part list.
enum class CalcEntry : uint8_t { Calc, Rack };
inline constexpr std::array<std::string_view, 2> kEntryNames = {"_calc", "_calc_rack"};

// The most stock lengths of a rack run (the rack's 100 and 4 to buy).
inline constexpr std::size_t kMaxRackStocks = 104;

// The stock of a rack run: stocks lengths in slots 0 to stocks - 1, the pieces on hand
// of each (-1: bought in any number), and the shortest leftover kept as an offcut.
struct RackStock {
  int16_t stocks = 0;
  std::array<float, kMaxRackStocks> stockLen{};
  std::array<int16_t, kMaxRackStocks> onHand{};
  float minOffcut = 0;
};

// The part tables of a request: slot 0, the lengths in slots 1 to n and the end mark of
// the descending search after them, for up to opt::MAX_PARTS lengths.
inline constexpr std::size_t kRequestPartSlots = opt::MAX_PARTS + 2;

struct CalcRequest {
  std::string optimiser{kDefaultOptimiser};
  CalcEntry entry = CalcEntry::Calc;
  std::string resultFile;
  std::array<float, opt::BAR_SLOTS> barLen{};
  int16_t lastBar = 0;
  float cutWidth = 0;
  int16_t n = 0;
  std::array<float, kRequestPartSlots> partLen{};
  std::array<int16_t, kRequestPartSlots> partQty{};
  // Rack runs only; the bar table and lastBar are then not used.
  RackStock rack;
};

// Exit codes of kestor_calc. 0: _calc was called and returned.
inline constexpr int kCalcExitBadRequest = 2;  // the request could not be read
inline constexpr int kCalcExitNoLibrary = 3;   // the library or its _calc could not be loaded

// The longest result file name a request carries (the longest name a directory entry can
// have), and the size of the longest request.
inline constexpr std::size_t kMaxResultFileName = 255;
inline constexpr std::size_t kMaxRequestSize = 2048 + kMaxResultFileName;

// The bytes of a request: a tag, the two names with their lengths, then the numbers in
// the machine's own byte order (both ends run on the same machine and are built
// together), floats bit for bit.
std::string EncodeCalcRequest(const CalcRequest& request);

// The request in bytes, which must be exactly one request as EncodeCalcRequest writes it;
// nullopt when they are not, or when the optimiser name is not one of kOptimiserNames,
// the entry is not one of CalcEntry, the result file name is not a bare file name
// (IsBareFileName), lastBar is outside 0 to 4, n outside 0 to 100, or a rack run's
// stocks outside 1 to kMaxRackStocks.
std::optional<CalcRequest> DecodeCalcRequest(std::string_view bytes);

}  // namespace kestor
