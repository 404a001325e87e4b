// SPDX-License-Identifier: MIT
#include "core/canvas.h"

#include <algorithm>
#include <array>

namespace pruvo {

namespace {

// The part [from, to) of one axis that falls inside [0, size).
struct Span {
  int from = 0, to = 0;
  bool Empty() const { return from >= to; }
};

// Clamping in 64 bits first makes the narrowing to int lossless, and the max turns a reversed
// range into an empty one. With size 100, [-5, 20) becomes [0, 20) and [120, 130) becomes [100,
// 100).
Span Clip(int64_t from, int64_t to, int size) {
  const int64_t a = std::clamp<int64_t>(from, 0, size);
  const int64_t b = std::clamp<int64_t>(to, 0, size);
  return {static_cast<int>(a), static_cast<int>(std::max(a, b))};
}

// The nearest palette entry costs a search over the palette; a mark has few distinct colours,
// so the last few answers are kept.
class PixelCache {
 public:
  explicit PixelCache(const TBitmap& bitmap) : bitmap_(bitmap) {}

  uint32_t PixelOf(Rgb colour) {
    for (const Entry& e : entries_) {
      // Without the used flag an unfilled slot would match black, its default colour, and answer
      // pixel 0.
      if (e.used && e.colour == colour) return e.pixel;
    }
    Entry& e = entries_[next_];
    // Slots are replaced in turn, so a ninth distinct colour displaces the first.
    next_ = (next_ + 1) % entries_.size();
    e = {true, colour, bitmap_.PixelOf(colour)};
    return e.pixel;
  }

 private:
  struct Entry {
    bool used = false;
    Rgb colour;
    uint32_t pixel = 0;
  };
  const TBitmap& bitmap_;
  std::array<Entry, 8> entries_{};
  size_t next_ = 0;
};

// The source is premultiplied, so only dest is weighted; adding 127 rounds to nearest. Source 100
// over dest 200 at transparency 127 gives 100 + 25527 / 255 = 200. The cap keeps a source channel
// larger than its alpha from wrapping.
uint8_t Over(uint32_t source, uint8_t dest, uint32_t transparency) {
  const uint32_t value = source + (dest * transparency + 127) / 255;
  return static_cast<uint8_t>(std::min<uint32_t>(value, 255));
}

}  // namespace

void DrawRectangle(TBitmap& bitmap, int64_t left, int64_t top, int64_t right, int64_t bottom,
                   Rgb pen, Rgb brush) {
  if (left >= right || top >= bottom) return;
  const Span columns = Clip(left, right, bitmap.Width());
  const Span rows = Clip(top, bottom, bitmap.Height());
  if (columns.Empty() || rows.Empty()) return;
  const uint32_t penPixel = bitmap.PixelOf(pen);
  const uint32_t brushPixel = pen == brush ? penPixel : bitmap.PixelOf(brush);
  for (int y = rows.from; y < rows.to; ++y) {
    // Compared with the unclipped edges, so a side lying outside the bitmap leaves no line along
    // its border.
    if (y == top || y == bottom - 1) {
      bitmap.FillRow(y, columns.from, columns.to, penPixel);
      continue;
    }
    bitmap.FillRow(y, columns.from, columns.to, brushPixel);
    // Equality means clipping did not move this edge: with left = -3, columns.from is 0 and no pen
    // pixel is set.
    if (left == columns.from) bitmap.SetPixel(columns.from, y, penPixel);
    if (right == columns.to) bitmap.SetPixel(columns.to - 1, y, penPixel);
  }
}

void DrawArgbImage(TBitmap& bitmap, const ArgbImage& image, int64_t x, int64_t y) {
  if (image.Empty()) return;
  const Span columns = Clip(x, x + image.width, bitmap.Width());
  const Span rows = Clip(y, y + image.height, bitmap.Height());
  if (columns.Empty() || rows.Empty()) return;
  PixelCache cache(bitmap);
  for (int row = rows.from; row < rows.to; ++row) {
    const int imageRow = static_cast<int>(row - y);
    for (int column = columns.from; column < columns.to; ++column) {
      const uint32_t p = image.At(static_cast<int>(column - x), imageRow);
      // Only an all-zero word is skipped; alpha 0 with colour bits still adds its channels to the
      // bitmap's.
      if (p == 0) continue;  // wholly transparent
      const uint32_t alpha = p >> 24;
      Rgb colour{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                 static_cast<uint8_t>(p)};
      if (alpha != 255) {
        const Rgb under = bitmap.ColourOf(bitmap.GetPixel(column, row));
        const uint32_t transparency = 255 - alpha;
        colour = {Over(colour.red, under.red, transparency),
                  Over(colour.green, under.green, transparency),
                  Over(colour.blue, under.blue, transparency)};
      }
      bitmap.SetPixel(column, row, cache.PixelOf(colour));
    }
  }
}

}  // namespace pruvo
