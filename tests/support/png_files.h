// SPDX-License-Identifier: MIT
// Making PNG files byte by byte for the reader's tests and benchmark: rows filtered by any
// filter type, chunks framed with their CRC (or a wrong one on purpose), the header's data.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pruvo::test {

using Bytes = std::vector<uint8_t>;

inline uint8_t PaethPredictor(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int toLeft = std::abs(p - left), toUp = std::abs(p - up), toUpLeft = std::abs(p - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Unfiltered rows of `rowLength` bytes, one after the other, as they go into the zlib stream:
// each led by its filter type, filterOf(y), and filtered by it, pixels of `stride` bytes.
inline Bytes FilterRows(const Bytes& rows, size_t rowLength, size_t stride,
                        const std::function<uint8_t(int)>& filterOf) {
  Bytes out;
  const Bytes none(rowLength, 0);
  for (size_t y = 0; y * rowLength < rows.size(); ++y) {
    const uint8_t* row = &rows[y * rowLength];
    const uint8_t* prior = y == 0 ? none.data() : row - rowLength;
    const uint8_t type = filterOf(static_cast<int>(y));
    out.push_back(type);
    for (size_t i = 0; i < rowLength; ++i) {
      const int a = i >= stride ? row[i - stride] : 0, b = prior[i];
      const int c = i >= stride ? prior[i - stride] : 0;
      const int predicted = type == 1   ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                            : type == 4 ? PaethPredictor(a, b, c)
                                        : 0;
      out.push_back(static_cast<uint8_t>(row[i] - predicted));
    }
  }
  return out;
}

struct FileChunk {
  std::string type;
  Bytes data;
  std::optional<uint32_t> crc;  // in place of the right one
};

inline void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The signature and the chunks: length, type, data, CRC of type and data.
inline Bytes Serialize(const std::vector<FileChunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const FileChunk& c : chunks) {
    Put32(out, static_cast<uint32_t>(c.data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    Put32(out,
          c.crc.value_or(static_cast<uint32_t>(crc32_z(0, &out[typeAt], out.size() - typeAt))));
  }
  return out;
}

inline Bytes IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                      uint8_t interlace = 0) {
  Bytes data;
  Put32(data, width);
  Put32(data, height);
  data.insert(data.end(), {depth, colourType, 0, 0, interlace});
  return data;
}

// IHDR of an 8-bit picture, the zlib stream in IDAT chunks of `idatBytes` each (the last may be
// shorter), IEND.
inline std::vector<FileChunk> PngFileChunks(uint32_t width, uint32_t height, uint8_t colourType,
                                            const Bytes& compressed, size_t idatBytes) {
  std::vector<FileChunk> chunks = {{"IHDR", IhdrData(width, height, 8, colourType), {}}};
  for (size_t pos = 0; pos < compressed.size(); pos += idatBytes) {
    const size_t end = std::min(compressed.size(), pos + idatBytes);
    chunks.push_back({"IDAT",
                      Bytes(compressed.begin() + static_cast<long>(pos),
                            compressed.begin() + static_cast<long>(end)),
                      {}});
  }
  chunks.push_back({"IEND", {}, {}});
  return chunks;
}

}  // namespace pruvo::test
