// SPDX-License-Identifier: MIT
#include "core/byte_sink.h"

#include <cstring>

#include "core/files.h"

namespace pruvo {

// Small writes collect in a fixed buffer; larger ones go to the file behind whatever was
// collected, so bytes keep the order they were handed over in. EncodeToFile runs the sequence
// create, encode, flush, commit. An exception before Commit leaves the file uncommitted.
void ByteSink::Write(ByteSpan bytes) {
  WritePieces({&bytes, 1});
}

void FileSink::WritePieces(std::span<const ByteSpan> pieces) {
  size_t total = 0;
  for (const ByteSpan& piece : pieces) total += piece.size();
  // used_ stays within kGatherBytes, so the subtraction cannot wrap. With 4000 bytes held, 96 more
  // still fit and 97 do not.
  if (total <= kGatherBytes - used_) {
    for (const ByteSpan& piece : pieces) {
      if (piece.empty()) continue;
      std::memcpy(gathered_.data() + used_, piece.data(), piece.size());
      used_ += piece.size();
    }
    return;
  }
  // Many pieces (the rows of a picture) go as they are, after what was gathered.
  constexpr size_t kMaxPieces = 8;
  // The extra one reserves a slot for the gathered bytes.
  if (pieces.size() + 1 > kMaxPieces) {
    Flush();
    file_.WriteVector(pieces);
    return;
  }
  ByteSpan all[kMaxPieces];
  size_t n = 0;
  if (used_ > 0) all[n++] = BytesOf(gathered_.data(), used_);
  for (const ByteSpan& piece : pieces) all[n++] = piece;
  used_ = 0;
  file_.WriteVector({all, n});
}

void FileSink::Flush() {
  if (used_ == 0) return;
  const size_t size = used_;
  used_ = 0;
  file_.Write(std::as_bytes(std::span(gathered_.data(), size)));
}

void MemorySink::WritePieces(std::span<const ByteSpan> pieces) {
  for (const ByteSpan& piece : pieces) {
    const auto* p = reinterpret_cast<const uint8_t*>(piece.data());
    bytes_.insert(bytes_.end(), p, p + piece.size());
  }
}

void EncodeToFile(const std::string& path, const std::function<void(ByteSink&)>& encode) {
  OutputFile file = OutputFile::CreateNew(path);
  FileSink sink(file);
  encode(sink);
  sink.Flush();
  file.Commit();
}

}  // namespace pruvo
