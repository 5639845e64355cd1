// The library's completion search against the plain one, one pattern at a time, with the
// limit set right at the completion the plain search finds: a bound that prunes a little
// too much shows up here as a missed or different completion, long before it changes a
// whole plan. The states are those of completion_states.h.
#include "completion_states.h"
#include "optimiser.h"
#include "reference_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef KESTOR_DIFFERENTIAL_CASES
#define KESTOR_DIFFERENTIAL_CASES 300
#endif

namespace {

namespace opt = kestor::opt;
using kestor::reference::make_state;
using kestor::reference::set_run_state;
using kestor::reference::Shape;
using kestor::reference::State;

// What a search left: the pattern's words up to its end mark (the words after it are
// free), the remaining length's bits and the quantities.
std::string outcome(const State& st) {
  std::ostringstream text;
  for (int w = 0; w < opt::PATTERN_WORDS; ++w) {
    text << st.pattern.word[w] << ' ';
    if (w >= opt::FIRST_PIECE_WORD && st.pattern.word[w] == opt::PATTERN_END) break;
  }
  uint32_t bits = 0;
  std::memcpy(&bits, &st.remaining, sizeof bits);
  text << "| " << bits << " |";
  for (int i = 0; i <= st.qty[0]; ++i) text << ' ' << st.qty[i];
  return text.str();
}

// Limits from two tolerances below to a tolerance above what the plain search leaves.
constexpr double kOffsets[] = {-2e-3, -1.001e-3, -1e-3, -9.99e-4, -5e-4, -1e-4, -1e-5,
                               -1e-6, 0,       1e-7,   1e-6,  1e-5,   1e-4, 9.99e-4, 1e-3};

void check_state(const State& st, const std::string& what) {
  State plain = st;
  kestor::reference::fill_pattern(plain.qty, plain.len, plain.pattern.word, plain.remaining,
                                  plain.start, plain.cut);
  const double found = static_cast<double>(plain.remaining);

  set_run_state(st);
  opt::forget_kept_completions();
  State fast = st;
  opt::fill_pattern(fast.qty, fast.len, &fast.pattern, &fast.remaining, fast.start);
  ASSERT_EQ(outcome(fast), outcome(plain)) << what << "\n" << st.describe();

  for (double offset : kOffsets) {
    const double limit = found + offset;
    opt::forget_kept_completions();
    State below = st;
    const bool got = opt::fill_pattern_below(below.qty, below.len, &below.pattern,
                                             &below.remaining, below.start, limit);
    ASSERT_EQ(got, found < limit) << what << ", limit " << offset << " from the completion\n"
                                  << st.describe();
    if (got) {
      ASSERT_EQ(outcome(below), outcome(plain)) << what << ", limit " << offset << "\n"
                                                << st.describe();
    }
  }
}

// Lengths in tenths that fill what is left in many nearly equal ways; short parts in
// patterns close to their piece limit; whole lengths, where the sum tables serve; a
// 3.175 cut, which puts whole lengths on a grid of thousandths.
struct ShapeCase {
  Shape shape;
  const char* name;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class CompletionsAtTheLimit : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CompletionsAtTheLimit, AgreeWithThePlainSearch) {
  const ShapeCase& c = GetParam();
  for (int seed = 0; seed < KESTOR_DIFFERENTIAL_CASES; ++seed)
    check_state(make_state(c.shape, static_cast<uint64_t>(seed)),
                std::string(c.name) + " seed " + std::to_string(seed));
}

// The same states searched by several threads at once, each with an engine of its own and
// each taking the limits in another order (so that their kept tables differ): every
// thread must find the plain search's completion at every limit. Engines that shared a
// table, or a search that read another thread's state, would show here as a different
// completion, or to ThreadSanitizer as a race.
TEST_P(CompletionsAtTheLimit, AgreeOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  const ShapeCase& c = GetParam();
  for (int seed = 0; seed < KESTOR_DIFFERENTIAL_CASES / 4 + 1; ++seed) {
    const State st = make_state(c.shape, static_cast<uint64_t>(seed) + 1000);
    State plain = st;
    kestor::reference::fill_pattern(plain.qty, plain.len, plain.pattern.word, plain.remaining,
                                    plain.start, plain.cut);
    const double found = static_cast<double>(plain.remaining);
    const std::string expected = outcome(plain);
    set_run_state(st);  // the run state stays the same while the threads search
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        if (!opt::ready_search_engine(t + 1) || !opt::use_search_engine(t + 1)) {
          failures[t] = "no engine";
          return;
        }
        opt::forget_kept_completions();
        constexpr int kLimits = static_cast<int>(std::size(kOffsets));
        for (int i = 0; i <= kLimits && failures[t].empty(); ++i) {
          State fast = st;
          if (i == kLimits) {
            opt::fill_pattern(fast.qty, fast.len, &fast.pattern, &fast.remaining, fast.start);
            if (outcome(fast) != expected) failures[t] = "no limit";
            continue;
          }
          const double limit = found + kOffsets[(i + 3 * t) % kLimits];
          const bool got = opt::fill_pattern_below(fast.qty, fast.len, &fast.pattern,
                                                   &fast.remaining, fast.start, limit);
          if (got != (found < limit) || (got && outcome(fast) != expected))
            failures[t] = "limit " + std::to_string(limit - found) + " from the completion";
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
      ASSERT_EQ(failures[t], "") << c.name << " seed " << seed + 1000 << ", thread " << t << "\n"
                                 << st.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Completions, CompletionsAtTheLimit,
                         ::testing::Values(ShapeCase{Shape::NearTies, "NearTies"},
                                           ShapeCase{Shape::Crowded, "CrowdedPatterns"},
                                           ShapeCase{Shape::Whole, "WholeLengths"},
                                           ShapeCase{Shape::FineCut, "FineCut"}),
                         [](const ::testing::TestParamInfo<ShapeCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
