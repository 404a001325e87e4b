// SPDX-License-Identifier: MIT
// Runs the portal picture reader on arbitrary files and on files built here around arbitrary
// image data. Half the inputs are files as they come, their chunk CRCs set right so that the
// fuzzer gets past them; the other half are sound files around rows made from the input, whose
// decoded pixels must equal what a plain byte-by-byte decoder here gives. Any part of the picture
// is decoded into a larger bitmap, whose pixels outside the part must stay as they were.
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/bitmap.h"
#include "core/exceptions.h"
#include "formats/png/png_format.h"
#include "formats/png/png_reader.h"
#include "tests/support/png_files.h"

namespace {

using pruvo::test::Bytes;

// The part lies within this much of the picture's top-left corner: a larger bitmap only takes
// longer per input and finds nothing new. The whole image data is read all the same.
constexpr int kMaxPartSide = 256;
constexpr uint32_t kSentinel = 0xA5C3E1F0u;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Every complete chunk after the signature gets its right CRC.
void SetCrcs(Bytes& file) {
  size_t pos = 8;
  while (pos + 12 <= file.size()) {
    const uint32_t length = pruvo::png::Get32BigEndian(&file[pos]);
    if (length > file.size() - pos - 12) break;
    pruvo::png::Put32BigEndian(
        &file[pos + 8 + length],
        static_cast<uint32_t>(crc32_z(0, &file[pos + 4], length + size_t{4})));
    pos += 12 + length;
  }
}

// The rows unfiltered byte by byte, as 0x00RRGGBB pixels.
std::vector<uint32_t> Reference(const Bytes& raw, int width, int height, size_t stride) {
  const size_t length = stride * static_cast<size_t>(width);
  std::vector<uint32_t> pixels;
  Bytes prior(length, 0), row(length);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = &raw[y * (length + 1)];
    for (size_t i = 0; i < length; ++i) {
      const int a = i >= stride ? row[i - stride] : 0, b = prior[i];
      const int c = i >= stride ? prior[i - stride] : 0;
      const int predicted = in[0] == 1   ? a
                            : in[0] == 2 ? b
                            : in[0] == 3 ? (a + b) / 2
                            : in[0] == 4 ? pruvo::test::PaethPredictor(a, b, c)
                                         : 0;
      row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &row[stride * x];
      pixels.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
    prior = row;
  }
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool built = provider.ConsumeBool();
  // The part and where it goes, in shares of the picture.
  const auto share = [&] { return provider.ConsumeIntegral<uint8_t>(); };
  const uint8_t partShares[4] = {share(), share(), share(), share()};
  const int marginX = provider.ConsumeIntegralInRange(0, 3);
  const int marginY = provider.ConsumeIntegralInRange(0, 3);

  Bytes file;
  Bytes raw;
  int builtWidth = 0, builtHeight = 0;
  size_t stride = 3;
  bool exact = false;
  if (built) {
    builtWidth = provider.ConsumeIntegralInRange(1, 70);
    builtHeight = provider.ConsumeIntegralInRange(1, 40);
    stride = provider.ConsumeBool() ? 4 : 3;
    const int level = provider.ConsumeIntegralInRange(0, 9);
    const size_t idatBytes = provider.ConsumeIntegralInRange<size_t>(1, 300);
    exact = provider.ConsumeBool();
    raw = provider.ConsumeRemainingBytes<uint8_t>();
    const size_t rowBytes = stride * static_cast<size_t>(builtWidth) + 1;
    if (exact) {
      raw.resize(rowBytes * static_cast<size_t>(builtHeight));
      for (int y = 0; y < builtHeight; ++y) raw[y * rowBytes] %= 5;
    }
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()),
                  level) != Z_OK) {
      Fail("compress2");
    }
    compressed.resize(compressedSize);
    file = pruvo::test::Serialize(pruvo::test::PngFileChunks(
        static_cast<uint32_t>(builtWidth), static_cast<uint32_t>(builtHeight), stride == 4 ? 6 : 2,
        compressed, idatBytes));
  } else {
    const bool rightCrcs = provider.ConsumeBool();
    file = provider.ConsumeRemainingBytes<uint8_t>();
    if (rightCrcs) SetCrcs(file);
  }
  // An exact-size copy, so that any read past the end is one past the allocation.
  file.shrink_to_fit();

  try {
    pruvo::PngReader picture = pruvo::PngReader::FromBytes(file);
    const int width = picture.Width(), height = picture.Height();
    const int reachX = std::min(width, kMaxPartSide), reachY = std::min(height, kMaxPartSide);
    const auto at = [](uint8_t s, int extent) { return s * extent / 255; };
    const int left = at(partShares[0], reachX), top = at(partShares[1], reachY);
    const int right = left + at(partShares[2], reachX - left);
    const int bottom = top + at(partShares[3], reachY - top);
    pruvo::TBitmap bitmap(pruvo::PixelFormat::Rgb32());
    bitmap.SetSizeUnfilled(right - left + 2 * marginX, bottom - top + 2 * marginY);
    for (int y = 0; y < bitmap.Height(); ++y) bitmap.FillRow(y, 0, bitmap.Width(), kSentinel);
    picture.Decode({left, top, right, bottom}, bitmap, {marginX, marginY});

    const std::vector<uint32_t> expected =
        exact ? Reference(raw, width, height, stride) : std::vector<uint32_t>();
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) {
        const uint32_t pixel = bitmap.GetPixel(x, y);
        const int px = x - marginX + left, py = y - marginY + top;
        const bool inside = px >= left && px < right && py >= top && py < bottom;
        if (!inside && pixel != kSentinel) Fail("a pixel outside the part was written");
        if (inside && (pixel >> 24) != 0) Fail("a pixel with a top byte");
        if (inside && exact && pixel != expected[static_cast<size_t>(py) * width + px]) {
          Fail("a pixel differs from the plain decoder's");
        }
      }
    }
  } catch (const pruvo::Exception&) {
    // A sound file made here with rows of the right size must decode.
    if (exact) Fail("a sound file was refused");
  }
  return 0;
}
