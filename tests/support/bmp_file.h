// SPDX-License-Identifier: MIT
// A BMP file read back, for the tests that check the program's shots: its header fields and
// pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace pruvo::test {

struct BmpFile {
  uint32_t fileSize = 0, offset = 0, width = 0, bitsPerPixel = 0, coloursUsed = 0, imageSize = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;
  size_t RowBytes() const { return ((size_t(width) * bitsPerPixel + 31) / 32) * 4; }
  // A pixel's bytes, y counted from the top of the picture.
  const uint8_t* Pixel(int x, int y) const;
  // Its colour as 0xRRGGBB (through the colour table at 8 bits, 5-5-5 widened at 16).
  uint32_t Colour(int x, int y) const;
};
// Its header and bytes; a file too short for the headers gives zeros.
BmpFile ReadBmp(const std::filesystem::path& path);

}  // namespace pruvo::test
