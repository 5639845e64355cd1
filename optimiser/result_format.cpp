/*
 * Formats a result file's closing lines and writes them through put_text; the caller keeps a
 * CNumericLocale alive meanwhile, since put_closing_lines sets no locale itself.
 */
#include "result_format.h"

namespace kestor::opt {

CNumericLocale::CNumericLocale()
    : c_locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
  // When newlocale fails, the thread keeps its locale and the destructor does nothing.
  if (c_locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(c_locale_);
}

CNumericLocale::~CNumericLocale() {
  if (c_locale_ == static_cast<locale_t>(nullptr)) return;
  // The thread must leave c_locale_ before it is freed.
  uselocale(previous_);
  freelocale(c_locale_);
}

void put_text(std::FILE* file, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') std::fputc('\r', file);
    std::fputc(*c, file);
  }
}

void put_closing_lines(std::FILE* file, const long long* bars_used, const float* bar_lengths,
                       int last_bar_index, double total_length, double total_residue) {
  char line[128];
  put_text(file, "BARS:\n");
  // The last index is inclusive, so both arrays need last_bar_index + 1 entries.
  for (int b = 0; b <= last_bar_index; ++b) {
    std::snprintf(line, sizeof line, "%lld  %6.2f\n", bars_used[b],
                  static_cast<double>(bar_lengths[b]));
    put_text(file, line);
  }
  put_text(file, "TOTAL:\n");
  std::snprintf(line, sizeof line, "%6.2lf %6.2lf\n", total_length, total_residue);
  put_text(file, line);
}

}  // namespace kestor::opt
