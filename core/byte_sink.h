// SPDX-License-Identifier: MIT
// Where an encoder's bytes go: a file or memory. Encoders hand over their output in pieces (a
// header and the rows, a chunk's length, type, data and CRC) and leave the gathering of small
// pieces to the sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/byte_span.h"

namespace pruvo {

class OutputFile;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes the pieces in order, every byte of them, or raises.
  virtual void WritePieces(std::span<const ByteSpan> pieces) = 0;
  void Write(ByteSpan bytes);
};

// Writes to an open file. Small pieces are gathered, and a large piece leaves together with
// whatever was gathered in one system call, so a chunk's framing costs no write of its own.
// Flush() must be called before the file is closed.
class FileSink : public ByteSink {
 public:
  explicit FileSink(OutputFile& file) : file_(file) {}
  void WritePieces(std::span<const ByteSpan> pieces) override;
  void Flush();

 private:
  static constexpr size_t kGatherBytes = 4096;
  OutputFile& file_;
  size_t used_ = 0;
  std::array<uint8_t, kGatherBytes> gathered_;
};

// Collects the bytes in memory.
class MemorySink : public ByteSink {
 public:
  void WritePieces(std::span<const ByteSpan> pieces) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Makes the file for `path` before anything is encoded (OutputFile::CreateNew), has `encode`
// write into it, and gives it its name once it is complete. Raises EFCreateError, EWriteError
// and what `encode` raises; after a failure there is no file, and a file of that name that was
// there or came meanwhile is left as it is.
void EncodeToFile(const std::string& path, const std::function<void(ByteSink&)>& encode);

}  // namespace pruvo
