// CUT and the result window: not written yet.
#include "Finput.h"

namespace kestor {

void Finput::onCut() {}

Output* Finput::output() { return output_; }

}  // namespace kestor
