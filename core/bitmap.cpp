// SPDX-License-Identifier: MIT
#include "core/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/exceptions.h"

namespace pruvo {

namespace {

// Holds a picture as packed rows of 1 to 32 bits a pixel and turns it into the bottom-up rows of a
// DIB. The constructor checks the depth and splits the colour masks into channels, through which
// PixelOf and ColourOf translate between colours and raw pixel values; indexed formats use the
// palette instead. The size must be set before pixels are touched or UseRows is called. GetDIBits
// runs ConvertRow over the rows, which copies a row already in the wanted layout and converts any
// other.
bool IsStandardTrueColour(const PixelFormat& f) {
  return (f.bitsPerPixel == 32 || f.bitsPerPixel == 24) && f.redMask == 0xFF0000 &&
         f.greenMask == 0x00FF00 && f.blueMask == 0x0000FF;
}

// Lowest byte first on any host: the bytes 11 22 33 give 0x332211.
uint32_t Load(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Writes exactly the given number of bytes, so a 24-bit pixel leaves its right neighbour alone.
void Store(uint8_t* p, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TBitmap::TBitmap(PixelFormat format, std::vector<RgbQuad> palette, int64_t whitePixel)
    : format_(format), palette_(std::move(palette)), requestedWhite_(whitePixel) {
  switch (format_.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      throw std::invalid_argument("unsupported bits per pixel");
  }
  red_ = MakeChannel(format_.redMask);
  green_ = MakeChannel(format_.greenMask);
  blue_ = MakeChannel(format_.blueMask);
  // Has to follow the channels: SetPalette may find white through PixelOf, which reads them.
  SetPalette(palette_);
}

// White depends on the palette, so it is worked out again here unless the constructor was given a
// pixel value for it. Pixels already drawn keep their old indices.
void TBitmap::SetPalette(std::vector<RgbQuad> palette) {
  palette_ = std::move(palette);
  if (requestedWhite_ >= 0) {
    white_ = static_cast<uint32_t>(requestedWhite_);
  } else {
    white_ = PixelOf({255, 255, 255});
  }
}

TBitmap::Channel TBitmap::MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  // __builtin_ctz is undefined for 0, so an empty mask leaves early. A mask of 0x07E0 gives shift
  // 5 and width 6.
  if (mask == 0) return c;
  c.shift = __builtin_ctz(mask);
  c.width = __builtin_popcount(mask);
  return c;
}

// A channel of fewer than 8 bits is widened by repeating its bits, so full scale stays 255.
uint8_t TBitmap::Expand(const Channel& c, uint32_t pixel) const {
  if (c.width == 0) return 0;
  uint32_t v = (pixel & c.mask) >> c.shift;
  if (c.width >= 8) return static_cast<uint8_t>(v >> (c.width - 8));
  // For a 5-bit 22 (10110) the first pass gives 22 << 3 = 176; the second has shift -2 and adds 22
  // >> 2 = 5, making 181. In the same way 31 becomes 248 + 7 = 255.
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    const int shift = 8 - filled - c.width;
    out |= shift >= 0 ? v << shift : v >> -shift;
    filled += c.width;
  }
  return static_cast<uint8_t>(out);
}

void TBitmap::SetWidth(int width) {
  Resize(width, height_, true);
}
void TBitmap::SetHeight(int height) {
  Resize(width_, height, true);
}
void TBitmap::SetSize(int width, int height) {
  Resize(width, height, true);
}
void TBitmap::SetSizeUnfilled(int width, int height) {
  Resize(width, height, false);
}

// The old picture is dropped, not scaled or copied. Negative sizes count as 0, and an empty
// picture still remembers its other dimension, so width and height can be set one after the other.
void TBitmap::Resize(int width, int height, bool fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (Empty()) {
    bits_ = PixelBuffer();
    return;
  }
  // Fresh memory is zero, so the padding of every row is too.
  bits_ = PixelBuffer(ByteSize());
  if (!fill) return;
  for (int y = 0; y < height_; ++y) FillRow(y, 0, width_, white_);
}

// Takes over the buffer for the size already set; a larger one is accepted.
void TBitmap::UseRows(PixelBuffer rows) {
  if (rows.size() < ByteSize()) throw std::invalid_argument("rows smaller than the picture");
  bits_ = std::move(rows);
  const size_t used =
      (static_cast<size_t>(width_) * static_cast<size_t>(format_.bitsPerPixel) + 7) / 8;
  const size_t padding = RowBytes() - used;
  if (padding == 0) return;
  // ConvertRow copies matching rows with their padding, so leftover bytes here would reach its
  // output.
  for (int y = 0; y < height_; ++y) std::memset(Row(y) + used, 0, padding);
}

uint32_t TBitmap::GetPixel(int x, int y) const {
  const uint8_t* row = Row(y);
  const int bpp = format_.bitsPerPixel;
  if (bpp >= 8) return Load(row + static_cast<size_t>(x) * (bpp / 8), bpp / 8);
  const int perByte = 8 / bpp;
  // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
  const int shift = 8 - bpp * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1u << bpp) - 1);
}

void TBitmap::SetPixel(int x, int y, uint32_t pixel) {
  uint8_t* row = Row(y);
  const int bpp = format_.bitsPerPixel;
  if (bpp >= 8) {
    Store(row + static_cast<size_t>(x) * (bpp / 8), bpp / 8, pixel);
    return;
  }
  const int perByte = 8 / bpp;
  const int shift = 8 - bpp * (x % perByte + 1);
  // Only this pixel's bits change; the others in the byte are kept, and excess bits of the value
  // are cut off.
  const uint8_t mask = static_cast<uint8_t>(((1u << bpp) - 1) << shift);
  uint8_t& b = row[x / perByte];
  b = static_cast<uint8_t>((b & ~mask) | ((pixel << shift) & mask));
}

// Fills from x0 up to but not including x1. Neither end is clipped to the width, so callers must
// do that.
void TBitmap::FillRow(int y, int x0, int x1, uint32_t pixel) {
  if (x0 >= x1) return;
  uint8_t* row = Row(y);
  switch (format_.bitsPerPixel) {
    case 32:
      std::fill_n(reinterpret_cast<uint32_t*>(row) + x0, x1 - x0, pixel);
      return;
    case 16:
      std::fill_n(reinterpret_cast<uint16_t*>(row) + x0, x1 - x0, static_cast<uint16_t>(pixel));
      return;
    case 8:
      std::memset(row + x0, static_cast<int>(pixel & 0xFF), static_cast<size_t>(x1 - x0));
      return;
    default:
      for (int x = x0; x < x1; ++x) SetPixel(x, y, pixel);
  }
}

uint32_t TBitmap::PixelOf(Rgb colour) const {
  if (format_.IsIndexed()) {
    // Entries past what the depth can index are left out, as their number would not fit in a
    // pixel.
    const size_t n = std::min<size_t>(palette_.size(), size_t{1} << format_.bitsPerPixel);
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < n; ++i) {
      const int dr = palette_[i].red - colour.red;
      const int dg = palette_[i].green - colour.green;
      const int db = palette_[i].blue - colour.blue;
      const int distance = dr * dr + dg * dg + db * db;
      // The strict comparison gives ties to the lowest index. An empty palette yields 0.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<uint32_t>(i);
      }
    }
    return best;
  }
  auto place = [](const Channel& c, uint8_t v) -> uint32_t {
    if (c.width == 0) return 0;
    // Narrow channels lose low bits: red 200 in 5 bits is 200 >> 3 = 25.
    const uint32_t scaled =
        c.width >= 8 ? uint32_t{v} << (c.width - 8) : uint32_t{v} >> (8 - c.width);
    return (scaled << c.shift) & c.mask;
  };
  return place(red_, colour.red) | place(green_, colour.green) | place(blue_, colour.blue);
}

Rgb TBitmap::ColourOf(uint32_t pixel) const {
  if (format_.IsIndexed()) {
    if (pixel < palette_.size())
      return {palette_[pixel].red, palette_[pixel].green, palette_[pixel].blue};
    return {};
  }
  return {Expand(red_, pixel), Expand(green_, pixel), Expand(blue_, pixel)};
}

// Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16 bytes.
size_t TBitmap::DibRowBytes(int width, int bits) {
  return CheckedMul(
      (CheckedMul(static_cast<size_t>(std::max(width, 0)), static_cast<size_t>(bits)) + 31) / 32,
      4);
}

bool TBitmap::StoredAs(int bits) const {
  if (bits != format_.bitsPerPixel) return false;
  if (format_.IsIndexed()) return true;
  // A 16-bit DIB row is written as 5-5-5 here, so a 5-6-5 picture has to be converted despite its
  // equal depth.
  if (bits == 16) return format_ == PixelFormat::Rgb555();
  return IsStandardTrueColour(format_);
}

bool TBitmap::CanConvertTo(int bits) const {
  if (bits == format_.bitsPerPixel) return true;
  return bits == 16 || bits == 24 || bits == 32;
}

std::vector<RgbQuad> TBitmap::DibColorTable() const {
  // Sized by depth, not by the palette: 16 entries at 4 bits, and 256 from 8 bits up.
  std::vector<RgbQuad> table(size_t{1} << std::min(format_.bitsPerPixel, 8));
  for (size_t i = 0; i < table.size() && i < palette_.size(); ++i) {
    table[i] = {palette_[i].blue, palette_[i].green, palette_[i].red, 0};
  }
  return table;
}

void TBitmap::ConvertRow(int dibRow, int bits, uint8_t* out) const {
  // DIB rows run from the bottom: with height 10, row 0 is y = 9.
  const int y = height_ - 1 - dibRow;
  const uint8_t* src = Row(y);
  const size_t outBytes = DibRowBytes(width_, bits);
  if (StoredAs(bits)) {
    std::memcpy(out, src, outBytes);
    return;
  }
  if (!CanConvertTo(bits)) {
    throw std::invalid_argument("unsupported conversion");
  }
  const int w = width_;
  const int srcBpp = format_.bitsPerPixel;
  size_t used = 0;
  if (bits == 24) {
    uint8_t* o = out;
    if (IsStandardTrueColour(format_) && srcBpp == 32) {
      for (int x = 0; x < w; ++x, o += 3, src += 4) {
        o[0] = src[0];
        o[1] = src[1];
        o[2] = src[2];
      }
    } else if (srcBpp == 8) {
      // With all 256 entries present, any source byte can index the table unchecked.
      RgbQuad table[256];
      const auto colours = DibColorTable();
      std::copy(colours.begin(), colours.end(), table);
      for (int x = 0; x < w; ++x, o += 3) {
        const RgbQuad& q = table[src[x]];
        o[0] = q.blue;
        o[1] = q.green;
        o[2] = q.red;
      }
    } else {
      for (int x = 0; x < w; ++x, o += 3) {
        const Rgb c = ColourOf(GetPixel(x, y));
        o[0] = c.blue;
        o[1] = c.green;
        o[2] = c.red;
      }
    }
    used = static_cast<size_t>(w) * 3;
  } else if (bits == 32) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = ColourOf(GetPixel(x, y));
      out[4 * x] = c.blue;
      out[4 * x + 1] = c.green;
      out[4 * x + 2] = c.red;
      out[4 * x + 3] = 0;
    }
    used = static_cast<size_t>(w) * 4;
  } else if (bits == 16) {
    auto* o = reinterpret_cast<uint16_t*>(out);
    if (format_ == PixelFormat::Rgb565()) {
      const auto* s = reinterpret_cast<const uint16_t*>(src);
      for (int x = 0; x < w; ++x) {
        const uint16_t p = s[x];
        // Dropping green's lowest bit and moving red and green down by one turns 0xFFFF into
        // 0x7FFF; blue stays in place.
        o[x] = static_cast<uint16_t>(((p & 0xFFC0) >> 1) | (p & 0x1F));
      }
    } else {
      for (int x = 0; x < w; ++x) {
        const Rgb c = ColourOf(GetPixel(x, y));
        o[x] = static_cast<uint16_t>(((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3));
      }
    }
    used = static_cast<size_t>(w) * 2;
  } else {
    throw std::invalid_argument("unsupported conversion");
  }
  // Clears the padding, such as the last byte of the 16 for 5 pixels at 24 bits.
  std::memset(out + used, 0, outBytes - used);
}

// The caller provides DibRowBytes times the height in bytes.
void TBitmap::GetDIBits(int bits, uint8_t* out) const {
  const size_t outBytes = DibRowBytes(width_, bits);
  for (int row = 0; row < height_; ++row)
    ConvertRow(row, bits, out + outBytes * static_cast<size_t>(row));
}

}  // namespace pruvo
