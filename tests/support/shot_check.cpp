// SPDX-License-Identifier: MIT
// Checks shot files as a viewer would open them: PNG and JPEG are decoded whole by libpng and
// libjpeg, a BMP file's headers must describe exactly the bytes it holds, with zero row padding.
// Usage: shot_check WIDTH HEIGHT FILE...  Prints one line for each file that fails and a
// summary; the exit status is 1 when any file failed.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/jpeg_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Opening at the end makes tellg give the file's length; the seek back to 0 must come before the
// read. An empty file gives an empty vector, which CheckBmp then refuses for its length.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open");
  Bytes bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read");
  return bytes;
}

// The exception ends the check of that file at its first fault, and main prints its text after
// FAIL. Callers build `what` even when `ok` holds, so whatever the message reads must be readable
// either way.
void Expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// There is no bounds check: the caller must know that at + 3 lies within `b`. Each byte is widened
// before its shift, because a plain uint8_t becomes a signed int, and shifting that by 24 could
// reach the sign bit.
uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

uint16_t Le16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void CheckBmp(const Bytes& b, uint32_t width, uint32_t height) {
  // Has to come first: the header reads below index without a check, the furthest being the four
  // bytes at 46.
  Expect(b.size() >= 54, "shorter than the two headers");
  Expect(b[0] == 'B' && b[1] == 'M', "no BM signature");
  Expect(Le32(b, 2) == b.size(), "file size field " + std::to_string(Le32(b, 2)) + " but " +
                                     std::to_string(b.size()) + " bytes");
  Expect(Le32(b, 6) == 0, "reserved fields not zero");
  Expect(Le32(b, 14) == 40, "info header is not 40 bytes");
  // The height is read as signed, so a file stored top row first, whose height is negative, fails
  // here.
  Expect(Le32(b, 18) == width && static_cast<int32_t>(Le32(b, 22)) == int32_t(height),
         "size " + std::to_string(Le32(b, 18)) + " x " +
             std::to_string(static_cast<int32_t>(Le32(b, 22))));
  Expect(Le16(b, 26) == 1, "planes not 1");
  const uint32_t bits = Le16(b, 28);
  Expect(bits == 8 || bits == 16 || bits == 24 || bits == 32,
         "bits per pixel " + std::to_string(bits));
  Expect(Le32(b, 30) == 0, "compressed");
  const size_t stored = size_t(width) * bits / 8;
  // Rows are rounded up to a multiple of 4 bytes. At 24 bits a width of 5 stores 15 bytes in a row
  // of 16, leaving one padding byte to check.
  const size_t row = (stored + 3) / 4 * 4;
  // A colour count of zero stands for the full palette, so 8 bits gives 256 entries of 4 bytes and
  // a pixel offset of 54 + 1024 = 1078. Deeper pictures are expected to have no palette, with
  // pixels at 54.
  const uint32_t colours = bits <= 8 ? (Le32(b, 46) ? Le32(b, 46) : 1u << bits) : 0;
  const size_t offset = 54 + 4 * size_t(colours);
  Expect(Le32(b, 10) == offset, "pixel offset " + std::to_string(Le32(b, 10)));
  Expect(Le32(b, 34) == 0 || Le32(b, 34) == row * height, "image size field");
  // The padding loop relies on this: with the size exact, each index it forms stays inside the
  // file.
  Expect(b.size() == offset + row * height, "pixel bytes do not fill the file");
  for (size_t y = 0; y < height; ++y) {
    for (size_t i = stored; i < row; ++i)
      Expect(b[offset + y * row + i] == 0, "row padding not zero");
  }
}

void CheckPng(const std::string& path, uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer's bytes from it.
  image.format = PNG_FORMAT_RGB;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  // Compared now but reported only after the finish call, which releases libpng's read state; a
  // decoding fault is therefore reported ahead of a wrong size.
  const bool sized = image.width == width && image.height == height;
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  // A warning (a bad ancillary CRC, data after the image) counts as a fault too.
  Expect(!(image.warning_or_error & PNG_IMAGE_WARNING), std::string("libpng: ") + image.message);
  Expect(sized, "size " + std::to_string(image.width) + " x " + std::to_string(image.height));
}

void CheckJpeg(const Bytes& file, uint32_t width, uint32_t height) {
  const pruvo::test::DecodedJpeg picture = pruvo::test::DecodeJpeg(file);
  Expect(picture.Clean(), "libjpeg: " + picture.problem);
  Expect(picture.width == int(width) && picture.height == int(height),
         "size " + std::to_string(picture.width) + " x " + std::to_string(picture.height));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT FILE...\n", argv[0]);
    return 2;
  }
  const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  int failed = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string path = argv[i];
    // Caught for each file, so one bad file is counted and the rest are still checked.
    try {
      if (path.ends_with(".bmp")) {
        CheckBmp(ReadAll(path), width, height);
      } else if (path.ends_with(".png")) {
        CheckPng(path, width, height);
      } else if (path.ends_with(".jpg")) {
        CheckJpeg(ReadAll(path), width, height);
      } else {
        throw std::runtime_error("not a shot's extension");
      }
    } catch (const std::exception& e) {
      ++failed;
      std::printf("FAIL %s: %s\n", path.c_str(), e.what());
    }
  }
  std::printf("checked %d failed %d\n", argc - 3, failed);
  return failed ? 1 : 0;
}
