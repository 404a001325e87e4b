// SPDX-License-Identifier: MIT
// Files on Linux: an unnamed file made with O_TMPFILE and linked in, or a hidden one renamed
// without replacing.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "core/exceptions.h"
#include "core/files.h"

namespace pruvo {

namespace {

// The folder a path names its file in.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name in the folder of `path` that no file has, held by the open file it gives.
UniqueFd CreateHidden(const std::string& path, std::string* name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    *name = FolderOf(path) + "/.pruvo-screenshot-" + suffix;
    UniqueFd fd(::open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Valid() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

}  // namespace

OutputFile OutputFile::CreateNew(const std::string& path) {
  // What only the name decides is told now, before anything is written, as a create would.
  const size_t slash = path.rfind('/');
  const size_t nameLength = path.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (nameLength > NAME_MAX) throw EFCreateError(path, ENAMETOOLONG);
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0) throw EFCreateError(path, EEXIST);

  UniqueFd fd(::open(FolderOf(path).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
  if (fd.Valid()) return OutputFile(std::move(fd), path, {});
  if (errno != EOPNOTSUPP && errno != EISDIR) throw EFCreateError(path, errno);
  std::string temporary;
  fd = CreateHidden(path, &temporary);
  if (!fd.Valid()) throw EFCreateError(path, errno);
  return OutputFile(std::move(fd), path, std::move(temporary));
}

void OutputFile::Discard() noexcept {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::WriteVector(std::span<const ByteSpan> pieces) {
  // writev's own list, which is also where a piece the kernel took in part is continued.
  std::vector<struct iovec> rest(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    rest[i] = {const_cast<std::byte*>(pieces[i].data()), pieces[i].size()};
  }
  size_t first = 0;
  for (;;) {
    while (first < rest.size() && rest[first].iov_len == 0) ++first;
    if (first == rest.size()) return;
    const int batch = static_cast<int>(std::min<size_t>(rest.size() - first, IOV_MAX));
    const ssize_t written = ::writev(fd_.Get(), rest.data() + first, batch);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError();
    size_t done = static_cast<size_t>(written);
    while (done > 0 && done >= rest[first].iov_len) done -= rest[first++].iov_len;
    if (done > 0) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + done;
      rest[first].iov_len -= done;
    }
  }
}

void OutputFile::Commit() {
  if (!path_.empty()) {
    int linked;
    if (temporary_.empty()) {
      // An unnamed file is linked through its descriptor's entry in /proc, which fails rather
      // than replace a file of that name.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
      linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW);
    } else {
      linked = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
      // Renamed, the hidden name is free again and no longer this file's to remove.
      if (linked == 0) temporary_.clear();
      if (linked != 0 && errno == EINVAL) {
        // A file system without renames that keep a file: a link fails on a name taken, too.
        linked = ::link(temporary_.c_str(), path_.c_str());
      }
    }
    if (linked != 0) throw EFCreateError(path_, errno);
  }
  Discard();
  // Linux has let the descriptor go even when close is interrupted, so EINTR is no failure.
  if (fd_.Close() != 0 && errno != EINTR) {
    if (!path_.empty()) ::unlink(path_.c_str());
    throw EWriteError();
  }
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
