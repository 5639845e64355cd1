// A full disk for one process: while the object lives, no file of this process may grow
// beyond a few bytes (a write past the limit fails with EFBIG, as it would with ENOSPC on
// a full disk, and the signal it would raise is ignored). The limits from before come
// back when it goes.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace kestor::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before_;
    small.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool isValid() const { return ok_; }

 private:
  rlimit before_{};
  void (*previous_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace kestor::testing
