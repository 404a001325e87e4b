// SPDX-License-Identifier: MIT
// Helpers of the PNG writer tests: the chunk CRC computed the slow way, splitting a file into its
// chunks, inflating the image data, and decoding the whole file with an independent decoder.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "formats/png/png_chunks.h"

namespace pruvo::png {

// A 256-entry table, the register advanced one byte at a time, over the type and then the data.
inline uint32_t TableChunkCrc(const ChunkType& type, std::span<const uint8_t> data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t b : type) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  for (const uint8_t b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace pruvo::png

namespace pruvo::test {

using Bytes = std::vector<uint8_t>;

struct Chunk {
  std::string type;
  Bytes data;
  uint32_t crc = 0;
};

inline uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The chunks of a PNG file; fails the test when the signature, a length or a CRC is wrong.
inline std::vector<Chunk> SplitChunks(const Bytes& file) {
  static const Bytes kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    throw std::runtime_error("no PNG signature");
  }
  std::vector<Chunk> chunks;
  size_t pos = 8;
  while (pos < file.size()) {
    if (file.size() - pos < 12) throw std::runtime_error("truncated chunk");
    const uint32_t length = Get32(&file[pos]);
    if (file.size() - pos - 12 < length) throw std::runtime_error("chunk longer than the file");
    Chunk c;
    c.type.assign(file.begin() + static_cast<long>(pos) + 4,
                  file.begin() + static_cast<long>(pos) + 8);
    c.data.assign(file.begin() + static_cast<long>(pos) + 8,
                  file.begin() + static_cast<long>(pos + 8 + length));
    c.crc = Get32(&file[pos + 8 + length]);
    png::ChunkType type;
    std::copy(c.type.begin(), c.type.end(), type.begin());
    if (png::TableChunkCrc(type, c.data) != c.crc) {
      throw std::runtime_error("bad CRC in " + c.type);
    }
    chunks.push_back(std::move(c));
    pos += 12 + length;
  }
  return chunks;
}

inline std::vector<std::string> TypesOf(const std::vector<Chunk>& chunks) {
  std::vector<std::string> types;
  for (const auto& c : chunks) types.push_back(c.type);
  return types;
}

inline Bytes IdatData(const std::vector<Chunk>& chunks) {
  Bytes all;
  for (const auto& c : chunks) {
    if (c.type == "IDAT") all.insert(all.end(), c.data.begin(), c.data.end());
  }
  return all;
}

inline Bytes Inflate(const Bytes& compressed) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) throw std::runtime_error("inflateInit");
  s.next_in = const_cast<Bytef*>(compressed.data());
  s.avail_in = static_cast<uInt>(compressed.size());
  Bytes out;
  uint8_t buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    s.next_out = buffer;
    s.avail_out = sizeof buffer;
    rc = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
    if (rc == Z_BUF_ERROR && s.avail_out != 0) break;
  }
  const bool complete = rc == Z_STREAM_END && s.avail_in == 0;
  inflateEnd(&s);
  if (!complete) throw std::runtime_error("image data is not one complete zlib stream");
  return out;
}

// The compression library's one-shot stream of the same bytes at the writer's settings.
inline Bytes Compress(const Bytes& raw, int level = 7) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
    throw std::runtime_error("compress2");
  }
  out.resize(size);
  return out;
}

struct Decoded {
  int width = 0;
  int height = 0;
  Bytes rgb;  // top row first, 3 bytes a pixel
};

// Decodes with the reference decoder into 8-bit RGB, whatever the file's colour type.
inline Decoded DecodeRgb(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    throw std::runtime_error(std::string("decoder: ") + image.message);
  }
  image.format = PNG_FORMAT_RGB;
  Decoded d;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("decoder: " + message);
  }
  return d;
}

// The colours the bitmap shows, top row first, 3 bytes a pixel.
inline Bytes ExpectedRgb(const TBitmap& b) {
  Bytes rgb;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const Rgb c = b.ColourOf(b.GetPixel(x, y));
      rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    }
  }
  return rgb;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A palette of 2^bits distinct colours whose channels differ from each other.
inline std::vector<RgbQuad> DistinctPalette(int bits) {
  std::vector<RgbQuad> palette(size_t{1} << bits);
  for (size_t i = 0; i < palette.size(); ++i) {
    const auto v = static_cast<unsigned>(i);
    palette[i] = {static_cast<uint8_t>(255 - v * 37 % 256), static_cast<uint8_t>(v * 91 % 256),
                  static_cast<uint8_t>(v * 13 % 256 ^ 0x5A), 0};
  }
  return palette;
}

// An asymmetric picture with distinct channels: a red "F" near the top-left corner on a
// gradient, so flips, mirrored rows and swapped channels all show.
inline void PaintF(TBitmap& b) {
  const int w = b.Width(), h = b.Height();
  const bool indexed = b.Format().IsIndexed();
  const uint32_t colours = indexed ? 1u << b.BitsPerPixel() : 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inF = x >= 2 && x < 2 + std::max(w / 3, 2) && y >= 1 &&
                       y < 1 + std::max(h / 2, 2) &&
                       (x < 4 || y < 3 || (y >= 1 + h / 4 && y < 3 + h / 4));
      if (indexed) {
        b.SetPixel(x, y, inF ? 1 : static_cast<uint32_t>(x * 3 + y * 5 + 2) % colours);
      } else {
        const Rgb c = inF ? Rgb{230, 20, 10}
                          : Rgb{static_cast<uint8_t>(x * 255 / std::max(w - 1, 1)),
                                static_cast<uint8_t>(40 + y * 200 / std::max(h - 1, 1)),
                                static_cast<uint8_t>(255 - (x + y) * 3 % 256)};
        b.SetPixel(x, y, b.PixelOf(c));
      }
    }
  }
}

// Random pixels: incompressible image data.
inline void PaintNoise(TBitmap& b, uint32_t seed) {
  std::mt19937 rng(seed);
  const uint32_t mask = b.BitsPerPixel() >= 32 ? 0xFFFFFFFFu : (1u << b.BitsPerPixel()) - 1;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, static_cast<uint32_t>(rng()) & mask);
  }
}

}  // namespace pruvo::test
