// kestor_2's plan records as the result file writer reads them.
#include "optimiser.h"
#include "result_format.h"

namespace kestor::opt {

namespace {

// Record i + 1 of the plan is pattern i; its pieces are part indices into work_len.
class PlanRecords final : public PlanLines {
 public:
  PlanRecords(const float* work_len, const cutting_plan& plan, const float* residue)
      : work_len_(work_len), plan_(plan), residue_(residue) {}

  int patterns() const override { return plan_.record[0].word[0]; }
  PatternLine pattern(int i) const override {
    const cut_pattern& record = plan_.record[i + 1];
    return {record.word[BAR_WORD], record.word[TIMES_WORD], piece_count(record), residue_[i + 1]};
  }
  float piece_length(int i, int k) const override {
    return work_len_[plan_.record[i + 1].word[FIRST_PIECE_WORD + k]];
  }

 private:
  const float* work_len_;
  const cutting_plan& plan_;
  const float* residue_;
};

}  // namespace

bool write_result_file(const char* result_file, const float* work_len, cutting_plan& plan,
                       float* residue, long long* bars_used) {
  const int c = pattern_count(plan);
  for (int i = 1; i <= c; ++i) {
    if (residue[i] < 0.0f) residue[i] = 0.0f;
  }
  return write_plan_lines(result_file, bar_len, last_bar, PlanRecords(work_len, plan, residue),
                          bars_used);
}

}  // namespace kestor::opt
