// The pool of the plan builds: how many threads a call takes, and that its threads ask
// the heap for nothing while they build plans.
#include "optimiser_test_support.h"

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Every allocation of the test process through operator new, counted while `counting`.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// Sanitizer runtimes bring their own operator new: the count is taken in plain builds.
#ifndef KESTOR_SANITIZE_BUILD
// (They allocate with malloc and free with free, which the compiler cannot see match.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace kestor::opt::testing {
namespace {

int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// KESTOR_THREADS for the duration of a test, and nothing afterwards.
class ThreadsVariable : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("KESTOR_THREADS");
    set_plan_build_threads(0);
    set_split_searches(SplitSearches::when_idle);
  }
};

// As many threads as the process may run on, never more than there are builds;
// KESTOR_THREADS lowers that with a whole number from 1 up and is ignored otherwise (a
// typo must not stop the search or make it use one core unasked).
TEST_F(ThreadsVariable, SetsFewerThreadsOnly) {
  const int cores = std::min(Cores(), MAX_PARTS + 1);
  unsetenv("KESTOR_THREADS");
  EXPECT_EQ(plan_build_threads(101), cores);
  EXPECT_EQ(plan_build_threads(1), 1);
  EXPECT_EQ(plan_build_threads(2), std::min(2, cores));

  const struct {
    const char* text;
    int threads;  // for 101 builds
  } cases[] = {
      {"1", 1},
      {"2", std::min(2, cores)},
      {"100000", cores},  // more than the cores: all of them, no more
      {"0", cores},
      {"-3", cores},
      {"", cores},
      {"two", cores},
      {"2x", cores},
      {" 2", std::min(2, cores)},  // strtol passes over leading blanks
  };
  for (const auto& c : cases) {
    setenv("KESTOR_THREADS", c.text, 1);
    EXPECT_EQ(plan_build_threads(101), c.threads) << "KESTOR_THREADS=\"" << c.text << "\"";
  }
  setenv("KESTOR_THREADS", "1", 1);
  EXPECT_EQ(plan_build_threads(5), 1);

  // The tests' own setting goes above the cores and the variable, up to the builds.
  set_plan_build_threads(6);
  EXPECT_EQ(plan_build_threads(101), 6);
  EXPECT_EQ(plan_build_threads(4), 4);
}

// A call on several threads asks the heap only to start its pool (the helper threads),
// not while it builds plans, nor while it shares its searches among the threads: two
// inputs with very different numbers of plan builds and patterns make the same number of
// allocations, with every search shared or not. The first call of each size starts the
// engines and the result file's writer, so each is measured on a second call.
TEST_F(ThreadsVariable, AllocatesOnlyToStartThePool) {
#ifdef KESTOR_SANITIZE_BUILD
  GTEST_SKIP() << "the sanitizers replace operator new";
#else
  set_plan_build_threads(4);
  const auto file = ScratchDir() / "threads_allocations.out";
  const auto counted = [&](int parts) {
    CalcInput input;
    input.bars = {3000.0f, 6000.0f};
    input.cut = 3.0f;
    for (int i = 0; i < parts; ++i)
      input.parts.push_back({static_cast<float>(2900 - 27 * i), static_cast<int16_t>(1 + i % 7)});
    std::vector<float> len(102, 0.0f);
    std::vector<int16_t> qty(102, 0);
    for (size_t i = 0; i < input.parts.size(); ++i) {
      len[i + 1] = input.parts[i].first;
      qty[i + 1] = input.parts[i].second;
    }
    const std::vector<float> bars = input.barTable();
    const auto n = static_cast<int16_t>(parts);
    search_plans(file.c_str(), bars.data(), 1, input.cut, n, len.data(), qty.data());
    allocations = 0;
    counting = true;
    search_plans(file.c_str(), bars.data(), 1, input.cut, n, len.data(), qty.data());
    counting = false;
    return allocations.load();
  };
  const long small = counted(8);
  const long large = counted(90);
  EXPECT_EQ(small, large);
  EXPECT_GE(small, 1) << "the count sees no allocation at all";
  EXPECT_LE(small, 8) << "more than the pool's own allocations";
  set_split_searches(SplitSearches::every);
  EXPECT_EQ(counted(90), small) << "every search shared";
#endif
}

}  // namespace
}  // namespace kestor::opt::testing
