// SPDX-License-Identifier: MIT
#include "formats/bmp/bmp_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "core/pixel_buffer.h"

namespace pruvo {

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rows converted at a time when the stored layout differs from the file's.
constexpr size_t kConvertChunkBytes = size_t{1} << 20;

}  // namespace

void EncodeBmp(const TBitmap& bitmap, const BmpOptions&, ByteSink& sink) {
  if (bitmap.Empty()) return;

  const int bits = bitmap.BitsPerPixel();
  const uint32_t colours = bits <= 8 ? 1u << bits : 0u;
  const size_t rowBytes = TBitmap::DibRowBytes(bitmap.Width(), bits);
  const size_t imageBytes = CheckedMul(rowBytes, static_cast<size_t>(bitmap.Height()));
  const size_t offset = 54 + 4 * size_t{colours};
  // The header's size fields are 32 bits wide; a larger picture cannot be stored in this format.
  if (imageBytes > 0xFFFFFFFFu - offset) throw EOutOfResources("Out of system resources");

  uint8_t header[54] = {};
  header[0] = 'B';  // signature "BM"
  header[1] = 'M';
  Put32(header + 2, static_cast<uint32_t>(offset + imageBytes));  // file size
  Put32(header + 10, static_cast<uint32_t>(offset));              // offset of the rows
  Put32(header + 14, 40);                                         // information header size
  Put32(header + 18, static_cast<uint32_t>(bitmap.Width()));      // width
  Put32(header + 22, static_cast<uint32_t>(bitmap.Height()));     // height: bottom-up
  Put16(header + 26, 1);                                          // planes
  Put16(header + 28, static_cast<uint32_t>(bits));                // bits per pixel
  Put32(header + 30, 0);                                          // compression: none
  Put32(header + 34, static_cast<uint32_t>(imageBytes));          // image size
  Put32(header + 46, colours);                                    // colours used
  // Resolutions and important colours stay 0.

  std::vector<RgbQuad> table;
  if (colours > 0) table = bitmap.DibColorTable();

  if (bitmap.StoredAs(bits)) {
    // The stored rows are the file's rows: headers, table and the rows bottom row first, in
    // gathered writes straight from the picture.
    std::vector<ByteSpan> pieces;
    pieces.reserve(2 + static_cast<size_t>(bitmap.Height()));
    pieces.push_back(BytesOf(header, sizeof header));
    if (!table.empty()) pieces.push_back(std::as_bytes(std::span(table)));
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
      pieces.push_back(BytesOf(bitmap.Row(y), rowBytes));
    }
    sink.WritePieces(pieces);
  } else {
    sink.Write(std::as_bytes(std::span(header)));
    sink.Write(std::as_bytes(std::span(table)));
    const int rowsPerChunk = static_cast<int>(std::max<size_t>(1, kConvertChunkBytes / rowBytes));
    PixelBuffer chunk(rowBytes * static_cast<size_t>(std::min(rowsPerChunk, bitmap.Height())));
    for (int row = 0; row < bitmap.Height(); row += rowsPerChunk) {
      const int count = std::min(rowsPerChunk, bitmap.Height() - row);
      for (int i = 0; i < count; ++i)
        bitmap.ConvertRow(row + i, bits, chunk.data() + rowBytes * static_cast<size_t>(i));
      sink.Write(std::as_bytes(std::span(chunk.data(), rowBytes * static_cast<size_t>(count))));
    }
  }
}

}  // namespace pruvo
