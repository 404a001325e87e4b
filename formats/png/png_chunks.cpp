// SPDX-License-Identifier: MIT
#include "formats/png/png_chunks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "formats/png/png_writer.h"

namespace pruvo {

namespace {

[[noreturn]] void RaiseCompressionError(int code, const char* detail) {
  std::string message = "PNG compression error " + std::to_string(code);
  const char* text = detail != nullptr ? detail : zError(code);
  if (text != nullptr && *text != '\0') message += std::string(" (") + text + ")";
  throw EPNGError(message);
}

bool IsIdentity(const std::array<uint8_t, 256>& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] != i) return false;
  }
  return true;
}

uint8_t Sample(const uint8_t* table, uint8_t value) {
  return table[value];
}

// Blue, green, red buffer pixels to red, green, blue row samples, through the sample table.
void ConvertBgrRow(const uint8_t* src, uint8_t* out, size_t width, const uint8_t* table) {
  for (size_t x = 0; x < width; ++x, src += 3, out += 3) {
    out[0] = Sample(table, src[2]);
    out[1] = Sample(table, src[1]);
    out[2] = Sample(table, src[0]);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels a step: one byte shuffle turns blue, green, red into red, green, blue. Loads and
// stores stay within the row. Gives the pixel where the rest begins.
__attribute__((target("ssse3"))) size_t SwapBgrRowSsse3(const uint8_t* src, uint8_t* out,
                                                        size_t width) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
  size_t x = 0;
  for (; 3 * x + 16 <= 3 * width; x += 5) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    // The 16th byte is overwritten by the next step or by the rest.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(pixels, swap));
  }
  return x;
}
#endif

// A buffer row as the PNG row's bytes: true colour turned to red, green, blue through the sample
// table (by the fastest way the processor has when the table is the identity); indexed rows as
// they are.
void ConvertRow(const uint8_t* src, uint8_t* out, size_t width, size_t rowLength, bool truecolour,
                const uint8_t* table, bool mapped) {
  if (!truecolour) {
    std::memcpy(out, src, rowLength);
    return;
  }
  if (mapped) {
    ConvertBgrRow(src, out, width, table);
    return;
  }
  size_t from = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (png::HasSsse3()) from = SwapBgrRowSsse3(src, out, width);
#endif
  for (size_t x = from; x < width; ++x) {
    out[3 * x] = src[3 * x + 2];
    out[3 * x + 1] = src[3 * x + 1];
    out[3 * x + 2] = src[3 * x];
  }
}

// The Sub filter: each byte less the byte one pixel (`stride` bytes) to its left.
void SubFilter(const uint8_t* x, uint8_t* out, size_t length, size_t stride) {
  const size_t first = std::min(stride, length);
  std::memcpy(out, x, first);
  size_t i = first;
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    const __m128i lefts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - stride));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(bytes, lefts));
  }
#endif
  for (; i < length; ++i) out[i] = static_cast<uint8_t>(x[i] - x[i - stride]);
}

}  // namespace

namespace png {

std::unique_ptr<uint8_t[]> AllocateBytes(size_t size) {
  try {
    return std::make_unique_for_overwrite<uint8_t[]>(size);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// ---- Row filters ----

RowFilterState::RowFilterState(size_t rowLength, size_t pixelStride, uint8_t rowFilters)
    : rowLength_(rowLength), stride_(std::max<size_t>(pixelStride, 1)), filters_(rowFilters) {
  const size_t framed = rowLength_ + 1;
  // The first row's prior row is all zeros.
  rowBuffer_ = AllocateBytes(framed);
  std::memset(rowBuffer_.get(), 0, framed);
  rows_[0] = AllocateBytes(framed);
  std::memset(rows_[0].get(), 0, framed);
  for (uint8_t type = kFilterSub; type <= kFilterPaeth; ++type) {
    if ((filters_ & FilterBit(static_cast<FilterType>(type))) == 0) continue;
    rows_[type] = AllocateBytes(framed);
    rows_[type][0] = type;
  }
}

size_t RowFilterState::Score(const uint8_t* row, size_t length) {
  size_t score = 0;
  for (size_t j = 2; j < length; ++j) score += (row[j] == row[j - 1] || row[j] == row[j - 2]);
  return score;
}

uint8_t RowFilterState::ChooseFilter() {
  const uint8_t* x = RowBuffer();
  const uint8_t* prior = rows_[0].get() + 1;
  const size_t n = rowLength_;
  const size_t s = std::min(stride_, n);

  if (filters_ & FilterBit(kFilterSub)) SubFilter(x, MutableFilteredRow(kFilterSub), n, stride_);
  if (filters_ & FilterBit(kFilterUp)) {
    uint8_t* out = MutableFilteredRow(kFilterUp);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(x[i] - prior[i]);
  }
  if (filters_ & FilterBit(kFilterAverage)) {
    uint8_t* out = MutableFilteredRow(kFilterAverage);
    for (size_t i = 0; i < s; ++i) out[i] = static_cast<uint8_t>(x[i] - (prior[i] >> 1));
    for (size_t i = s; i < n; ++i) {
      out[i] = static_cast<uint8_t>(x[i] - ((unsigned{x[i - s]} + unsigned{prior[i]}) >> 1));
    }
  }
  if (filters_ & FilterBit(kFilterPaeth)) {
    uint8_t* out = MutableFilteredRow(kFilterPaeth);
    for (size_t i = 0; i < s; ++i)
      out[i] = static_cast<uint8_t>(x[i] - PaethPredictor(0, prior[i], 0));
    for (size_t i = s; i < n; ++i) {
      out[i] = static_cast<uint8_t>(x[i] - PaethPredictor(x[i - s], prior[i], prior[i - s]));
    }
  }
  // The unfiltered row becomes entry 0 and the next row's prior row; both buffers lead with
  // filter byte 0, so exchanging them is the copy.
  std::swap(rowBuffer_, rows_[0]);

  const uint8_t set = filters_ & kAllFilters;
  if (set == 0 || set == FilterBit(kFilterNone)) return kFilterNone;
  uint8_t best = kFilterNone;
  size_t bestScore = 0;
  for (uint8_t type = kFilterNone; type <= kFilterPaeth; ++type) {
    const uint8_t bit = FilterBit(static_cast<FilterType>(type));
    if ((set & bit) == 0) continue;
    if (set == bit) return type;
    const size_t score = Score(FilteredRow(type), n);
    if (score > bestScore) {
      best = type;
      bestScore = score;
    }
  }
  return best;
}

// ---- Deflate stream cut into IDAT chunks ----

IdatDeflater::IdatDeflater(ByteSink& sink, int level, size_t idatLimit)
    : sink_(sink), limit_(idatLimit) {
  if (limit_ == 0 || limit_ > UINT_MAX) throw std::invalid_argument("IDAT limit out of range");
  buffer_ = AllocateBytes(limit_);
  GiveWholeBuffer();
  // A 32K window (window bits 15), memory level 8, default strategy: the zlib stream of a plain
  // deflateInit at the level, header and Adler-32 trailer included.
  const int rc = deflateInit2(&stream_, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (rc == Z_MEM_ERROR) throw EOutOfMemory();
  if (rc != Z_OK) RaiseCompressionError(rc, stream_.msg);
  started_ = true;
}

IdatDeflater::~IdatDeflater() {
  if (started_) deflateEnd(&stream_);
}

void IdatDeflater::GiveWholeBuffer() {
  stream_.next_out = buffer_.get();
  stream_.avail_out = static_cast<uInt>(limit_);
}

void IdatDeflater::EmitIdat(std::span<const uint8_t> bytes) {
  TChunk::WriteFramed(sink_, kIDAT, bytes);
}

void IdatDeflater::DeflateBytes(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const size_t slice = std::min<size_t>(bytes.size(), UINT_MAX);
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(slice);
    bytes = bytes.subspan(slice);
    while (stream_.avail_in > 0) {
      const uInt inBefore = stream_.avail_in;
      const uInt outBefore = stream_.avail_out;
      const int rc = deflate(&stream_, Z_NO_FLUSH);
      if (rc != Z_OK) RaiseCompressionError(rc, stream_.msg);
      if (stream_.avail_out == 0) {
        EmitIdat({buffer_.get(), limit_});
        GiveWholeBuffer();
      } else if (stream_.avail_in == inBefore && stream_.avail_out == outBefore) {
        RaiseCompressionError(Z_BUF_ERROR, "no progress");
      }
    }
  }
}

void IdatDeflater::FinishDeflate() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  for (;;) {
    const uInt outBefore = stream_.avail_out;
    const int rc = deflate(&stream_, Z_FINISH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) RaiseCompressionError(rc, stream_.msg);
    if (stream_.avail_out == outBefore) RaiseCompressionError(Z_BUF_ERROR, "no progress");
    EmitIdat({buffer_.get(), limit_ - stream_.avail_out});
    GiveWholeBuffer();
  }
  // The end may fill the buffer exactly: it has then left as a full chunk, never followed by an
  // empty one.
  if (stream_.avail_out < limit_) EmitIdat({buffer_.get(), limit_ - stream_.avail_out});
  GiveWholeBuffer();
}

}  // namespace png

// ---- Chunks ----

png::ChunkType TChunk::TypeName(std::string_view className) {
  constexpr std::string_view kPrefix = "TChunk";
  png::ChunkType type{};
  if (className.size() == kPrefix.size() + 4 && className.substr(0, kPrefix.size()) == kPrefix) {
    for (size_t i = 0; i < 4; ++i) type[i] = static_cast<uint8_t>(className[kPrefix.size() + i]);
  }
  return type;
}

bool TChunk::WriteTo(ByteSink& sink) const {
  WriteFramed(sink);
  return true;
}

void TChunk::WriteFramed(ByteSink& sink) const {
  WriteFramed(sink, type_, {data_.get(), dataLength_});
}

void TChunk::WriteFramed(ByteSink& sink, const png::ChunkType& type,
                         std::span<const uint8_t> data) {
  if (data.size() > png::kMaxChunkLength) throw EPNGError("PNG chunk too large");
  uint8_t head[8];
  png::Put32BigEndian(head, static_cast<uint32_t>(data.size()));  // data length
  std::memcpy(head + 4, type.data(), 4);                          // chunk type
  uint8_t tail[4];
  png::Put32BigEndian(tail, png::ChunkCrc(type, data));  // CRC of type and data
  const ByteSpan pieces[3] = {
      BytesOf(head, sizeof head),
      BytesOf(data.data(), data.size()),
      BytesOf(tail, sizeof tail),
  };
  sink.WritePieces(pieces);
}

void TChunkIHDR::FillHeader(int width, int height, int bitsPerPixel) {
  header_ = PngHeader{};
  header_.width = width;
  header_.height = height < 0 ? -height : height;
  if (bitsPerPixel >= 16) {
    header_.colourType = png::kColourRgb;
    header_.bitDepth = 8;
  } else {
    header_.colourType = png::kColourIndexed;
    header_.bitDepth = static_cast<uint8_t>(bitsPerPixel);
  }
}

void TChunkIHDR::AllocImageBuffer() {
  info_ = DibInfo{};
  palette_.clear();
  bits_ = PixelBuffer();
  int bufferBits = 24;
  hasColorTable_ = header_.colourType == png::kColourGrey ||
                   header_.colourType == png::kColourIndexed ||
                   header_.colourType == png::kColourGreyAlpha;
  if (hasColorTable_) {
    // Depth 2 is held at 4 bits per pixel, 16 at 8.
    bufferBits = header_.bitDepth == 1 ? 1 : header_.bitDepth <= 4 ? 4 : 8;
  }
  info_.width = header_.width;
  info_.height = header_.height;
  info_.planes = 1;
  info_.bitCount = static_cast<uint16_t>(bufferBits);
  rowBytes_ = TBitmap::DibRowBytes(header_.width, bufferBits);
  if (hasColorTable_) {
    // The entries themselves come with the pixels.
    info_.colorsUsed = 1u << bufferBits;
    palette_.assign(info_.colorsUsed, Rgb{});
  }
  bits_ = PixelBuffer(CheckedMul(rowBytes_, static_cast<size_t>(header_.height)));
}

bool TChunkIHDR::WriteTo(ByteSink& sink) const {
  uint8_t data[13];
  png::Put32BigEndian(data, static_cast<uint32_t>(header_.width));       // width
  png::Put32BigEndian(data + 4, static_cast<uint32_t>(header_.height));  // height
  data[8] = header_.bitDepth == 2 ? 4 : header_.bitDepth;                // the buffer holds 2 as 4
  data[9] = header_.colourType;
  data[10] = header_.compressionMethod;
  data[11] = header_.filterMethod;
  data[12] = Owner().Interlacing();
  WriteFramed(sink, Type(), data);
  return true;
}

bool TChunkPLTE::WriteTo(ByteSink& sink) const {
  const TChunkIHDR* header = Owner().Header();
  if (header == nullptr) return false;
  size_t count = entryCount_ > 0 ? static_cast<size_t>(entryCount_) : header->Info().colorsUsed;
  count = std::min<size_t>(count, 256);
  const auto& palette = header->DibPalette();
  const auto& table = Owner().SampleTable();
  uint8_t data[256 * 3];
  for (size_t i = 0; i < count; ++i) {
    const Rgb c = i < palette.size() ? palette[i] : Rgb{};
    data[3 * i] = table[c.red];
    data[3 * i + 1] = table[c.green];
    data[3 * i + 2] = table[c.blue];
  }
  WriteFramed(sink, Type(), {data, 3 * count});
  return true;
}

bool TChunkIDAT::WriteTo(ByteSink& sink) const {
  const TPNGObject& png = Owner();
  const TChunkIHDR* ihdr = png.Header();
  if (ihdr == nullptr) return false;
  const PngHeader& header = ihdr->Header();
  const size_t width = static_cast<size_t>(header.width);
  const size_t height = static_cast<size_t>(header.height);
  const bool truecolour = header.colourType == png::kColourRgb;
  if (!truecolour && header.colourType != png::kColourIndexed)
    throw EPNGError("PNG colour type not written");

  // Bytes of a row without its filter byte, and of one complete pixel (at least 1).
  const size_t rowLength =
      truecolour ? CheckedMul(width, 3) : (CheckedMul(width, ihdr->BufferBitsPerPixel()) + 7) / 8;
  const size_t stride = truecolour ? 3 : 1;

  png::RowFilterState filters(rowLength, stride, png.RowFilters());
  png::IdatDeflater deflater(sink, png.DeflateLevel(), static_cast<size_t>(png.IdatLimit()));
  const uint8_t* table = png.SampleTable().data();
  const bool mapped = !IsIdentity(png.SampleTable());
  const size_t rowBytes = ihdr->DibRowBytes();
  const uint8_t* bits = ihdr->DibBits();

  // Top row first: the buffer's last row. Each row is converted, filtered and deflated.
  for (size_t y = 0; y < height; ++y) {
    ConvertRow(bits + rowBytes * (height - 1 - y), filters.RowBuffer(), width, rowLength,
               truecolour, table, mapped);
    const uint8_t type = filters.ChooseFilter();
    deflater.DeflateBytes({filters.FramedRow(type), rowLength + 1});
  }
  deflater.FinishDeflate();
  return true;
}

}  // namespace pruvo
