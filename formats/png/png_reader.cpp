// SPDX-License-Identifier: MIT
#include "formats/png/png_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/files.h"
#include "core/pixel_buffer.h"
#include "formats/png/png_format.h"

namespace pruvo {

namespace {

// What one read of the file asks for, and the most handed to the decompressor at once.
constexpr size_t kBlockBytes = 128 * 1024;
// Room after each row buffer, so that whole vector loads and stores may run past its end.
constexpr size_t kRowSlack = 32;
// Room before each row's data: its filter type byte sits just before it, the data is aligned.
constexpr size_t kRowLead = 16;
// The most image data one byte of a file may give, with some room over deflate's limit.
constexpr uint64_t kMaxInflated = 1100;

using png::ChunkType;
using png::Get32BigEndian;
using png::kIDAT;
using png::kIEND;
using png::kIHDR;
using png::kMaxChunkLength;
using png::kPLTE;

[[noreturn]] void Corrupt(const std::string& what) {
  throw Exception("Corrupt PNG file: " + what);
}

[[noreturn]] void NotSupported(const std::string& what) {
  throw EPngNotSupported("PNG form not supported by the fast reader: " + what);
}

std::string TypeText(const ChunkType& type) {
  return std::string(type.begin(), type.end());
}

// A lower-case first letter (bit 5) marks an ancillary chunk; a reader must know every other.
bool IsCritical(const ChunkType& type) {
  return (type[0] & 0x20) == 0;
}

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// ---- Where the bytes come from ----

class PngInput {
 public:
  virtual ~PngInput() = default;
  // The next bytes of the file, at most `max` and at least one unless the file has ended. They
  // stay valid until the next call.
  virtual std::span<const uint8_t> Next(size_t max) = 0;
  // The bytes of the whole file.
  virtual uint64_t Size() const = 0;

  // Exactly `size` bytes; raises when the file ends before.
  void ReadExact(uint8_t* out, size_t size) {
    while (size > 0) {
      const std::span<const uint8_t> piece = Next(size);
      if (piece.empty()) Corrupt("the file is cut short");
      std::memcpy(out, piece.data(), piece.size());
      out += piece.size();
      size -= piece.size();
    }
  }
};

namespace {

class MemoryInput : public PngInput {
 public:
  explicit MemoryInput(std::span<const uint8_t> bytes) : rest_(bytes) {}
  std::span<const uint8_t> Next(size_t max) override {
    const std::span<const uint8_t> piece = rest_.first(std::min(max, rest_.size()));
    rest_ = rest_.subspan(piece.size());
    return piece;
  }
  uint64_t Size() const override { return size_; }

 private:
  std::span<const uint8_t> rest_;
  uint64_t size_ = rest_.size();
};

// Windows opens a descriptor in text mode unless told otherwise, which ends a file at its first
// byte 0x1A; POSIX has no such mode.
#ifdef _WIN32
constexpr int kOpenBinary = O_BINARY;
#else
constexpr int kOpenBinary = 0;
#endif

// Reads in blocks: the file is read once, in order, and each block is inflated while it is
// still in the processor's cache.
class FileInput : public PngInput {
 public:
  explicit FileInput(const std::string& path) : path_(path) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | kOpenBinary);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw Exception("Cannot open file \"" + path + "\". " + SystemErrorText(errno));
    fd_.Reset(fd);
    struct stat status {};
    if (::fstat(fd_.Get(), &status) != 0) {
      throw Exception("Cannot read file \"" + path + "\". " + SystemErrorText(errno));
    }
    size_ = static_cast<uint64_t>(status.st_size);
    try {
      buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    }
  }
  uint64_t Size() const override { return size_; }

  std::span<const uint8_t> Next(size_t max) override {
    if (pos_ == end_) {
      ssize_t got;
      do {
        got = ::read(fd_.Get(), buffer_.get(), kBlockBytes);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        throw Exception("Cannot read file \"" + path_ + "\". " + SystemErrorText(errno));
      }
      pos_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t size = std::min(max, end_ - pos_);
    const std::span<const uint8_t> piece(buffer_.get() + pos_, size);
    pos_ += size;
    return piece;
  }

 private:
  std::string path_;
  UniqueFd fd_;
  uint64_t size_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t pos_ = 0, end_ = 0;
};

// ---- Chunks ----

struct ChunkHeader {
  uint32_t length = 0;
  ChunkType type{};
};

// The chunks after the signature, one at a time: each is begun with NextHeader, its data read
// with Data, and closed with Finish.
class ChunkReader {
 public:
  explicit ChunkReader(PngInput& input) : input_(input) {}

  ChunkHeader NextHeader() {
    uint8_t bytes[8];
    input_.ReadExact(bytes, sizeof bytes);
    ChunkHeader header;
    header.length = Get32BigEndian(bytes);                 // length of the data
    std::copy(bytes + 4, bytes + 8, header.type.begin());  // type: four letters
    if (!std::all_of(header.type.begin(), header.type.end(), IsLetter)) Corrupt("a bad chunk type");
    if (header.length > kMaxChunkLength)
      Corrupt("the chunk " + TypeText(header.type) + " is too long");
    type_ = header.type;
    left_ = header.length;
    crc_ = png::ChunkCrc(header.type, {});
    return header;
  }

  size_t Left() const { return left_; }

  // The chunk's next data bytes, at most `max`, taken into its CRC.
  std::span<const uint8_t> Data(size_t max) {
    const std::span<const uint8_t> piece = input_.Next(std::min(max, left_));
    if (piece.empty() && left_ > 0)
      Corrupt("the file is cut short in the chunk " + TypeText(type_));
    left_ -= piece.size();
    crc_ = png::ContinueCrc(crc_, piece);
    return piece;
  }

  // Reads the rest of the data and the CRC, and compares it where `check` asks.
  void Finish(bool check) {
    while (left_ > 0) Data(kBlockBytes);
    uint8_t bytes[4];
    input_.ReadExact(bytes, sizeof bytes);
    if (check && Get32BigEndian(bytes) != crc_)
      Corrupt("a CRC mismatch in the chunk " + TypeText(type_));
  }

 private:
  PngInput& input_;
  ChunkType type_{};
  size_t left_ = 0;
  uint32_t crc_ = 0;
};

// The chunks that may stand between the header, the image data and the end: a suggested palette
// and ancillary chunks are passed over; any other critical chunk is one this reader does not
// know. Ancillary chunks are skipped unchecked: nothing of theirs is used.
void PassOver(ChunkReader& chunks, const ChunkHeader& header) {
  if (header.type == kIHDR) Corrupt("a second IHDR chunk");
  if (IsCritical(header.type) && header.type != kPLTE)
    NotSupported("the chunk " + TypeText(header.type));
  chunks.Finish(header.type == kPLTE);
}

// The image data: one zlib stream over consecutive IDAT chunks, inflated into the caller's rows.
//
// The CRC of every IDAT chunk is checked: zlib's CRC-32 takes about 0.15 ms over a full-HD
// screen's image data (0.75 MiB), against some 15 ms of inflating it (bench_png_read).
class ImageData {
 public:
  // Passes over the chunks before the first IDAT.
  explicit ImageData(ChunkReader& chunks) : chunks_(chunks) {
    for (;;) {
      const ChunkHeader header = chunks_.NextHeader();
      if (header.type == kIDAT) break;
      if (header.type == kIEND) Corrupt("no image data");
      PassOver(chunks_, header);
    }
    const int rc = inflateInit(&stream_);
    if (rc == Z_MEM_ERROR) throw EOutOfMemory();
    if (rc != Z_OK) throw Exception("The decompressor cannot start: error " + std::to_string(rc));
  }
  ~ImageData() { inflateEnd(&stream_); }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  // Exactly `size` bytes of image data into `out`.
  void Fill(uint8_t* out, size_t size) {
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(size);
    while (stream_.avail_out > 0) {
      if (ended_) Corrupt("the image data ends before the last row");
      if (stream_.avail_in == 0 && !Refill()) Corrupt("the image data is cut short");
      Inflate();
    }
  }

  // After the last row: the stream ends here, nothing follows it in the IDAT chunks, and the
  // file goes on to its IEND chunk. Gives the header of the first chunk after the image data.
  ChunkHeader Finish() {
    while (!ended_) {
      if (stream_.avail_in == 0 && !Refill()) Corrupt("the image data is cut short");
      uint8_t extra;
      stream_.next_out = &extra;
      stream_.avail_out = 1;
      Inflate();
      if (stream_.avail_out == 0) Corrupt("the image data holds more than the picture's rows");
    }
    if (stream_.avail_in > 0) Corrupt("data after the end of the image data stream");
    while (Refill()) {
      if (stream_.avail_in > 0) Corrupt("data after the end of the image data stream");
    }
    return *after_;
  }

 private:
  void Inflate() {
    const int rc = inflate(&stream_, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      ended_ = true;
    } else if (rc == Z_MEM_ERROR) {
      throw EOutOfMemory();
    } else if (rc == Z_NEED_DICT) {
      Corrupt("the image data asks for a preset dictionary");
    } else if (rc != Z_OK) {
      Corrupt(std::string("bad image data (") + (stream_.msg ? stream_.msg : zError(rc)) + ")");
    }
  }

  // Gives the decompressor the next piece of the IDAT chunks; false once they are over.
  bool Refill() {
    if (after_) return false;
    while (chunks_.Left() == 0) {
      chunks_.Finish(true);
      const ChunkHeader header = chunks_.NextHeader();
      if (header.type != kIDAT) {
        after_ = header;
        return false;
      }
    }
    const std::span<const uint8_t> piece = chunks_.Data(kBlockBytes);
    stream_.next_in = const_cast<Bytef*>(piece.data());
    stream_.avail_in = static_cast<uInt>(piece.size());
    return true;
  }

  ChunkReader& chunks_;
  z_stream stream_{};
  bool ended_ = false;
  std::optional<ChunkHeader> after_;
};

// ---- Rows ----

// Each byte plus the byte one pixel to its left. Four pixels a step: a prefix sum within the
// vector, plus the last pixel of the step before. Runs up to 15 bytes past `length`.
void UnfilterSub(uint8_t* row, size_t length, size_t stride) {
#if defined(__SSE2__)
  __m128i carry = _mm_setzero_si128();
  if (stride == 4) {
    for (size_t i = 0; i < length; i += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
      x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
      x = _mm_add_epi8(x, carry);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
      carry = _mm_shuffle_epi32(x, 0xFF);
    }
    return;
  }
  // Three bytes a pixel: twelve bytes a step, and the four after them, the next step's, are
  // loaded but not stored.
  const __m128i lowPixel = _mm_setr_epi32(0x00FFFFFF, 0, 0, 0);
  for (size_t i = 0; i < length; i += 12) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
    x = _mm_add_epi8(x, carry);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), x);
    const int32_t high = _mm_cvtsi128_si32(_mm_srli_si128(x, 8));
    std::memcpy(row + i + 8, &high, 4);
    __m128i last = _mm_and_si128(_mm_srli_si128(x, 9), lowPixel);
    last = _mm_or_si128(last, _mm_slli_si128(last, 3));
    carry = _mm_or_si128(last, _mm_slli_si128(last, 6));
  }
#else
  for (size_t i = stride; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
#endif
}

// Each byte plus the byte above it. Runs up to 15 bytes past `length`.
void UnfilterUp(uint8_t* row, const uint8_t* prior, size_t length) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i < length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, up));
  }
#endif
  for (; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
}

#if defined(__SSE2__)
// A pixel a step, its samples in 16-bit lanes, for the filters whose prediction needs the pixel
// just decoded to its left: `predict` gives it from the left, upper and upper-left pixels.
// Pixels are loaded and stored four bytes at a time; with three-byte pixels the fourth byte is
// stored as it was, and each pixel is loaded before the one to its left is stored, which would
// otherwise hold the load up. Reads up to four bytes past `length`.
template <typename Predict>
void UnfilterByPixel(uint8_t* row, const uint8_t* prior, size_t length, size_t stride,
                     Predict predict) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  const uint32_t kept = stride == 3 ? 0xFF000000u : 0;
  __m128i left = zero, upLeft = zero;
  uint32_t raw;
  std::memcpy(&raw, row, 4);
  for (size_t i = 0; i < length; i += stride) {
    uint32_t next, above;
    std::memcpy(&next, row + i + stride, 4);
    std::memcpy(&above, prior + i, 4);
    const __m128i up = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(above)), zero);
    const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(raw)), zero);
    left = _mm_and_si128(_mm_add_epi16(x, predict(left, up, upLeft)), lowByte);
    const auto out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(left, left)));
    const uint32_t merged = (out & ~kept) | (raw & kept);
    std::memcpy(row + i, &merged, 4);
    upLeft = up;
    raw = next;
  }
}

__m128i Abs16(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

__m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}
#endif

// Each byte plus the mean of the bytes to its left and above it.
void UnfilterAverage(uint8_t* row, const uint8_t* prior, size_t length, size_t stride) {
#if defined(__SSE2__)
  UnfilterByPixel(row, prior, length, stride, [](__m128i left, __m128i up, __m128i) {
    return _mm_srli_epi16(_mm_add_epi16(left, up), 1);
  });
#else
  for (size_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
  for (size_t i = stride; i < length; ++i) {
    row[i] = static_cast<uint8_t>(row[i] + ((row[i - stride] + prior[i]) >> 1));
  }
#endif
}

// Each byte plus whichever of left, above and upper-left is nearest to left + above - upper-left,
// ties going in that order. With nothing to the left, that is the byte above.
void UnfilterPaeth(uint8_t* row, const uint8_t* prior, size_t length, size_t stride) {
#if defined(__SSE2__)
  UnfilterByPixel(row, prior, length, stride, [](__m128i left, __m128i up, __m128i upLeft) {
    // The distances from left + up - upLeft to left, up and upLeft.
    const __m128i toLeft = Abs16(_mm_sub_epi16(up, upLeft));
    const __m128i toUp = Abs16(_mm_sub_epi16(left, upLeft));
    const __m128i toUpLeft =
        Abs16(_mm_add_epi16(_mm_sub_epi16(up, upLeft), _mm_sub_epi16(left, upLeft)));
    const __m128i notLeft =
        _mm_or_si128(_mm_cmpgt_epi16(toLeft, toUp), _mm_cmpgt_epi16(toLeft, toUpLeft));
    const __m128i upOrUpLeft = Select(_mm_cmpgt_epi16(toUp, toUpLeft), upLeft, up);
    return Select(notLeft, upOrUpLeft, left);
  });
#else
  for (size_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
  for (size_t i = stride; i < length; ++i) {
    row[i] = static_cast<uint8_t>(
        row[i] + png::PaethPredictor(row[i - stride], prior[i], prior[i - stride]));
  }
#endif
}

void Unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t length, size_t stride) {
  switch (type) {
    case png::kFilterNone:
      break;
    case png::kFilterSub:
      UnfilterSub(row, length, stride);
      break;
    case png::kFilterUp:
      UnfilterUp(row, prior, length);
      break;
    case png::kFilterAverage:
      UnfilterAverage(row, prior, length, stride);
      break;
    case png::kFilterPaeth:
      UnfilterPaeth(row, prior, length, stride);
      break;
    default:
      break;  // refused before
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step, one byte shuffle each: red, green, blue (and alpha) to blue, green, red
// and a zero byte. Loads run up to 12 bytes past the last pixel. Gives the pixel where the rest
// begins.
__attribute__((target("ssse3"))) size_t ConvertRowSsse3(const uint8_t* from, uint8_t* to,
                                                        size_t count, size_t stride) {
  const __m128i shuffle =
      stride == 3 ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                  : _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
  size_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + stride * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_shuffle_epi8(pixels, shuffle));
  }
  return x;
}
#endif

// `count` pixels of a PNG row to the bitmap's 0x00RRGGBB, alpha dropped: screen pixels carry
// none, and the top byte is 0 as the X11 display gives it.
void ConvertRow(const uint8_t* from, uint8_t* to, size_t count, size_t stride) {
  size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (png::HasSsse3()) x = ConvertRowSsse3(from, to, count, stride);
#endif
  for (; x < count; ++x) {
    const uint8_t* p = from + stride * x;
    const uint32_t pixel = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    std::memcpy(to + 4 * x, &pixel, 4);
  }
}

// A row of the picture led by its filter type byte, with room around it for vector steps.
class RowBuffer {
 public:
  explicit RowBuffer(size_t length) {
    try {
      // Zeroed: the row above the first row is all zeros.
      memory_ = std::make_unique<uint8_t[]>(kRowLead + length + kRowSlack);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    }
  }
  uint8_t* Framed() { return memory_.get() + kRowLead - 1; }
  uint8_t* Data() { return memory_.get() + kRowLead; }

 private:
  std::unique_ptr<uint8_t[]> memory_;
};

}  // namespace

// ---- The picture ----

PngReader::PngReader(std::unique_ptr<PngInput> input) : input_(std::move(input)) {}
PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&&) noexcept = default;
PngReader::~PngReader() = default;

PngReader PngReader::Open(const std::string& path) {
  PngReader picture(std::make_unique<FileInput>(path));
  picture.ReadHeader();
  return picture;
}

PngReader PngReader::FromBytes(std::span<const uint8_t> bytes) {
  PngReader picture(std::make_unique<MemoryInput>(bytes));
  picture.ReadHeader();
  return picture;
}

void PngReader::ReadHeader() {
  uint8_t signature[8];
  input_->ReadExact(signature, sizeof signature);
  if (!std::equal(png::kSignature.begin(), png::kSignature.end(), signature))
    Corrupt("no PNG signature");

  ChunkReader chunks(*input_);
  const ChunkHeader header = chunks.NextHeader();
  if (header.type != kIHDR) Corrupt("the first chunk is not IHDR");
  if (header.length != 13) Corrupt("an IHDR chunk of " + std::to_string(header.length) + " bytes");
  uint8_t data[13];
  for (size_t got = 0; got < sizeof data;) {
    const std::span<const uint8_t> piece = chunks.Data(sizeof data - got);
    std::memcpy(data + got, piece.data(), piece.size());
    got += piece.size();
  }
  chunks.Finish(true);

  const uint32_t width = Get32BigEndian(data);       // width
  const uint32_t height = Get32BigEndian(data + 4);  // height
  const uint8_t bitDepth = data[8];                  // bits a sample
  const uint8_t colourType = data[9];     // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  const uint8_t compression = data[10];   // 0 deflate
  const uint8_t filterMethod = data[11];  // 0 the five filter types
  const uint8_t interlace = data[12];     // 0 none, 1 Adam7
  if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength) {
    Corrupt("a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  const bool validDepth = [&] {
    switch (colourType) {
      case png::kColourGrey:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
      case png::kColourIndexed:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
      case png::kColourRgb:
      case png::kColourGreyAlpha:
      case png::kColourRgba:
        return bitDepth == 8 || bitDepth == 16;
      default:
        return false;
    }
  }();
  if (!validDepth) {
    Corrupt("colour type " + std::to_string(colourType) + " at bit depth " +
            std::to_string(bitDepth));
  }
  if (compression != 0) Corrupt("compression method " + std::to_string(compression));
  if (filterMethod != 0) Corrupt("filter method " + std::to_string(filterMethod));
  if (interlace > 1) Corrupt("interlace method " + std::to_string(interlace));
  if (colourType != png::kColourRgb && colourType != png::kColourRgba)
    NotSupported("colour type " + std::to_string(colourType));
  if (bitDepth != 8) NotSupported(std::to_string(bitDepth) + "-bit samples");
  if (interlace != 0) NotSupported("interlaced rows");

  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  hasAlpha_ = colourType == png::kColourRgba;
}

void PngReader::Decode(const Rect& part, TBitmap& bitmap, Point at) {
  if (decoded_) throw Exception("The PNG picture was decoded before");
  if (bitmap.BitsPerPixel() != 32)
    throw Exception("PNG pictures are decoded into 32-bit bitmaps only");
  const auto within = [](int low, int high, int limit) {
    return 0 <= low && low <= high && high <= limit;
  };
  if (!within(part.left, part.right, width_) || !within(part.top, part.bottom, height_) ||
      at.x < 0 || at.y < 0 || part.Width() > bitmap.Width() - at.x ||
      part.Height() > bitmap.Height() - at.y) {
    throw Exception("The part of the PNG picture is outside the picture or the bitmap");
  }
  decoded_ = true;

  const size_t stride = HasAlpha() ? 4 : 3;
  const size_t length = CheckedMul(static_cast<size_t>(width_), stride);
  // Deflate gives at most 1032 bytes of data for each byte of stream, so a header that claims far
  // more than its file can hold is found before anything is sized after it.
  const uint64_t most =
      input_->Size() > UINT64_MAX / kMaxInflated ? UINT64_MAX : kMaxInflated * input_->Size();
  if (static_cast<uint64_t>(height_) > most / (length + 1)) {
    Corrupt("a picture of " + std::to_string(width_) + " x " + std::to_string(height_) +
            " pixels in a file of " + std::to_string(input_->Size()) + " bytes");
  }
  RowBuffer rows[2] = {RowBuffer(length), RowBuffer(length)};
  RowBuffer* row = &rows[0];
  RowBuffer* prior = &rows[1];

  ChunkReader chunks(*input_);
  ImageData data(chunks);
  const size_t count = static_cast<size_t>(part.Width());
  for (int y = 0; y < height_; ++y) {
    data.Fill(row->Framed(), length + 1);
    const uint8_t filter = row->Framed()[0];
    if (filter > png::kFilterPaeth)
      Corrupt("filter type " + std::to_string(filter) + " in row " + std::to_string(y));
    // Rows below the part are inflated and checked, no more.
    if (y >= part.bottom) continue;
    Unfilter(filter, row->Data(), prior->Data(), length, stride);
    if (y >= part.top && count > 0) {
      ConvertRow(row->Data() + stride * static_cast<size_t>(part.left),
                 bitmap.Row(at.y + y - part.top) + 4 * static_cast<size_t>(at.x), count, stride);
    }
    std::swap(row, prior);
  }

  ChunkHeader header = data.Finish();
  for (;;) {
    if (header.type == kIEND) {
      if (header.length != 0) Corrupt("an IEND chunk with data");
      chunks.Finish(true);
      return;
    }
    if (header.type == kIDAT) Corrupt("IDAT chunks that are not consecutive");
    PassOver(chunks, header);
    header = chunks.NextHeader();
  }
}

}  // namespace pruvo
