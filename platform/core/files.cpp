/*
 * Writes files through a descriptor that has a single owner, and finds absolute paths from the
 * working folder and from /proc. CreateAlways wraps the new descriptor at once, Write hands its
 * bytes to WriteVector as one piece, and WriteVector loops until the kernel has taken all of them
 * or raises EWriteError. Close reports the kernel's result, while a descriptor dropped through
 * Reset is closed without one.
 */
#include "platform/core/files.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/core/exceptions.h"

namespace pruvo {

void UniqueFd::Reset(int fd) noexcept {
  // Resetting to the descriptor already held keeps it open.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

// Release empties the holder before the system call, so neither a failed close nor the destructor
// can close the same number twice.
int UniqueFd::Close() noexcept {
  const int fd = Release();
  return fd >= 0 ? ::close(fd) : 0;
}

OutputFile OutputFile::CreateAlways(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) throw EFCreateError(path, errno);
  return OutputFile(std::move(fd));
}

void OutputFile::Write(std::span<const std::byte> bytes) {
  const struct iovec piece = {const_cast<std::byte*>(bytes.data()), bytes.size()};
  WriteVector({&piece, 1});
}

void OutputFile::WriteVector(std::span<const struct iovec> pieces) {
  // A private copy, so that a piece the kernel took in part is continued where it stopped.
  std::vector<struct iovec> rest(pieces.begin(), pieces.end());
  size_t first = 0;
  for (;;) {
    while (first < rest.size() && rest[first].iov_len == 0) ++first;
    if (first == rest.size()) return;
    const int batch = static_cast<int>(std::min<size_t>(rest.size() - first, IOV_MAX));
    const ssize_t written = ::writev(fd_.Get(), rest.data() + first, batch);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError();
    // Example: of two pieces of 10 and 20 bytes the kernel takes 15; the first is passed over,
    // done falls to 5, and the second goes on from byte 5 with 15 left.
    size_t done = static_cast<size_t>(written);
    while (done > 0 && done >= rest[first].iov_len) done -= rest[first++].iov_len;
    if (done > 0) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + done;
      rest[first].iov_len -= done;
    }
  }
}

void OutputFile::Close() {
  // Linux has let the descriptor go even when close is interrupted, so EINTR is no failure.
  if (fd_.Close() != 0 && errno != EINTR) throw EWriteError();
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> buffer(PATH_MAX);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return path;
  std::string base = buffer.data();
  if (base.empty() || base.back() != '/') base += '/';
  return base + path;
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace pruvo
