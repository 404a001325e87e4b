// SPDX-License-Identifier: MIT
// Built for Linux: decodes a shot the Windows program wrote (BMP by its headers, PNG with libpng,
// JPEG with libjpeg) and compares it with the X server's root picture as xwd wrote it, outside
// the rectangles given (the program's own window and the tray, which the picture, taken before
// the program started, does not show). A rectangle after "stamp" holds a text stamp: there each
// pixel is the root's, black or white, and both black and white are there.
// BMP and PNG must hold the root's colours exactly, at the precision both keep; JPEG within its
// error, every channel in its own place.
// Usage: shot_compare ROOT.xwd SHOT [[stamp] LEFT TOP RIGHT BOTTOM]...
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/jpeg_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// A picture as 0xRRGGBB words, with the bits each channel holds.
struct Picture {
  int width = 0, height = 0;
  int bits[3] = {8, 8, 8};
  std::vector<uint32_t> rgb;
};

int MaskBits(uint32_t mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += mask & 1;
  return n;
}

int MaskShift(uint32_t mask) {
  int n = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// A channel's value moved into the top of a byte.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  return ((pixel & mask) >> MaskShift(mask)) << (8 - MaskBits(mask));
}

Picture ReadXwd(const std::string& path) {
  const Bytes b = ReadAll(path);
  if (b.size() < 100) throw std::runtime_error("short xwd");
  const auto field = [&](int i) {
    const uint8_t* p = &b[static_cast<size_t>(i) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  Picture root;
  root.width = int(field(4));
  root.height = int(field(5));
  const bool msbFirst = field(7) != 0;
  const size_t bytes = field(11) / 8;
  const size_t rowBytes = field(12);
  const uint32_t masks[3] = {field(14), field(15), field(16)};
  const size_t data = field(0) + size_t(field(19)) * 12;
  if (b.size() < data + rowBytes * size_t(root.height)) throw std::runtime_error("short xwd");
  for (int c = 0; c < 3; ++c) root.bits[c] = MaskBits(masks[c]);
  for (int y = 0; y < root.height; ++y) {
    for (int x = 0; x < root.width; ++x) {
      const uint8_t* p = &b[data + rowBytes * size_t(y) + bytes * size_t(x)];
      uint32_t v = 0;
      for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t{p[msbFirst ? i : bytes - 1 - i]} << (8 * (bytes - 1 - i));
      root.rgb.push_back(Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 |
                         Channel(v, masks[2]));
    }
  }
  return root;
}

uint32_t Le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b.at(at + size_t(i));
  return v;
}

Picture ReadBmp(const Bytes& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("no BMP");
  Picture picture;
  picture.width = int(Le(b, 18, 4));
  const int32_t height = int32_t(Le(b, 22, 4));
  picture.height = std::abs(height);
  const int bits = int(Le(b, 28, 2));
  const size_t offset = Le(b, 10, 4);
  const size_t row = (size_t(picture.width) * size_t(bits) + 31) / 32 * 4;
  // 16 bits without masks are 5-5-5.
  const uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 16) {
    for (int c = 0; c < 3; ++c) picture.bits[c] = 5;
  }
  for (int y = 0; y < picture.height; ++y) {
    const size_t stored = height > 0 ? size_t(picture.height - 1 - y) : size_t(y);
    for (int x = 0; x < picture.width; ++x) {
      const size_t at = offset + stored * row + size_t(x) * size_t(bits / 8);
      uint32_t rgb = 0;
      if (bits == 16) {
        const uint32_t v = Le(b, at, 2);
        rgb = Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
      } else if (bits == 24 || bits == 32) {
        rgb = Le(b, at, 3);
      } else {
        throw std::runtime_error("BMP of " + std::to_string(bits) + " bits");
      }
      picture.rgb.push_back(rgb);
    }
  }
  return picture;
}

Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  image.format = PNG_FORMAT_RGB;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  Picture picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  for (size_t i = 0; i + 2 < pixels.size(); i += 3)
    picture.rgb.push_back(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
  return picture;
}

Picture ReadJpeg(const Bytes& file) {
  const pruvo::test::DecodedJpeg decoded = pruvo::test::DecodeJpeg(file);
  if (!decoded.Clean()) throw std::runtime_error("libjpeg: " + decoded.problem);
  Picture picture;
  picture.width = decoded.width;
  picture.height = decoded.height;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) picture.rgb.push_back(decoded.Colour(x, y));
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROOT.xwd SHOT [[stamp] LEFT TOP RIGHT BOTTOM]...\n", argv[0]);
    return 2;
  }
  try {
    const Picture root = ReadXwd(argv[1]);
    const std::string path = argv[2];
    std::vector<int> left, top, right, bottom;
    int stamp = -1;  // the index of the stamp's rectangle
    for (int i = 3; i < argc; i += 4) {
      if (std::string(argv[i]) == "stamp") {
        stamp = static_cast<int>(left.size());
        ++i;
      }
      if (i + 3 >= argc) throw std::runtime_error("a rectangle takes four numbers");
      left.push_back(std::atoi(argv[i]));
      top.push_back(std::atoi(argv[i + 1]));
      right.push_back(std::atoi(argv[i + 2]));
      bottom.push_back(std::atoi(argv[i + 3]));
    }
    // The rectangle a pixel lies in, or -1.
    const auto inside = [&](int x, int y) {
      for (size_t i = 0; i < left.size(); ++i) {
        if (x >= left[i] && x < right[i] && y >= top[i] && y < bottom[i]) return int(i);
      }
      return -1;
    };
    const bool jpeg = path.ends_with(".jpg");
    const Picture shot = path.ends_with(".png") ? ReadPng(path)
                         : jpeg                 ? ReadJpeg(ReadAll(path))
                                                : ReadBmp(ReadAll(path));
    if (shot.width != root.width || shot.height != root.height) {
      std::printf("%s: %d x %d, the screen is %d x %d\n", path.c_str(), shot.width, shot.height,
                  root.width, root.height);
      return 1;
    }
    long wrong = 0, compared = 0, black = 0, white = 0, foreign = 0;
    double error[3] = {}, signedError[3] = {};
    for (int y = 0; y < root.height; ++y) {
      for (int x = 0; x < root.width; ++x) {
        const int rectangle = inside(x, y);
        if (rectangle >= 0 && rectangle != stamp) continue;
        const size_t at = size_t(y) * size_t(root.width) + size_t(x);
        bool same = true;
        double pixelError[3] = {};
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          const int want = int((root.rgb[at] >> shift) & 0xFF);
          const int got = int((shot.rgb[at] >> shift) & 0xFF);
          // The precision both hold: a channel's top bits.
          const int drop = 8 - std::min(root.bits[c], shot.bits[c]);
          same = same && (want >> drop) == (got >> drop);
          // JPEG's error is measured from the middle of the values the root's bits stand for.
          pixelError[c] = got - (want + ((1 << drop) >> 1));
        }
        if (rectangle >= 0) {
          // Black and white as a 16-bit screen holds them.
          const bool dark = (shot.rgb[at] & 0xF0F0F0) == 0;
          const bool light = (shot.rgb[at] & 0xF0F0F0) == 0xF0F0F0;
          black += dark;
          white += light;
          foreign += !dark && !light && !same;
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          error[c] += std::abs(pixelError[c]);
          signedError[c] += pixelError[c];
        }
        if (!same && !jpeg && wrong++ < 5) {
          std::printf("at %d,%d: %06x, the screen %06x\n", x, y, shot.rgb[at], root.rgb[at]);
        }
        ++compared;
      }
    }
    if (jpeg) {
      bool ok = true;
      for (int c = 0; c < 3; ++c) {
        const double mean = error[c] / double(compared), bias = signedError[c] / double(compared);
        std::printf("channel %c: mean error %.2f, bias %.2f\n", "RGB"[c], mean, bias);
        ok = ok && mean < 6.0 && std::abs(bias) < 3.0;
      }
      return ok ? 0 : 1;
    }
    std::printf("%ld of %ld pixels differ\n", wrong, compared);
    if (stamp >= 0) {
      std::printf("stamp: %ld black, %ld white, %ld of other colours\n", black, white, foreign);
      if (black < 10 || white < 10 || foreign > 0) return 1;
    }
    return wrong == 0 && compared > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", argv[2], e.what());
    return 1;
  }
}
