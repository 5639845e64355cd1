// Helpers of the optimiser tests: loading _calc from the built library, scratch files,
// the run state of the internal functions and small table builders.
#pragma once

#include "kestor_2.h"
#include "optimiser.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kestor::opt::testing {

using CalcFunction = int16_t (*)(const char*, const float*, int16_t, float, int16_t,
                                 const float*, int16_t*);

// _calc of the shared library at path, or null when it cannot be loaded.
inline CalcFunction LoadCalc(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<CalcFunction>(dlsym(library, "_calc"));
}

// _calc of the built kestor_2, loaded by name once per test process.
inline CalcFunction LoadedCalc() {
  static CalcFunction calc = LoadCalc(KESTOR_2_LIBRARY);
  return calc;
}

// Scratch directories made by this test process, removed when it ends.
struct ScratchDirs {
  std::vector<std::filesystem::path> made;
  ~ScratchDirs() {
    std::error_code ignored;
    for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
  }
};

inline ScratchDirs& MadeScratchDirs() {
  static ScratchDirs dirs;
  return dirs;
}

// A scratch directory of the running test, emptied first.
inline std::filesystem::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kestor_opt_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  MadeScratchDirs().made.push_back(dir);
  return dir;
}

inline bool FileExists(const std::filesystem::path& path) {
  return std::filesystem::exists(path);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The expected file text: every line followed by CR LF.
inline std::string CrLfLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

inline std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The inputs of one _calc call, with the part table as the program holds it.
struct CalcInput {
  std::vector<float> bars;                  // up to 5 bar lengths, ascending
  float cut = 0.0f;
  std::vector<std::pair<float, int16_t>> parts;  // length and quantity, part 1 first

  std::vector<float> barTable() const {
    std::vector<float> table(5, 0.0f);
    for (size_t b = 0; b < bars.size() && b < 5; ++b) table[b] = bars[b];
    return table;
  }
};

// Runs the library's _calc on input and returns the result file's text ("" when none
// was written).
inline std::string RunCalc(const CalcInput& input, const std::filesystem::path& file) {
  CalcFunction calc = LoadedCalc();
  EXPECT_NE(calc, nullptr);
  if (calc == nullptr) return "";
  std::vector<float> len(102, 0.0f);
  std::vector<int16_t> qty(102, 0);
  for (size_t i = 0; i < input.parts.size(); ++i) {
    len[i + 1] = input.parts[i].first;
    qty[i + 1] = input.parts[i].second;
  }
  const std::vector<float> bars = input.barTable();
  const auto n = static_cast<int16_t>(input.parts.size());
  EXPECT_EQ(calc(file.c_str(), bars.data(), static_cast<int16_t>(input.bars.size() - 1),
                 input.cut, n, len.data(), qty.data()),
            0);
  EXPECT_EQ(qty[0], n);
  return FileExists(file) ? ReadFile(file) : std::string();
}

// Sets the run state for a test of the internal functions.
inline void SetRunState(std::initializer_list<float> bars, float cut) {
  for (float& b : bar_len) b = 0.0f;
  int b = 0;
  for (float value : bars) bar_len[b++] = value;
  last_bar = static_cast<int16_t>(b - 1);
  cut_width = cut;
}

// Whole 101-slot working tables for the internal functions.
struct WorkTables {
  int16_t qty[TABLE_SLOTS] = {};
  float len[TABLE_SLOTS] = {};

  explicit WorkTables(const std::vector<std::pair<float, int16_t>>& parts) {
    int i = 0;
    for (const auto& part : parts) {
      ++i;
      len[i] = part.first;
      qty[i] = part.second;
    }
    qty[0] = static_cast<int16_t>(i);
  }

  std::vector<int16_t> quantities() const {
    return std::vector<int16_t>(qty + 1, qty + 1 + qty[0]);
  }
};

// Names parameterised cases by their `name` member.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

// The part indices of a pattern's pieces.
inline std::vector<int> Pieces(const cut_pattern& pattern) {
  std::vector<int> pieces;
  for (int w = FIRST_PIECE_WORD; w < PATTERN_WORDS && pattern.word[w] != PATTERN_END; ++w) {
    pieces.push_back(pattern.word[w]);
  }
  return pieces;
}

// A pattern on bar b cut `times` times with the given pieces.
inline cut_pattern MakePattern(int b, int times, const std::vector<int>& pieces) {
  cut_pattern pattern;
  start_pattern(pattern, b);
  pattern.word[TIMES_WORD] = static_cast<int16_t>(times);
  int w = FIRST_PIECE_WORD;
  for (int p : pieces) pattern.word[w++] = static_cast<int16_t>(p);
  pattern.word[w] = PATTERN_END;
  return pattern;
}

}  // namespace kestor::opt::testing
