// SPDX-License-Identifier: MIT
// Writes every file format at every bitmap depth from fixed pictures into a folder, so that two
// builds can be compared file by file (cmp, sha256sum): a change to the writers' shape must not
// change one byte. Each file is written from its format's image object (tests/support/
// format_files.h), and again through the encode shape the shot uses (Encode*(bitmap, options,
// sink)) under the same name with ".encode" before its extension, which must equal the first.
//
//   format_dump FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/byte_sink.h"
#include "tests/support/format_files.h"

namespace pruvo {
namespace {

// A small linear congruential generator: the same numbers on every machine and build.
class Numbers {
 public:
  explicit Numbers(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

struct Depth {
  const char* name;
  PixelFormat format;
};

const Depth kDepths[] = {
    {"rgb32", PixelFormat::Rgb32()},   {"bgr24", PixelFormat::Bgr24()},
    {"rgb565", PixelFormat::Rgb565()}, {"rgb555", PixelFormat::Rgb555()},
    {"idx8", PixelFormat::Indexed(8)}, {"idx4", PixelFormat::Indexed(4)},
    {"idx1", PixelFormat::Indexed(1)},
};

std::vector<RgbQuad> Palette(int bits) {
  Numbers n(0xC0FFEEu + static_cast<uint32_t>(bits));
  std::vector<RgbQuad> palette(size_t{1} << bits);
  for (RgbQuad& q : palette) {
    const uint32_t v = n.Next();
    q = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 0};
  }
  return palette;
}

// "gradient": smooth colour ramps with a few hard-edged blocks, as a desktop has; "noise":
// every pixel from the generator, which deflates badly and so spans several IDAT chunks.
TBitmap Picture(const Depth& depth, const std::string& kind, int width, int height) {
  TBitmap b(depth.format,
            depth.format.IsIndexed() ? Palette(depth.format.bitsPerPixel) : std::vector<RgbQuad>{});
  b.SetSize(width, height);
  Numbers n(static_cast<uint32_t>(width * 7919 + height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c;
      if (kind == "noise") {
        const uint32_t v = n.Next();
        c = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
      } else {
        c = {static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height),
             static_cast<uint8_t>((x + y) * 3)};
        if ((x / 16 + y / 16) % 5 == 0) c = {230, 20, 40};
      }
      b.SetPixel(x, y, b.PixelOf(c));
    }
  }
  return b;
}

// Qualities 0 and 255 are kept as given and limited by the encoder (to 1 and 100).
constexpr int kQualities[] = {0, 1, 25, 50, 75, 90, 100, 255};

void WriteAll(const TBitmap& b, const std::string& stem) {
  WriteBmpFile(b, stem + ".bmp");
  for (const int quality : kQualities) {
    const std::string q = stem + ".q" + std::to_string(quality);
    WriteJpegFile(*BitmapToJpeg(b, static_cast<uint8_t>(quality)), q + ".jpg");
    const JpegOptions options{.quality = static_cast<uint8_t>(quality)};
    EncodeToFile(q + ".encode.jpg", [&](ByteSink& sink) { EncodeJpeg(b, options, sink); });
  }
  WritePngFile(*BitmapToPng(b), stem + ".png");
  EncodeToFile(stem + ".encode.bmp", [&](ByteSink& sink) { EncodeBmp(b, BmpOptions{}, sink); });
  EncodeToFile(stem + ".encode.png", [&](ByteSink& sink) { EncodePng(b, PngOptions{}, sink); });
}

}  // namespace
}  // namespace pruvo

int main(int argc, char** argv) {
  using namespace pruvo;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int pictures = 0;
  for (const Depth& depth : kDepths) {
    for (const char* kind : {"gradient", "noise"}) {
      // Odd widths pad every row; 1 x 1 and 0 x 5 are the smallest pictures.
      for (const auto& [w, h] : {std::pair{1, 1}, {37, 23}, {301, 257}, {0, 5}}) {
        const std::string stem = (folder / (std::string(depth.name) + "-" + kind + "-" +
                                            std::to_string(w) + "x" + std::to_string(h)))
                                     .string();
        WriteAll(Picture(depth, kind, w, h), stem);
        ++pictures;
      }
    }
  }
  std::printf("%d pictures, %zu JPEG qualities each, written by both shapes\n", pictures,
              std::size(kQualities));
  return 0;
}
