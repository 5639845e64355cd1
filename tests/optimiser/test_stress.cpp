// Seeded random inputs, inside and outside what the program passes: every call returns
// 0, writes nothing into the caller's tables but n, and every file it writes reads as a
// result file. For inputs the program could pass, the file also places every piece.
#include "optimiser_test_support.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>

namespace kestor::opt::testing {
namespace {

// The bar, the pieces and the residue stay as the text read, so that RenderPattern can rebuild the
// pattern character for character. Only times is converted, since it is checked against its own
// decimal form at once.
struct ParsedPattern {
  long times = 0;
  std::string bar;
  std::vector<std::string> pieces;
  std::string residue;
};

// ParseResultFile appends to the vectors and clears nothing, so each call needs a fresh object.
// bars follows the order of the bar table, with one entry for each index from 0 to last_bar.
struct ParsedFile {
  std::vector<ParsedPattern> patterns;
  std::vector<std::pair<long long, double>> bars;  // count, bar length
  double total_length = 0;
  double total_residue = 0;
};

// True when token is a number exactly as "%g" writes it.
bool IsG(const std::string& token) {
  if (token.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  // Text left over after the number, as in "25mm", stops strtod before the end.
  if (*end != '\0') return false;
  char again[64];
  // Printing the value again catches other spellings of the same number: "600.0" reads as 600 but
  // comes back as "600", so it is refused.
  std::snprintf(again, sizeof again, "%g", value);
  return token == again;
}

// The pattern text rebuilt from its numbers with the wrap rule: a wrap follows a piece
// once the text, line ends included, holds more than 64 characters per line so far.
std::string RenderPattern(const ParsedPattern& p) {
  std::string text = p.bar + " = ";
  size_t wraps = 1;
  for (const std::string& piece : p.pieces) {
    text += " " + piece + " +";
    // The division is of whole numbers, so wrap number k comes once the text holds at least 65 * k
    // characters. The line end and the indent added below count towards the next wrap.
    if (text.size() / wraps > 64) {
      text += "\n            +";
      ++wraps;
    }
  }
  // This drops the plus after the last piece. If a wrap followed that piece, the plus dropped is
  // the one on the new line, which leaves twelve blanks before the residue.
  text.pop_back();
  return text + "; residue " + p.residue;
}

::testing::AssertionResult Fail(const std::string& why, const std::string& text) {
  return ::testing::AssertionFailure() << why << " in:\n" << text;
}

::testing::AssertionResult ParseResultFile(const std::string& text, int last_bar_index,
                                           ParsedFile& parsed) {
  // The loop below relies on this ending: every search for CR LF then succeeds. Without it, find
  // could return npos, and npos + 2 wraps round to 1, so the loop would start over for ever.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
    return Fail("file does not end with CR LF", text);
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) {
      return Fail("stray CR or LF", text);
    }
    lines.push_back(line);
    start = end + 2;
  }

  size_t at = 0;
  while (at < lines.size() && lines[at] != "BARS:") {
    const std::string& first = lines[at];
    const size_t x = first.find(" x ");
    if (x == std::string::npos || x == 0) return Fail("pattern line without times", text);
    ParsedPattern p;
    char* end = nullptr;
    p.times = std::strtol(first.c_str(), &end, 10);
    // The number must end right at the " x ", and printing it again rules out leading zeros,
    // blanks or a plus sign. A zero or negative count still passes here; CheckCall refuses it for
    // inputs it checks in full.
    if (end != first.c_str() + x || std::to_string(p.times) != first.substr(0, x)) {
      return Fail("times not a decimal", text);
    }
    std::string body = first.substr(x + 3);
    ++at;
    // A line that starts with twelve blanks continues the pattern. It is joined with a bare LF,
    // the form RenderPattern produces, so that the two texts can be compared.
    while (at < lines.size() && lines[at].compare(0, 12, std::string(12, ' ')) == 0) {
      body += "\n" + lines[at];
      ++at;
    }
    const size_t equals = body.find(" = ");
    const size_t semicolon = body.rfind("; residue ");
    if (equals == std::string::npos || semicolon == std::string::npos || semicolon < equals) {
      return Fail("pattern text malformed", text);
    }
    p.bar = body.substr(0, equals);
    p.residue = body.substr(semicolon + 10);
    std::string token;
    // The blank added at the end closes the last token, which would otherwise never be stored.
    for (char ch : body.substr(equals + 3, semicolon - equals - 3) + " ") {
      if (ch == ' ' || ch == '\n') {
        if (!token.empty() && token != "+") p.pieces.push_back(token);
        token.clear();
      } else {
        token += ch;
      }
    }
    if (!IsG(p.bar) || !IsG(p.residue)) return Fail("number not in %g form", text);
    for (const std::string& piece : p.pieces) {
      if (!IsG(piece)) return Fail("piece not in %g form", text);
    }
    if (p.pieces.empty()) return Fail("pattern without pieces", text);
    if (std::strtod(p.residue.c_str(), nullptr) < 0) return Fail("negative residue", text);
    // Splitting into tokens forgives doubled blanks, missing plus signs and wraps in the wrong
    // place. Comparing the rebuilt text with the body catches them all.
    if (RenderPattern(p) != body) return Fail("pattern text not as the wrap rule writes it", text);
    parsed.patterns.push_back(p);
  }
  if (at == lines.size()) return Fail("no BARS:", text);
  ++at;
  for (int b = 0; b <= last_bar_index; ++b, ++at) {
    if (at == lines.size()) return Fail("bar lines missing", text);
    long long count = 0;
    double length = 0;
    if (std::sscanf(lines[at].c_str(), "%lld %lf", &count, &length) != 2) {
      return Fail("bar line malformed", text);
    }
    // sscanf accepts any run of blanks and any number of decimals, so the line is printed again to
    // check its exact layout. The totals line is treated the same way.
    char again[128];
    std::snprintf(again, sizeof again, "%lld  %6.2f", count, length);
    if (lines[at] != again) return Fail("bar line not as written", text);
    parsed.bars.emplace_back(count, length);
  }
  if (at == lines.size() || lines[at] != "TOTAL:") return Fail("no TOTAL:", text);
  ++at;
  // Exactly one line may follow "TOTAL:", so anything after the totals fails too.
  if (at + 1 != lines.size()) return Fail("totals line missing or extra lines", text);
  if (std::sscanf(lines[at].c_str(), "%lf %lf", &parsed.total_length, &parsed.total_residue) != 2) {
    return Fail("totals malformed", text);
  }
  char again[256];
  std::snprintf(again, sizeof again, "%6.2f %6.2f", parsed.total_length, parsed.total_residue);
  if (lines[at] != again) return Fail("totals not as written", text);
  return ::testing::AssertionSuccess();
}

// The parser itself on files of known shape.
TEST(ResultFileParser, AcceptsWrittenFormsAndRejectsOthers) {
  ParsedFile parsed;
  // Here "600 = " has 6 characters and each " 25 +" has 5, so the text reaches 66 after the
  // twelfth piece and wraps there. The residue therefore stands alone on an indented line.
  EXPECT_TRUE(ParseResultFile(
      CrLfLines({"1 x 600 = " + Repeat(" 25 +", 12), "            ; residue 300", "BARS:",
                 "1  600.00", "TOTAL:", "600.00 300.00"}),
      0, parsed));
  // Each text has one flaw: a bare LF after "BARS:", one blank instead of two in the bar line, a
  // wrap after the thirteenth piece instead of the twelfth, and totals not padded to six
  // characters.
  const std::string bad[] = {
      "BARS:\n0  600.00\r\nTOTAL:\r\n  0.00   0.00\r\n",
      CrLfLines({"1 x 600 =  25 + 25 ; residue 550", "BARS:", "1 600.00", "TOTAL:",
                 "600.00 550.00"}),
      CrLfLines({"1 x 600 = " + Repeat(" 25 +", 13), "            ; residue 275", "BARS:",
                 "1  600.00", "TOTAL:", "600.00 275.00"}),
      CrLfLines({"BARS:", "0  600.00", "TOTAL:", "0.00 0.00"}),
  };
  for (const std::string& text : bad) {
    ParsedFile ignored;
    EXPECT_FALSE(ParseResultFile(text, 0, ignored));
  }
}

// One call's arguments. The part tables count from 1: slot 0 of len is unused, and slot 0 of qty
// is where the call stores n.
struct Input {
  float bars[5] = {};
  int16_t last_bar = 0;
  float cut = 0;
  int16_t n = 0;
  std::vector<float> len;    // exactly the slots the call may read: 0 to n
  std::vector<int16_t> qty;
  bool inside = true;
};

// The upper bound of the draw must stay one below the number of values listed.
float Special(std::mt19937& rng) {
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          0.0f, -0.0f, -50.0f, 1e30f, 1e-30f, -1e30f, 0.0004f};
  return values[std::uniform_int_distribution<int>(0, 9)(rng)];
}

// Builds an input that keeps the conditions: distinct bars ascending, distinct parts descending,
// no part longer than the longest bar, and at least one piece of each part. Lengths are whole
// quarters up to 6000, which float holds exactly and "%g" prints in full, as 5999.75 has just six
// digits.
Input Inside(std::mt19937& rng) {
  Input in;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int bars = pick(1, 4);
  std::vector<float> lengths;
  while (static_cast<int>(lengths.size()) < bars) {
    const float b = static_cast<float>(pick(400, 24000)) / 4.0f;
    if (std::find(lengths.begin(), lengths.end(), b) == lengths.end()) lengths.push_back(b);
  }
  std::sort(lengths.begin(), lengths.end());
  for (int b = 0; b < bars; ++b) in.bars[b] = lengths[b];
  in.last_bar = static_cast<int16_t>(bars - 1);
  in.cut = pick(0, 2) == 0 ? 0.0f : static_cast<float>(pick(0, 20)) / 2.0f;
  // Mostly a few lengths; now and then enough for a deeper completion search.
  const int n = pick(0, 9) == 0 ? pick(8, 14) : pick(0, 7);
  std::vector<float> parts;
  const int longest = static_cast<int>(lengths.back() * 4);
  while (static_cast<int>(parts.size()) < n) {
    // Mostly short parts, so that bars take many pieces; now and then the longest bar.
    const int quarter = pick(0, 9) == 0 ? longest : pick(4, std::max(8, longest / pick(1, 12)));
    const float p = static_cast<float>(quarter) / 4.0f;
    if (std::find(parts.begin(), parts.end(), p) == parts.end()) parts.push_back(p);
  }
  std::sort(parts.rbegin(), parts.rend());
  in.n = static_cast<int16_t>(n);
  in.len.assign(static_cast<size_t>(n) + 1, 0.0f);
  in.qty.assign(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    in.len[i] = parts[i - 1];
    in.qty[i] = static_cast<int16_t>(pick(0, 5) == 0 ? pick(1, 300) : pick(1, 12));
  }
  return in;
}

// Starts from a valid input and applies one to three breaches, which may overlap. Some change
// nothing, such as swapping the only bar with itself, so an input marked as outside can still be
// valid.
Input Outside(std::mt19937& rng) {
  Input in = Inside(rng);
  in.inside = false;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int breaches = pick(1, 3);
  for (int i = 0; i < breaches; ++i) {
    // An earlier breach may have set last_bar to -1 or 5, so it is clamped before it serves as an
    // index into bars.
    const int top = std::clamp<int>(in.last_bar, 0, 4);
    const int slots = static_cast<int>(in.len.size()) - 1;  // parts the tables hold
    switch (pick(0, 9)) {
      case 0:  // n or last_bar out of range; the tables stay as small as they are
        if (pick(0, 1) == 0) {
          in.n = static_cast<int16_t>(pick(0, 1) == 0 ? -pick(1, 5) : 100 + pick(1, 20));
        } else {
          in.last_bar = static_cast<int16_t>(pick(0, 1) == 0 ? -1 : 5);
        }
        break;
      case 1:
      case 2:
        if (slots >= 1) in.len[static_cast<size_t>(pick(1, slots))] = Special(rng);
        break;
      case 3:
        if (slots >= 1) {
          in.qty[static_cast<size_t>(pick(1, slots))] =
              static_cast<int16_t>(pick(0, 1) == 0 ? -pick(1, 32768) : 32767);
        }
        break;
      case 4:
        in.bars[pick(0, top)] = Special(rng);
        break;
      case 5:  // bars out of order
        std::swap(in.bars[0], in.bars[top]);
        break;
      case 6:
        in.cut = pick(0, 1) == 0 ? Special(rng) : -static_cast<float>(pick(1, 500));
        break;
      case 7:  // parts out of order, or longer than every bar
        // With a last bar of 6000, part 1 becomes 9000, which does not fit that bar, or 60, which
        // is probably shorter than the parts after it.
        if (slots >= 1) in.len[1] = in.bars[top] * (pick(0, 1) == 0 ? 1.5f : 0.01f);
        break;
      case 8:  // a 101st length would not fit the tables; 100 with one in use is fine
        if (slots >= 1 && pick(0, 3) == 0) {
          in.len.resize(101, 0.0f);
          in.qty.resize(101, 0);
          // The added parts have quantity 0 but twice the length of part 1, so the unused slots
          // also break the descending order.
          for (int p = slots + 1; p <= 100; ++p) in.len[p] = in.len[1] * 2.0f;
          in.n = 100;
        }
        break;
      default:  // garbage in the slot that carries n
        in.qty[0] = static_cast<int16_t>(pick(-100, 100));
        break;
    }
  }
  return in;
}

void CheckCall(const Input& in, const std::filesystem::path& file, uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Removing the last call's file first means that a file found afterwards was written by this
  // call.
  std::filesystem::remove(file);
  std::vector<float> len = in.len;
  std::vector<int16_t> qty = in.qty;
  float bars[5];
  std::copy(in.bars, in.bars + 5, bars);
  const bool in_range = in.n >= 0 && in.n <= 100 && in.last_bar >= 0 && in.last_bar <= 4;

  ASSERT_EQ(LoadedCalc()(file.c_str(), bars, in.last_bar, in.cut, in.n, len.data(), qty.data()), 0);

  std::vector<int16_t> expected_qty = in.qty;
  // Slot 0 of qty is the one place the call may write, and only when n and last_bar are in range.
  // Otherwise even that slot must keep its old value.
  if (in_range) expected_qty[0] = in.n;
  EXPECT_EQ(qty, expected_qty);
  // The bytes are compared because a NaN put in by Special is not equal to itself, and -0.0 would
  // pass for 0.0.
  EXPECT_EQ(std::memcmp(len.data(), in.len.data(), len.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(bars, in.bars, sizeof bars), 0);

  // An outside input may go without a file, but an inside one must produce it even with n = 0,
  // where the file has no patterns and starts at "BARS:".
  if (!FileExists(file)) {
    EXPECT_FALSE(in.inside) << "no file for an input the program could pass";
    return;
  }
  EXPECT_TRUE(in_range) << "a file for a call out of range";
  const std::string text = ReadFile(file);
  ParsedFile parsed;
  ASSERT_TRUE(ParseResultFile(text, in.last_bar, parsed));
  // For outside inputs only the form of the file is checked, as their pieces may be impossible to
  // place.
  if (!in.inside) return;

  // Every piece placed, none twice; the totals and counts add up.
  std::map<std::string, int> part_of;
  for (int i = 1; i <= in.n; ++i) {
    char g[32];
    std::snprintf(g, sizeof g, "%g", static_cast<double>(in.len[i]));
    // Pieces are traced back to their part by printed text. This works because no two lengths from
    // Inside print alike.
    part_of[g] = i;
  }
  std::vector<long> placed(static_cast<size_t>(in.n) + 1, 0);
  long long bars_cut = 0;
  double total_length = 0;
  double total_residue = 0;
  for (const ParsedPattern& p : parsed.patterns) {
    EXPECT_GE(p.times, 1);
    double used = 0;
    for (const std::string& piece : p.pieces) {
      ASSERT_TRUE(part_of.count(piece)) << piece << "\n" << text;
      placed[part_of[piece]] += p.times;
      // Every piece is charged one cut, the last one included.
      used += std::strtod(piece.c_str(), nullptr) + static_cast<double>(in.cut);
    }
    const double bar = std::strtod(p.bar.c_str(), nullptr);
    const double residue = std::strtod(p.residue.c_str(), nullptr);
    EXPECT_NEAR(residue, std::max(0.0, bar - used), 0.01) << text;
    // The last cut may run off the end of the bar. Four pieces of 25 with a cut of 3 use 112, so a
    // bar of 109 gives -3, which is allowed, and its residue must read 0. Each piece adds 0.001 of
    // tolerance.
    EXPECT_GE(bar - used, -static_cast<double>(in.cut) - 0.001 * static_cast<double>(p.pieces.size()))
        << text;
    bars_cut += p.times;
    total_length += bar * static_cast<double>(p.times);
    total_residue += residue * static_cast<double>(p.times);
  }
  // Equality catches both pieces left out and pieces cut too often.
  for (int i = 1; i <= in.n; ++i) EXPECT_EQ(placed[i], in.qty[i]) << "part " << i << "\n" << text;
  long long counted = 0;
  for (const auto& bar : parsed.bars) counted += bar.first;
  EXPECT_EQ(counted, bars_cut);
  EXPECT_NEAR(parsed.total_length, total_length, 0.006);
  // The file's totals have two decimals, hence the fixed allowance. The residues summed here were
  // printed with six significant digits, so their error grows with the total.
  EXPECT_NEAR(parsed.total_residue, total_residue, 0.006 + 1e-6 * total_residue);
}

TEST(Stress, SeededInputsInsideTheConditions) {
  const auto file = ScratchDir() / "tmp.out";
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    // A new generator for each seed lets a failing seed be rerun alone. The distributions are not
    // fixed by the C++ standard, so another standard library may draw other inputs from it.
    std::mt19937 rng(seed);
    CheckCall(Inside(rng), file, seed);
    // A failed ASSERT leaves only CheckCall, so the loop has to stop itself. Failed EXPECTs let
    // the remaining seeds run.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Stress, SeededInputsOutsideTheConditions) {
  const auto file = ScratchDir() / "tmp.out";
  for (uint32_t seed = 1; seed <= 2500; ++seed) {
    std::mt19937 rng(seed);
    // Outside calls Inside first, so a seed here begins with the same input as that seed in the
    // test above, before the breaches.
    CheckCall(Outside(rng), file, seed);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kestor::opt::testing
