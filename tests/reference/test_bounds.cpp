// Each bound of the completion search alone against the plain search: at a plain level
// (one that gives back only pieces it placed itself), a bound may claim that no
// completion leaves less than a limit only when the plain search's own completion does
// not. The limits lie from a float spacing to a few tolerances above that completion,
// and at the top of the near ties (floor_left + grid), where the grid bound's rounding
// allowance and the run tables are finest. The states are those of the completion test
// and the levels below them that a first-fit run reaches, where the pattern holds more
// pieces and less is left. This file holds its own copy of the search's state (see
// search_setup.h), which it sets up for each level as a search from there would.
#include "completion_states.h"
#include "reference_search.h"
#include "completion/search_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifndef KESTOR_DIFFERENTIAL_CASES
#define KESTOR_DIFFERENTIAL_CASES 300
#endif

namespace kestor::opt::testing {
namespace {

using reference::Shape;
using reference::State;

// Where each bound was asked about a limit above the plain completion.
struct Asked {
  long sums = 0;
  long near_ties = 0;
  long wide = 0;
};

// The bounds at a plain level at st.start against what the plain search leaves from it.
void check_level(const State& st, const std::string& what, Asked& asked) {
  State plain = st;
  reference::fill_pattern(plain.qty, plain.len, plain.pattern.word, plain.remaining,
                          plain.start, plain.cut);
  const double found = static_cast<double>(plain.remaining);

  reference::set_run_state(st);
  State at = st;
  begin_search(at.qty, at.len, &at.pattern, &at.remaining, at.start);
  const Search& S = search_state();
  const Grid& G = size_grid();
  const BinarySums& sums = binary_sums();
  ASSERT_TRUE(S.ordered) << what;
  const int s = st.start;
  const double here = static_cast<double>(st.remaining);
  const int pieces = piece_count(st.pattern);

  std::vector<double> limits = {std::nextafter(found, NO_LIMIT)};
  for (double above : {1e-7, 1e-6, 1e-5, 1e-4, 5e-4, 9.99e-4, 1e-3, 1.001e-3, 2e-3, 1e-2, 0.1, 1.0})
    limits.push_back(found + above);
  if (G.grid > 0) {
    const double top = S.floor_left + G.grid;  // the near ties end below it
    limits.insert(limits.end(), {std::nextafter(top, -NO_LIMIT), top - 1e-6,
                                 S.floor_left + G.grid / 2, S.floor_left + TOLERANCE});
  }
  for (const double limit : limits) {
    if (!(found < limit)) continue;
    const std::string where = what + ", limit " + std::to_string(limit - found) +
                              " above the completion " + std::to_string(found) + "\n" +
                              st.describe();
    if (sums.usable) {
      ++asked.sums;
      ASSERT_FALSE(sum_bound_holds(limit, s, here)) << "sum tables, " << where;
    }
    if (G.grid > 0 && here > S.floor_left && S.error_per_step >= 0) {
      if (limit < S.floor_left + G.grid) {
        ++asked.near_ties;
        ASSERT_FALSE(grid_bound_holds<true>(limit, s, here, pieces)) << "near ties, " << where;
      } else if (G.grid <= TOLERANCE) {
        ++asked.wide;
        ASSERT_FALSE(grid_bound_holds<false>(limit, s, here, pieces)) << "grid, " << where;
      }
    }
  }
}

// The state and the levels below it that its first-fit run reaches: after each part the
// run places pieces of, the pieces so far stay and a level starts at the next part.
void check_state(const State& st, const std::string& what, Asked& asked) {
  check_level(st, what, asked);
  State deeper = st;
  const int n = st.qty[0];
  int pieces = piece_count(deeper.pattern);
  for (int j = st.start; j < n; ++j) {
    if (deeper.qty[j] == 0) continue;
    bool placed = false;
    while (deeper.qty[j] > 0 && piece_fits(pieces, deeper.len, j, deeper.remaining)) {
      cut_width = deeper.cut;
      place_piece(deeper.pattern, pieces, deeper.qty, deeper.len, j, deeper.remaining);
      placed = true;
    }
    if (!placed) continue;
    deeper.start = static_cast<int16_t>(j + 1);
    check_level(deeper, what + ", from part " + std::to_string(j + 1), asked);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void check_shape(Shape shape, const char* name, Asked& asked) {
  for (int seed = 0; seed < KESTOR_DIFFERENTIAL_CASES; ++seed) {
    check_state(reference::make_state(shape, static_cast<uint64_t>(seed)),
                std::string(name) + " seed " + std::to_string(seed), asked);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Bounds, GridBoundNeverAboveThePlainCompletion) {
  Asked asked;
  check_shape(Shape::NearTies, "near ties", asked);
  check_shape(Shape::Crowded, "crowded", asked);
  check_shape(Shape::FineCut, "fine cut", asked);
  // The shapes reach the near ties and, with the cut width of a thousandth's grid, the
  // limits above them.
  EXPECT_GT(asked.near_ties, 0);
  EXPECT_GT(asked.wide, 0);
}

TEST(Bounds, SumTablesNeverAboveThePlainCompletion) {
  Asked asked;
  check_shape(Shape::Whole, "whole lengths", asked);
  EXPECT_GT(asked.sums, 0);
}

}  // namespace
}  // namespace kestor::opt::testing
