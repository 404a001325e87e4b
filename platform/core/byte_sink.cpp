// SPDX-License-Identifier: MIT
#include "platform/core/byte_sink.h"

#include <cstring>

#include "platform/core/files.h"

namespace pruvo {

void ByteSink::Write(std::span<const std::byte> bytes) {
  const struct iovec piece = {const_cast<std::byte*>(bytes.data()), bytes.size()};
  WritePieces({&piece, 1});
}

void FileSink::WritePieces(std::span<const struct iovec> pieces) {
  size_t total = 0;
  for (const struct iovec& piece : pieces) total += piece.iov_len;
  // used_ never passes kGatherBytes, because bytes are added only after this test, so the
  // subtraction cannot wrap.
  if (total <= kGatherBytes - used_) {
    for (const struct iovec& piece : pieces) {
      if (piece.iov_len == 0) continue;
      std::memcpy(gathered_.data() + used_, piece.iov_base, piece.iov_len);
      used_ += piece.iov_len;
    }
    return;
  }
  // Many pieces (the rows of a picture) go as they are, after what was gathered.
  constexpr size_t kMaxPieces = 8;
  // One slot is kept for the gathered bytes: seven pieces still fit beside them, eight are written
  // on their own after a Flush.
  if (pieces.size() + 1 > kMaxPieces) {
    Flush();
    file_.WriteVector(pieces);
    return;
  }
  struct iovec all[kMaxPieces];
  size_t n = 0;
  if (used_ > 0) all[n++] = {gathered_.data(), used_};
  for (const struct iovec& piece : pieces) all[n++] = piece;
  // Cleared before the write, so that a Flush after a failed write does not send the same bytes
  // again.
  used_ = 0;
  file_.WriteVector({all, n});
}

void FileSink::Flush() {
  if (used_ == 0) return;
  const size_t size = used_;
  used_ = 0;
  file_.Write(std::as_bytes(std::span(gathered_.data(), size)));
}

void MemorySink::WritePieces(std::span<const struct iovec> pieces) {
  for (const struct iovec& piece : pieces) {
    const auto* p = static_cast<const uint8_t*>(piece.iov_base);
    bytes_.insert(bytes_.end(), p, p + piece.iov_len);
  }
}

void EncodeToFile(const std::string& path, const std::function<void(ByteSink&)>& encode) {
  OutputFile file = OutputFile::CreateNew(path);
  FileSink sink(file);
  encode(sink);
  // encode may leave its last bytes gathered in the sink, so Flush must come before Commit; an
  // exception from either skips Commit.
  sink.Flush();
  file.Commit();
}

}  // namespace pruvo
