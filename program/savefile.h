// Writing a file under a name typed into the file chooser: the checks on the name, the
// extension a name gets where it has none, and a write that replaces a file whole. The
// file commands of the main window and the report window's outputs share them.
#pragma once

#include <QString>

#include <string_view>

namespace kestor {

// True when the name (the last part of path) still holds a pattern's wildcards, as the
// chooser offers them ("*.out", "*.pdf", "*.csv"): it names no file and is not created as
// one.
bool HoldsWildcard(const QString& path);

// path with "." and extension after it where its name has no point, as a desktop save
// dialog gives it, so that the file opens in the program made for it. An empty name,
// which names the directory itself, and the name of an existing directory stay as typed
// and are refused as names of no file.
QString WithExtension(const QString& path, const QString& extension);

// Writes text to path, a regular file or a new one (never a directory, pipe or device).
// The new contents replace the old ones only once they are completely written, so a
// failed write leaves an existing file as it was; a writable file in a directory the
// program may not add to is written in place. False when anything failed.
bool WriteWholeFile(const QString& path, std::string_view text);

}  // namespace kestor
