#include "replace_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestor::opt {
namespace {

// Says on standard error that a replacement failed; the result for the caller is false.
bool failed() {
  std::fprintf(stderr, "%s\n", WRITE_FAILED_LINE);
  std::fflush(stderr);
  return false;
}

// Exchanges the names of the temporary file and the target and removes what now stands
// under the temporary name. False where there is nothing to exchange with (no target
// yet), the system cannot exchange names, or the old target cannot be removed (a
// directory: it goes back under its name), with both names as they were.
bool swapped_in(const char* temp_name, const char* target) {
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, temp_name, AT_FDCWD, target, RENAME_EXCHANGE) != 0) return false;
  if (unlink(temp_name) == 0) return true;
  renameat2(AT_FDCWD, temp_name, AT_FDCWD, target, RENAME_EXCHANGE);
#else
  (void)temp_name;
  (void)target;
#endif
  return false;
}

}  // namespace

bool begin_replacement(FileReplacement& replacement, const char* name) {
  replacement.file = nullptr;
  replacement.target = name;
  const int wanted = std::snprintf(replacement.temp_name, sizeof replacement.temp_name,
                                   "%s.~%ld", name, static_cast<long>(getpid()));
  if (wanted < 0 || static_cast<std::size_t>(wanted) >= sizeof replacement.temp_name) {
    replacement.temp_name[0] = '\0';
    return failed();
  }
  // A fresh file of our own: never through a link someone left under that name, and a
  // stale one from an earlier process with the same id is removed first.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(replacement.temp_name, flags, 0666);
  if (fd < 0 && errno == EEXIST) {
    unlink(replacement.temp_name);
    fd = open(replacement.temp_name, flags, 0666);
  }
  if (fd < 0) return failed();
  replacement.file = fdopen(fd, "wb");
  if (replacement.file == nullptr) {
    close(fd);
    unlink(replacement.temp_name);
    return failed();
  }
  return true;
}

bool commit_replacement(FileReplacement& replacement, Placement placement) {
  // A replacement that never began has been reported by begin_replacement.
  if (replacement.file == nullptr) return false;
  const bool written = std::ferror(replacement.file) == 0;
  const bool closed = std::fclose(replacement.file) == 0;
  replacement.file = nullptr;
  if (written && closed &&
      ((placement == Placement::Swap && swapped_in(replacement.temp_name, replacement.target)) ||
       std::rename(replacement.temp_name, replacement.target) == 0)) {
    return true;
  }
  unlink(replacement.temp_name);
  return failed();
}

}  // namespace kestor::opt
