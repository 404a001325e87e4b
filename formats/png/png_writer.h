// SPDX-License-Identifier: MIT
// The PNG writer: the image object that the ".Png" file type builds from the shot bitmap, its
// list of chunks, and the file it writes (signature, IHDR, PLTE on palette displays, IDAT, IEND).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/encoder.h"
#include "formats/png/png_chunks.h"

namespace pruvo {

// A growable array of chunks with a count; the list owns them.
class TPNGPointerList {
 public:
  size_t Count() const { return items_.size(); }
  // The chunk at `index`, or none past the end.
  TChunk* Item(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
  void Add(std::unique_ptr<TChunk> chunk) { items_.push_back(std::move(chunk)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TChunk>> items_;
};

// The chunks of an image in file order.
class TPNGList : public TPNGPointerList {};

class TPNGObject {
 public:
  static constexpr int32_t kMinIdatLimit = 65535;

  TPNGObject();
  ~TPNGObject();
  // Chunks refer to their owner, so the object stays where it was made.
  TPNGObject(const TPNGObject&) = delete;
  TPNGObject& operator=(const TPNGObject&) = delete;

  // Every colour sample written passes through this table; identity unless changed, and each
  // clear makes it the identity again.
  const std::array<uint8_t, 256>& SampleTable() const { return sampleTable_; }
  void SetSampleTable(const std::array<uint8_t, 256>& table) { sampleTable_ = table; }
  // The filter types tried for each row, bit n for type n; {Sub} by default.
  uint8_t RowFilters() const { return rowFilters_; }
  void SetRowFilters(uint8_t filters) { rowFilters_ = filters; }
  // Compression level, 0 to 9; 7 by default.
  uint8_t DeflateLevel() const { return deflateLevel_; }
  void SetDeflateLevel(uint8_t level) { deflateLevel_ = level; }
  // Data bytes of a full IDAT chunk; a value below 65535 is stored as 65535.
  int32_t IdatLimit() const { return idatLimit_; }
  void SetIdatLimit(int32_t limit) { idatLimit_ = limit < kMinIdatLimit ? kMinIdatLimit : limit; }
  // The interlace method: 0 none. Adam7 (1) is not written: a write with it raises.
  uint8_t Interlacing() const { return interlacing_; }
  void SetInterlacing(uint8_t method) { interlacing_ = method; }

  const TPNGList& Chunks() const { return chunks_; }
  // The header chunk when the image is valid (its first chunk is one), else none.
  TChunkIHDR* Header() const { return dynamic_cast<TChunkIHDR*>(chunks_.Item(0)); }
  bool Valid() const { return Header() != nullptr; }

  // Copies the bitmap into the image buffer (24-bit for 16, 24 and 32 bits per pixel, the
  // bitmap's own indexed depth otherwise) and builds the chunks IHDR, PLTE (indexed only),
  // IDAT, IEND. A bitmap without pixels leaves an empty image, which writes no bytes. Nothing
  // that is written afterwards depends on the bitmap.
  void AssignFrom(const TBitmap& source);
  // Resets the sample table and frees every chunk.
  void ClearImage();

  // The signature, then every chunk in list order. An empty image writes nothing.
  void WriteToStream(ByteSink& sink) const;

 private:
  std::array<uint8_t, 256> sampleTable_;
  uint8_t rowFilters_ = png::FilterBit(png::kFilterSub);
  uint8_t deflateLevel_ = 7;
  int32_t idatLimit_ = kMinIdatLimit;
  uint8_t interlacing_ = 0;
  TPNGList chunks_;
};

// The PNG image object of a bitmap; releasing the bitmap is the caller's job.
std::unique_ptr<TPNGObject> BitmapToPng(const TBitmap& bitmap);

// The shot's PNG takes the image object's defaults (Sub filter, level 7, IDAT chunks of 65535
// bytes): there is nothing to choose.
struct PngOptions {};

// The bitmap's image object (BitmapToPng) written to the sink. Raises EOutOfMemory, EPNGError
// and what the sink raises.
void EncodePng(const TBitmap& bitmap, const PngOptions& options, ByteSink& sink);

}  // namespace pruvo
