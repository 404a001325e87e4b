// SPDX-License-Identifier: MIT
// TBitmap: a picture in the display's own pixel format, as a bitmap "compatible with the screen"
// is. Rows are kept top-down, as the display delivers them, with the device-independent row size
// (padded to 4 bytes with zeros), so that a picture in the file's own format is written without a
// copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/pixel_buffer.h"

namespace pruvo {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One entry of a device-independent colour table, in its byte order.
struct RgbQuad {
  uint8_t blue = 0, green = 0, red = 0, reserved = 0;
  friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// How a pixel is stored: its bits and, for true colour, where each channel lies in the
// little-endian pixel value. Indexed formats (8 bits or fewer) have no masks.
struct PixelFormat {
  int bitsPerPixel = 32;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;

  static PixelFormat Rgb32() { return {32, 0xFF0000, 0x00FF00, 0x0000FF}; }
  static PixelFormat Bgr24() { return {24, 0xFF0000, 0x00FF00, 0x0000FF}; }
  static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
  static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
  static PixelFormat Indexed(int bits) { return {bits, 0, 0, 0}; }

  bool IsIndexed() const { return bitsPerPixel <= 8; }
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

class TBitmap {
 public:
  // A bitmap of 0 x 0 pixels. `palette` is used by indexed formats; `whitePixel` is the pixel
  // value a sized bitmap starts with (for indexed formats the nearest palette entry to white
  // when not given).
  explicit TBitmap(PixelFormat format = PixelFormat::Rgb32(), std::vector<RgbQuad> palette = {},
                   int64_t whitePixel = -1);

  const PixelFormat& Format() const { return format_; }
  int BitsPerPixel() const { return format_.bitsPerPixel; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // Each call keeps the other side; a bitmap with both sides above 0 is all white.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  // Sizes the bitmap without filling it, for a caller that writes every pixel itself. The
  // padding of each row is zero.
  void SetSizeUnfilled(int width, int height);
  // Takes `rows` (at least ByteSize() bytes, rows top-down, written by the caller) as the
  // picture's memory in place of its own, and zeroes the padding of each row.
  void UseRows(PixelBuffer rows);

  const std::vector<RgbQuad>& Palette() const { return palette_; }
  void SetPalette(std::vector<RgbQuad> palette);

  // Bytes of one stored row: ((width * bits + 31) / 32) * 4.
  size_t RowBytes() const { return DibRowBytes(width_, format_.bitsPerPixel); }
  // The row y counted from the top of the picture.
  uint8_t* Row(int y) { return bits_.data() + RowBytes() * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return bits_.data() + RowBytes() * static_cast<size_t>(y); }
  size_t ByteSize() const { return CheckedMul(RowBytes(), static_cast<size_t>(height_)); }

  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t pixel);
  void FillRow(int y, int x0, int x1, uint32_t pixel);  // columns x0 .. x1 - 1

  // Colours and pixels: by the channel masks, or by the nearest palette entry.
  uint32_t PixelOf(Rgb colour) const;
  Rgb ColourOf(uint32_t pixel) const;
  uint32_t WhiteValue() const { return white_; }

  // The device-independent conversion: the picture's rows at `bits` per pixel, bottom row
  // first. `bits` is the bitmap's own (16 is always written 5-5-5) or 16, 24 or 32 for a
  // true-colour target. Each row is DibRowBytes(Width(), bits) bytes, padded with zeros.
  static size_t DibRowBytes(int width, int bits);
  bool CanConvertTo(int bits) const;
  void ConvertRow(int dibRow, int bits, uint8_t* out) const;
  void GetDIBits(int bits, uint8_t* out) const;
  // The colour table that goes with an indexed conversion: 2^bits entries, the palette's
  // colours in order (black where the palette is shorter).
  std::vector<RgbQuad> DibColorTable() const;
  // True when the rows are stored exactly as the conversion to `bits` would give them.
  bool StoredAs(int bits) const;

 private:
  void Resize(int width, int height, bool fill);
  struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
  };
  static Channel MakeChannel(uint32_t mask);
  uint8_t Expand(const Channel& c, uint32_t pixel) const;

  PixelFormat format_;
  std::vector<RgbQuad> palette_;
  int64_t requestedWhite_;
  uint32_t white_ = 0;
  Channel red_, green_, blue_;
  int width_ = 0;
  int height_ = 0;
  PixelBuffer bits_;
};

}  // namespace pruvo
