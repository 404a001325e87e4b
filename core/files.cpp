// SPDX-License-Identifier: MIT
// What files do the same way on every system.
#include "core/files.h"

#include <unistd.h>

namespace pruvo {

void UniqueFd::Reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() noexcept {
  const int fd = Release();
  return fd >= 0 ? ::close(fd) : 0;
}

void OutputFile::Write(ByteSpan bytes) {
  WriteVector({&bytes, 1});
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
    temporary_ = std::exchange(other.temporary_, {});
  }
  return *this;
}

}  // namespace pruvo
