// SPDX-License-Identifier: MIT
// The byte level of the PNG writer: the chunk classes and how each writes itself, and the pieces
// that turn the image buffer into IDAT chunks (row filtering and the deflate stream cut into
// chunks).
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/bitmap.h"
#include "core/byte_sink.h"
#include "core/exceptions.h"
#include "core/pixel_buffer.h"
#include "formats/png/png_format.h"

namespace pruvo {

class TPNGObject;

// A PNG write that cannot go on: the compressor refused to start or answered with an error, or
// a setting asks for a layout the writer does not produce.
class EPNGError : public Exception {
 public:
  using Exception::Exception;
};

namespace png {

// The filter state of one image-data write: RowBuffer is the current row in PNG layout, and
// FilteredRows holds one row per filter type tried, entry 0 being the unfiltered row, which is
// also the prior row of the next row. Every row buffer carries its filter type in a byte just
// before its data, so a chosen row goes to the compressor in one piece.
class RowFilterState {
 public:
  // `rowFilters` is a set of filter types (FilterBit); `pixelStride` is at least 1.
  RowFilterState(size_t rowLength, size_t pixelStride, uint8_t rowFilters);

  size_t RowLength() const { return rowLength_; }
  // Where the next row is put, all RowLength() bytes of it, before each ChooseFilter.
  uint8_t* RowBuffer() { return rowBuffer_.get() + 1; }

  // Filters RowBuffer by every type in the set, makes it the prior row of the next call, and
  // gives the type to write: a single type in the set is taken at once; otherwise the type
  // whose row scores highest (repeated bytes), ties to the lower type, and None when every
  // type scores 0.
  uint8_t ChooseFilter();

  // The row filtered by `type`, RowLength() bytes, after a ChooseFilter that computed it.
  const uint8_t* FilteredRow(uint8_t type) const { return rows_[type].get() + 1; }
  // For a writer that fills a filtered row itself (a row known to take that filter).
  uint8_t* MutableFilteredRow(uint8_t type) { return rows_[type].get() + 1; }
  // The same row led by its filter type byte: RowLength() + 1 bytes.
  const uint8_t* FramedRow(uint8_t type) const { return rows_[type].get(); }

  // The count of positions j (2 <= j < length) whose byte equals the byte one or two before it.
  static size_t Score(const uint8_t* row, size_t length);

 private:
  size_t rowLength_;
  size_t stride_;
  uint8_t filters_;
  std::unique_ptr<uint8_t[]> rowBuffer_;
  std::array<std::unique_ptr<uint8_t[]>, 5> rows_;
};

// One zlib stream that leaves as IDAT chunks: every chunk but the last carries exactly
// `idatLimit` bytes, the last between 1 and `idatLimit`. The stream is never flushed before
// its end, so it is the same stream whatever the limit.
class IdatDeflater {
 public:
  IdatDeflater(ByteSink& sink, int level, size_t idatLimit);
  ~IdatDeflater();
  IdatDeflater(const IdatDeflater&) = delete;
  IdatDeflater& operator=(const IdatDeflater&) = delete;

  void DeflateBytes(std::span<const uint8_t> bytes);
  void FinishDeflate();

 private:
  void EmitIdat(std::span<const uint8_t> bytes);
  void GiveWholeBuffer();

  ByteSink& sink_;
  size_t limit_;
  std::unique_ptr<uint8_t[]> buffer_;
  z_stream stream_{};
  bool started_ = false;
};

// Memory that raises EOutOfMemory when it cannot be had.
std::unique_ptr<uint8_t[]> AllocateBytes(size_t size);

}  // namespace png

// The base of the chunk family. A chunk knows its type, owns its data and writes itself.
class TChunk {
 public:
  explicit TChunk(TPNGObject& owner) : TChunk(owner, "TChunk") {}
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // The chunk type that a class name stands for: the four characters after "TChunk", taken
  // only when exactly four follow; otherwise four zero bytes.
  static png::ChunkType TypeName(std::string_view className);

  // Called by the image object, in list order, to write the chunk. The base writes its own
  // data framed. Gives true when the chunk was written.
  virtual bool WriteTo(ByteSink& sink) const;

  // Length (4 bytes, big-endian), type, data, CRC of type and data (4 bytes, big-endian), in
  // one gathered write.
  void WriteFramed(ByteSink& sink) const;
  static void WriteFramed(ByteSink& sink, const png::ChunkType& type,
                          std::span<const uint8_t> data);

  TPNGObject& Owner() const { return owner_; }
  const png::ChunkType& Type() const { return type_; }
  const uint8_t* Data() const { return data_.get(); }
  uint32_t DataLength() const { return dataLength_; }

 protected:
  TChunk(TPNGObject& owner, std::string_view className)
      : owner_(owner), type_(TypeName(className)) {}

 private:
  TPNGObject& owner_;
  png::ChunkType type_;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t dataLength_ = 0;
};

// The header record, in the order of the IHDR chunk's data.
struct PngHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colourType = 0;
  uint8_t compressionMethod = 0;
  uint8_t filterMethod = 0;
  uint8_t interlaceMethod = 0;
};

// What describes the image buffer: the fields of a device-independent bitmap header that the
// writer uses, and room for 256 colour table entries.
struct DibInfo {
  int32_t width = 0;
  int32_t height = 0;  // positive: rows are stored bottom-up
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t colorsUsed = 0;
  std::array<RgbQuad, 256> colors{};
};

// The header chunk. It also owns the image buffer: the picture once, bottom row first, rows of
// DibRowBytes() bytes, 24-bit blue, green, red pixels for colour type 2 or packed indices
// (leftmost pixel in the high bits) for colour type 3.
class TChunkIHDR : public TChunk {
 public:
  explicit TChunkIHDR(TPNGObject& owner) : TChunk(owner, "TChunkIHDR") {}

  // The record's data with width and height big-endian and the owner's Interlacing last.
  bool WriteTo(ByteSink& sink) const override;

  const PngHeader& Header() const { return header_; }
  // Width, the height's absolute value, and the colour type and bit depth that a bitmap of
  // `bitsPerPixel` gives: 16 or more -> truecolour at 8 bits, fewer -> indexed at that depth.
  void FillHeader(int width, int height, int bitsPerPixel);
  // Sizes the image buffer for the header's colour type and bit depth. Its pixel bytes are left
  // for the caller to fill, every one of them.
  void AllocImageBuffer();

  bool HasColorTable() const { return hasColorTable_; }
  const DibInfo& Info() const { return info_; }
  DibInfo& Info() { return info_; }
  const std::vector<Rgb>& DibPalette() const { return palette_; }
  void SetDibPalette(std::vector<Rgb> palette) { palette_ = std::move(palette); }
  int BufferBitsPerPixel() const { return info_.bitCount; }
  size_t DibRowBytes() const { return rowBytes_; }
  uint8_t* DibBits() { return bits_.data(); }
  const uint8_t* DibBits() const { return bits_.data(); }

 private:
  PngHeader header_;
  DibInfo info_;
  bool hasColorTable_ = false;
  std::vector<Rgb> palette_;
  size_t rowBytes_ = 0;
  PixelBuffer bits_;
};

// The palette: its entries from the header chunk's palette, each sample through SampleTable.
class TChunkPLTE : public TChunk {
 public:
  explicit TChunkPLTE(TPNGObject& owner) : TChunk(owner, "TChunkPLTE") {}
  bool WriteTo(ByteSink& sink) const override;

  // 0 stands for the count of used colours of the image buffer.
  int32_t EntryCount() const { return entryCount_; }
  void SetEntryCount(int32_t count) { entryCount_ = count; }

 private:
  int32_t entryCount_ = 0;
};

// The image data: writes the whole image buffer as one or more IDAT chunks; its own data
// buffer plays no part.
class TChunkIDAT : public TChunk {
 public:
  explicit TChunkIDAT(TPNGObject& owner) : TChunk(owner, "TChunkIDAT") {}
  bool WriteTo(ByteSink& sink) const override;
};

class TChunkIEND : public TChunk {
 public:
  explicit TChunkIEND(TPNGObject& owner) : TChunk(owner, "TChunkIEND") {}
};

}  // namespace pruvo
