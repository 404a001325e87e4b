// SPDX-License-Identifier: MIT
// Drawing on a TBitmap: the few operations the marks need. Every operation is clipped to the
// bitmap, and positions are 64-bit so that a position near the 32-bit limits plus an offset
// cannot wrap around into the picture. Colours become the format's pixels: by the channel masks
// at true colour, by the nearest palette entry at 8 bits or fewer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bitmap.h"

namespace pruvo {

// A picture of premultiplied ARGB pixels (alpha in the top byte), rows top-down.
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The rectangle [left, right) x [top, bottom): its one-pixel outline in `pen`, the inside in
// `brush`. Nothing is drawn when it is empty.
void DrawRectangle(TBitmap& bitmap, int64_t left, int64_t top, int64_t right, int64_t bottom,
                   Rgb pen, Rgb brush);

// Draws the image with its top-left corner at (x, y), over what the bitmap holds: each channel
// becomes the image's plus the bitmap's weighted by the image's transparency (255 - alpha), so
// an opaque pixel replaces the bitmap's and a wholly transparent black one leaves it.
void DrawArgbImage(TBitmap& bitmap, const ArgbImage& image, int64_t x, int64_t y);

}  // namespace pruvo
