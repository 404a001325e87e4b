// SPDX-License-Identifier: MIT
// Files as the system writes them: a new file appears under its name whole or not at all, and
// never in place of another.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "core/byte_span.h"

namespace pruvo {

// The one owner of a file descriptor: it closes it once, when it goes, when another takes its
// place, or at Close. Moving hands the descriptor on; -1 stands for none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held, if any, and holds `fd`. A failed close goes unreported.
  void Reset(int fd = -1) noexcept;
  // Closes the descriptor now and gives close's result (0, or -1 with errno set); 0 when there
  // is none. The descriptor is gone either way.
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// An output file. One made by CreateNew has no name while it is written, so no other program
// sees it half-written; Commit gives it its name. One that is never committed leaves nothing.
class OutputFile {
 public:
  // Makes the file for `path` in its folder, unnamed (or under a hidden temporary name where the
  // file system cannot make one unnamed). Raises EFCreateError, with the reason a create of
  // `path` itself would give: a missing or closed folder, a name too long, a name taken.
  static OutputFile CreateNew(const std::string& path);
  // An open descriptor written as it is; Commit only closes it.
  explicit OutputFile(UniqueFd fd) : fd_(std::move(fd)) {}

  OutputFile(OutputFile&& other) noexcept
      : fd_(std::move(other.fd_)),
        path_(std::exchange(other.path_, {})),
        temporary_(std::exchange(other.temporary_, {})) {}
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Writes every byte or raises EWriteError ("Stream write error"); retries a write that the
  // kernel took in part, and stops at a write that makes no progress.
  void Write(ByteSpan bytes);
  // The same for a list of pieces, in one system call where the system allows.
  void WriteVector(std::span<const ByteSpan> pieces);

  int Descriptor() const { return fd_.Get(); }
  // Gives the complete file its name and closes it. A file that took the name meanwhile is left
  // alone: EFCreateError ("File exists"), and this file is gone. A failed close raises
  // EWriteError and takes the name away again.
  void Commit();

 private:
  OutputFile(UniqueFd fd, std::string path, std::string temporary)
      : fd_(std::move(fd)), path_(std::move(path)), temporary_(std::move(temporary)) {}
  // Removes what an uncommitted file left: its temporary name.
  void Discard() noexcept;

  UniqueFd fd_;
  std::string path_;       // the name to give; empty for a descriptor written as it is
  std::string temporary_;  // the hidden name meanwhile; empty for an unnamed file
};

// The path made absolute against the working folder, without touching the file system beyond
// reading the working folder.
std::string AbsolutePath(const std::string& path);

// The running executable's full path (from /proc/self/exe).
std::string ExecutablePath();

}  // namespace pruvo
