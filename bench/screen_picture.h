// SPDX-License-Identifier: MIT
// A deterministic desktop-like picture for the benchmarks: a gradient wallpaper, framed windows
// with title bars, lines of small glyph-like marks (text), flat areas and one photo-like noisy
// area, so that encoders see the mix a real screenshot gives them.
#pragma once

#include <cstdint>
#include <random>

#include "core/bitmap.h"

namespace pruvo::bench {

inline void FillRect(TBitmap& b, int x0, int y0, int x1, int y1, Rgb c) {
  const uint32_t p = b.PixelOf(c);
  for (int y = std::max(y0, 0); y < std::min(y1, b.Height()); ++y)
    b.FillRow(y, std::max(x0, 0), std::min(x1, b.Width()), p);
}

inline void PaintDesktop(TBitmap& b, uint32_t seed = 1) {
  std::mt19937 rng(seed);  // 32-bit results
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 b.PixelOf({static_cast<uint8_t>(40 + 60 * y / h),
                            static_cast<uint8_t>(70 + 50 * x / w), 140}));
  const int windows = 6;
  for (int i = 0; i < windows; ++i) {
    const int ww = w / 3 + static_cast<int>(rng() % static_cast<unsigned>(w / 4));
    const int wh = h / 3 + static_cast<int>(rng() % static_cast<unsigned>(h / 4));
    const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w - ww / 2));
    const int y0 = static_cast<int>(rng() % static_cast<unsigned>(h - wh / 2));
    FillRect(b, x0 - 1, y0 - 1, x0 + ww + 1, y0 + wh + 1, {60, 60, 60});
    FillRect(b, x0, y0, x0 + ww, y0 + 24, {52, 101, 164});
    FillRect(b, x0, y0 + 24, x0 + ww, y0 + wh, {246, 245, 244});
    if (i == windows - 1) {
      // A photo: smooth colour with noise.
      for (int y = y0 + 40; y < std::min(y0 + wh - 16, h); ++y)
        for (int x = x0 + 16; x < std::min(x0 + ww - 16, w); ++x)
          b.SetPixel(x, y,
                     b.PixelOf({static_cast<uint8_t>((x * 3 + rng() % 24) & 0xFF),
                                static_cast<uint8_t>((y * 2 + rng() % 24) & 0xFF),
                                static_cast<uint8_t>((x + y + rng() % 24) & 0xFF)}));
      continue;
    }
    // Text: lines of 6 x 9 glyph cells with a few dark pixels each.
    for (int ty = y0 + 34; ty + 12 < std::min(y0 + wh, h); ty += 16) {
      const int lineEnd =
          x0 + 12 + static_cast<int>(rng() % static_cast<unsigned>(std::max(ww - 24, 1)));
      for (int tx = x0 + 12; tx + 6 < std::min(lineEnd, w); tx += 7) {
        if (rng() % 7 == 0) continue;  // a space
        const uint32_t glyph = static_cast<uint32_t>(rng());
        for (int gy = 0; gy < 9; ++gy)
          for (int gx = 0; gx < 5; ++gx)
            if ((glyph >> ((gy * 5 + gx) % 32)) & 1 && ((gy + gx) % 3 != 0))
              b.SetPixel(tx + gx, ty + gy, b.PixelOf({30, 30, 30}));
      }
    }
  }
}

}  // namespace pruvo::bench
