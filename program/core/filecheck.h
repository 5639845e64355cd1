// Which paths the program reads or writes as files. Only a regular file holds a part
// list or a report: a device would swallow or invent the text (/dev/null, /dev/zero), a
// pipe blocks the program until someone is at its other end, and a directory is no file
// at all. The input list files and the report file use these checks alike.
#pragma once

#include <string>

namespace kestor {

// True when path (in the file system's encoding) names an existing regular file, after
// following symbolic links.
bool IsPlainFile(const std::string& path);

// True when a file may be written at path: nothing exists there yet, or a regular file.
bool MayWritePlainFile(const std::string& path);

}  // namespace kestor
