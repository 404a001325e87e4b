// SPDX-License-Identifier: MIT
// What the PNG format fixes, for the reader and the writer alike: the signature, big-endian
// numbers, the chunk types and their CRC, the colour types, the row filter types and the Paeth
// predictor, and the processor check that picks their vector paths.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pruvo::png {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The most data bytes a chunk may hold: its length field is 31 bits.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

using ChunkType = std::array<uint8_t, 4>;
constexpr ChunkType kIHDR = {'I', 'H', 'D', 'R'};
constexpr ChunkType kPLTE = {'P', 'L', 'T', 'E'};
constexpr ChunkType kIDAT = {'I', 'D', 'A', 'T'};
constexpr ChunkType kIEND = {'I', 'E', 'N', 'D'};

// The CRC that closes a chunk, over its type and then its data, by the compression library's
// CRC-32.
uint32_t ChunkCrc(const ChunkType& type, std::span<const uint8_t> data);
// A chunk's CRC carried on over more of its data, for a chunk read in pieces:
// ContinueCrc(ChunkCrc(type, a), b) is the ChunkCrc of the data a followed by b.
uint32_t ContinueCrc(uint32_t crc, std::span<const uint8_t> data);

// Every number in a PNG file is big-endian.
constexpr uint32_t Get32BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
constexpr void Put32BigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The colour types of the IHDR chunk.
enum ColourType : uint8_t {
  kColourGrey = 0,
  kColourRgb = 2,
  kColourIndexed = 3,
  kColourGreyAlpha = 4,
  kColourRgba = 6
};

// The row filter types, and the bit each has in a set of them (the types a writer tries).
enum FilterType : uint8_t {
  kFilterNone = 0,
  kFilterSub = 1,
  kFilterUp = 2,
  kFilterAverage = 3,
  kFilterPaeth = 4
};
constexpr uint8_t FilterBit(FilterType type) {
  return static_cast<uint8_t>(1u << type);
}
constexpr uint8_t kAllFilters = 0x1F;

// Whichever of left, up and upper-left is nearest to left + up - upper-left, ties going in that
// order.
constexpr uint8_t PaethPredictor(int left, int up, int upLeft) {
  const auto distance = [](int a, int b) { return a > b ? a - b : b - a; };
  const int p = left + up - upLeft;
  const int toLeft = distance(p, left);
  const int toUp = distance(p, up);
  const int toUpLeft = distance(p, upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
  if (toUp <= toUpLeft) return static_cast<uint8_t>(up);
  return static_cast<uint8_t>(upLeft);
}

// Whether the processor has SSSE3 (byte shuffles), asked once; false on other processors.
bool HasSsse3();

}  // namespace pruvo::png
