// Files as the system writes them: created always (an existing file is replaced), written in
// full or not at all.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <span>
#include <string>
#include <utility>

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

// An open output file, closed when the object goes.
class OutputFile {
 public:
  // Creates or truncates the file for reading and writing; raises EFCreateError.
  static OutputFile CreateAlways(const std::string& path);

  OutputFile(OutputFile&& other) noexcept = default;
  OutputFile& operator=(OutputFile&& other) noexcept = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() = default;

  // Writes every byte or raises EWriteError ("Stream write error"); retries a write that the
  // kernel took in part, and stops at a write that makes no progress.
  void Write(std::span<const std::byte> bytes);
  // The same for a list of pieces, in one system call where the kernel allows.
  void WriteVector(std::span<const struct iovec> pieces);

  int Descriptor() const { return fd_.Get(); }
  void Close();  // raises EWriteError when the kernel reports a failed close

 private:
  explicit OutputFile(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// The path made absolute against the working folder, without touching the file system beyond
// reading the working folder.
std::string AbsolutePath(const std::string& path);

// The running executable's full path (from /proc/self/exe).
std::string ExecutablePath();

}  // namespace pruvo
