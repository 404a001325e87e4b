// SPDX-License-Identifier: MIT
// The X server's picture of its root window, as xwd wrote it: what a capture under Wine must
// hold, pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace pruvo {

// An xwd file of a true-colour root window: the header's fields are big-endian, the pixels in
// the byte order the header names.
struct RootPicture {
  int width = 0, height = 0, bitsPerPixel = 0;
  PixelFormat format;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline RootPicture ReadXwd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  EXPECT_GE(b.size(), 100u) << path;
  if (b.size() < 100) return {};
  const auto field = [&](int i) {
    const uint8_t* p = &b[static_cast<size_t>(i) * 4];
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  RootPicture root;
  root.width = static_cast<int>(field(4));
  root.height = static_cast<int>(field(5));
  const bool msbFirst = field(7) != 0;
  root.bitsPerPixel = static_cast<int>(field(11));
  const size_t rowBytes = field(12);
  root.format = {root.bitsPerPixel == 16 ? 16 : 32, field(14), field(15), field(16)};
  const size_t data = field(0) + static_cast<size_t>(field(19)) * 12;
  const size_t bytes = static_cast<size_t>(root.bitsPerPixel) / 8;
  EXPECT_GE(b.size(), data + rowBytes * root.height);
  for (int y = 0; y < root.height; ++y) {
    for (int x = 0; x < root.width; ++x) {
      const uint8_t* p = &b[data + rowBytes * y + bytes * x];
      uint32_t v = 0;
      for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t{p[msbFirst ? i : bytes - 1 - i]} << (8 * (bytes - 1 - i));
      root.pixels.push_back(v);
    }
  }
  return root;
}

// The pixel's colour bits, without the unused byte of a 32-bit pixel.
inline uint32_t ColourBits(uint32_t pixel, const PixelFormat& f) {
  return pixel & (f.redMask | f.greenMask | f.blueMask);
}

}  // namespace pruvo
