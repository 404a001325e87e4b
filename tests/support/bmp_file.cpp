// SPDX-License-Identifier: MIT
#include "tests/support/bmp_file.h"

#include <fstream>
#include <iterator>

namespace pruvo::test {

namespace fs = std::filesystem;

// Reads a BMP file whole into memory and looks its pixels up in place. ReadBmp fills the header
// fields, Pixel computes addresses from them, and Colour turns the bytes found there into
// 0xRRGGBB. Coordinates are not checked, so callers keep them within the picture.
const uint8_t* BmpFile::Pixel(int x, int y) const {
  // Rows are stored bottom up: at height 720, y = 0 is stored row 719.
  const int storedRow = height - 1 - y;
  return bytes.data() + offset + RowBytes() * size_t(storedRow) + size_t(x) * bitsPerPixel / 8;
}

uint32_t BmpFile::Colour(int x, int y) const {
  const uint8_t* p = Pixel(x, y);
  switch (bitsPerPixel) {
    case 32:
    case 24:
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case 16: {
      const uint32_t v = p[0] | p[1] << 8;
      // The top bits are repeated below, so 31 becomes 248 | 7 = 255 and 0 stays 0.
      auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
      return widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
    }
    case 8: {
      // Table entries are four bytes each, blue first, right after the 54 bytes of headers.
      const uint8_t* q = bytes.data() + 54 + 4 * size_t(p[0]);
      return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }
  }
  return 0;
}

BmpFile ReadBmp(const fs::path& path) {
  BmpFile bmp;
  std::ifstream in(path, std::ios::binary);
  bmp.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (bmp.bytes.size() < 54) return bmp;
  auto le32 = [&](size_t at) {
    return uint32_t(bmp.bytes[at]) | uint32_t(bmp.bytes[at + 1]) << 8 |
           uint32_t(bmp.bytes[at + 2]) << 16 | uint32_t(bmp.bytes[at + 3]) << 24;
  };
  bmp.fileSize = le32(2);
  bmp.offset = le32(10);
  bmp.width = le32(18);
  bmp.height = static_cast<int32_t>(le32(22));
  bmp.bitsPerPixel = bmp.bytes[28] | bmp.bytes[29] << 8;
  bmp.imageSize = le32(34);
  bmp.coloursUsed = le32(46);
  return bmp;
}

}  // namespace pruvo::test
