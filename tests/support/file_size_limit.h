// SPDX-License-Identifier: MIT
// A full disk as a test can have one: a limit on the size of the files this process writes.
// A write past it fails (EFBIG) as a write to a full disk does (ENOSPC), on a real file in a
// real folder.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace pruvo::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The kernel signals a write past the limit; ignored, the write fails instead.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ = {};
  void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace pruvo::test
