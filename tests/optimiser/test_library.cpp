// The shared library as the program loads it: one export, standard libraries only.
#include "optimiser_test_support.h"

#include <array>
#include <memory>
#include <set>
#include <sstream>

namespace kestor::opt::testing {
namespace {

// Runs the command through the shell and returns its standard output, one entry per line without
// the line ending. The exit status is not looked at: a command that fails to run yields an empty
// list, which both callers turn into a test failure.
std::vector<std::string> CommandLines(const std::string& command) {
  std::vector<std::string> lines;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  std::array<char, 512> buffer;
  // fgets takes at most 511 characters at a time, so a longer line would come back as several
  // entries.
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
    std::string line(buffer.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare cuts the range to the text's length, so a text shorter than the prefix is simply
  // unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Symbols a sanitizer runtime may add to an instrumented library.
bool SanitizerSymbol(const std::string& name) {
  return StartsWith(name, "__asan") || StartsWith(name, "__ubsan") ||
         StartsWith(name, "__sanitizer") || StartsWith(name, "__lsan");
}

TEST(Library, ExportsOnlyCalc) {
  std::set<std::string> exported;
  for (const std::string& line :
       CommandLines(std::string("nm -D --defined-only '") + KESTOR_2_LIBRARY + "'")) {
    // nm puts the name last: "0000000000001139 T _calc" gives "_calc".
    const auto blank = line.rfind(' ');
    const std::string name = blank == std::string::npos ? line : line.substr(blank + 1);
    if (name.empty()) continue;
#ifdef KESTOR_SANITIZE_BUILD
    if (SanitizerSymbol(name)) continue;
#else
    (void)SanitizerSymbol;
#endif
    exported.insert(name);
  }
  // Equality of the sets fails on an extra export as well as on a missing _calc.
  EXPECT_EQ(exported, std::set<std::string>{"_calc"});
}

TEST(Library, NeedsOnlyTheStandardLibraries) {
  const std::set<std::string> allowed = {"libc.so.6", "libm.so.6", "libstdc++.so.6",
                                         "libgcc_s.so.1"};
  std::vector<std::string> needed;
  for (const std::string& line :
       CommandLines(std::string("readelf -d '") + KESTOR_2_LIBRARY + "'")) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    const auto open = line.find('[');
    const auto close = line.find(']');
    ASSERT_NE(open, std::string::npos);
    // "[libm.so.6]" gives "libm.so.6"; the length leaves out both brackets.
    needed.push_back(line.substr(open + 1, close - open - 1));
  }
  // Without this, an empty list would pass the loop below unchecked.
  EXPECT_FALSE(needed.empty());
  for (const std::string& library : needed) {
#ifdef KESTOR_SANITIZE_BUILD
    if (StartsWith(library, "libasan.so") || StartsWith(library, "libubsan.so")) continue;
#endif
    EXPECT_TRUE(allowed.count(library)) << library;
  }
}

// The search's tables are tens of megabytes of static storage that start as zeros: they
// belong in zero-initialised memory (.bss), not in the file. One table with a non-zero
// start value anywhere in it puts the whole table into .data.
TEST(Library, KeepsItsTablesOutOfTheFile) {
#ifdef KESTOR_SANITIZE_BUILD
  GTEST_SKIP() << "the sanitizers' own descriptors fill .data";
#endif
  long long data_bytes = -1;
  for (const std::string& line :
       CommandLines(std::string("readelf -SW '") + KESTOR_2_LIBRARY + "'")) {
    std::istringstream fields(line.substr(line.find(']') == std::string::npos
                                              ? line.size()
                                              : line.find(']') + 1));
    std::string name, type, address, offset, size;
    if (!(fields >> name >> type >> address >> offset >> size) || name != ".data") continue;
    data_bytes = std::stoll(size, nullptr, 16);
  }
  ASSERT_GE(data_bytes, 0) << "no .data section found";
  EXPECT_LT(data_bytes, 64 * 1024);
}

TEST(Library, LoadsByNameAndFindsCalc) { EXPECT_NE(LoadedCalc(), nullptr); }

}  // namespace
}  // namespace kestor::opt::testing
