// Replacing a file so that it is never seen half written: the new content goes into a
// temporary file beside it (same directory, so the rename cannot cross file systems),
// which takes the old file's place once it is complete (see Placement). A reader, or a
// run that is stopped or killed at any moment, finds either the previous complete file
// or the new one. Plain C calls, no heap: the optimiser libraries write their result
// files this way.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kestor::opt {

// The line put on standard error each time a replacement fails: _calc
// reports nothing to its caller, so this is how the helper program that runs it learns
// that the result file holds an earlier plan than the best found, or none.
inline constexpr char WRITE_FAILED_LINE[] = "kestor: the result file could not be written";

struct FileReplacement {
  // Where the new content goes; nullptr when the temporary file could not be made.
  std::FILE* file = nullptr;
  // The temporary file's name: the target's name followed by ".~" and the process id.
  char temp_name[4096 + 32] = {};
  const char* target = nullptr;
};

// Opens the temporary file for `name` for binary writing. Returns false, with nothing
// created, when that is impossible (name too long, directory not writable, disk full).
bool begin_replacement(FileReplacement& replacement, const char* name);

// How the complete temporary file takes the old file's place; a reader sees either whole
// file in both.
// - Rename: renamed over it. Where a file is renamed over another, ext4 (for one) first
//   starts writing the new data out to the disk, so that a crash soon after still leaves
//   one of the two whole; for a file written once (the rack's result file).
// - Swap: where the system can, the two names are exchanged and the old file is removed,
//   which starts no such writing (on ext4 that writing takes longer than all the rest of
//   a small file's replacement); else as Rename. For a file written many times in a row
//   of which only the last one counts once its writer is done (the result file of a run,
//   which the program renames to its own name when the run ends).
enum class Placement { Rename, Swap };

// Closes the temporary file and puts it in the target's place. When anything went wrong
// (a write error such as a full disk, the close, the rename) the temporary file is
// removed, the target stays as it was and the result is false. Either call that fails
// puts WRITE_FAILED_LINE on standard error.
bool commit_replacement(FileReplacement& replacement, Placement placement = Placement::Rename);

}  // namespace kestor::opt
