#pragma once
// Inputs kept as JSON files: `bars` (ascending bar lengths), `cut` (the cut width) and
// `parts` (pairs of length and quantity, longest first). Numbers are read as doubles and
// stored in single precision, as _calc receives them.

#include "input_families.h"

#include <string>

namespace kestor::reference {

// The whole file, byte for byte, in `text`; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& text);

// A result file's bytes, or "(no file)" when there is none, so that a missing file never
// compares equal to a written one.
std::string read_result_file(const std::string& path);

// Reads the file into `input`; returns false (and leaves a reason in `error`) when the file
// cannot be read or does not have the shape above.
bool read_input_file(const std::string& path, CalcInput& input, std::string& error);

}  // namespace kestor::reference
