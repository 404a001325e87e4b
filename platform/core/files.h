// Files as the system writes them: created always (an existing file is replaced), written in
// full or not at all.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <span>
#include <string>

namespace pruvo {

// An open output file, closed when the object goes.
class OutputFile {
 public:
  // Creates or truncates the file for reading and writing; raises EFCreateError.
  static OutputFile CreateAlways(const std::string& path);

  OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes every byte or raises EWriteError ("Stream write error"); retries a write that the
  // kernel took in part, and stops at a write that makes no progress.
  void Write(std::span<const std::byte> bytes);
  // The same for a list of pieces, in one system call where the kernel allows.
  void WriteVector(std::span<const struct iovec> pieces);

  int Descriptor() const { return fd_; }
  void Close();  // raises EWriteError when the kernel reports a failed close

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_;
};

// The path made absolute against the working folder, without touching the file system beyond
// reading the working folder.
std::string AbsolutePath(const std::string& path);

// The running executable's full path (from /proc/self/exe).
std::string ExecutablePath();

}  // namespace pruvo
