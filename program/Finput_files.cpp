// The input list files and the file chooser: not written yet.
#include "Finput.h"

namespace kestor {

void Finput::onRead() {}
void Finput::onFadd() {}
void Finput::onWrite() {}
void Finput::onRestore() {}

ChFile* Finput::chooser() { return chooser_; }

void Finput::LoadInputFile(const QString&, int16_t) {}

void Finput::SaveInputFile(const QString&) {}

}  // namespace kestor
