// A least-stock plan as the result file writer reads it: the pieces of a pattern are its
// counts of each part, placed from the longest part to the shortest.
#include "least_stock.h"
#include "result_format.h"

#include <cstddef>
#include <vector>

namespace kestor::ls {

namespace {

class JobPlan final : public opt::PlanLines {
 public:
  JobPlan(const Job& job, const Plan& plan) : plan_(plan) {
    for (const Pattern& p : plan) {
      first_.push_back(piece_.size());
      for (size_t i = 0; i < p.count.size(); ++i) {
        piece_.insert(piece_.end(), static_cast<size_t>(p.count[i]), job.len[i]);
      }
    }
    first_.push_back(piece_.size());
  }

  int patterns() const override { return static_cast<int>(plan_.size()); }
  opt::PatternLine pattern(int i) const override {
    const Pattern& p = plan_[static_cast<size_t>(i)];
    const size_t pieces = first_[static_cast<size_t>(i) + 1] - first_[static_cast<size_t>(i)];
    return {p.bar, p.times, static_cast<int>(pieces), p.residue};
  }
  float piece_length(int i, int k) const override {
    return piece_[first_[static_cast<size_t>(i)] + static_cast<size_t>(k)];
  }

 private:
  const Plan& plan_;
  std::vector<float> piece_;   // the pieces of all patterns, pattern after pattern
  std::vector<size_t> first_;  // where each pattern's pieces begin, and the end
};

}  // namespace

bool write_plan_file(const char* name, const Job& job, const Plan& plan) {
  return opt::write_plan_lines(name, job.bar.data(), static_cast<int>(job.bar.size()) - 1,
                               JobPlan(job, plan), nullptr);
}

}  // namespace kestor::ls
