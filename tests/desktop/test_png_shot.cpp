// SPDX-License-Identifier: MIT
// ".Png" shots on a real X server: the file read chunk by chunk and decoded by the reference
// decoder, against the BMP shot of the same screen and against the screen itself.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/harness.h"
#include "tests/desktop/x_reference.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const Bytes kIend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks of a PNG file; throws when the signature, a length or a CRC is wrong.
std::vector<Chunk> SplitChunks(const Bytes& file) {
  if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    throw std::runtime_error("no PNG signature");
  }
  std::vector<Chunk> chunks;
  for (size_t pos = 8; pos < file.size();) {
    if (file.size() - pos < 12) throw std::runtime_error("truncated chunk");
    const uint32_t length = Get32(&file[pos]);
    if (file.size() - pos - 12 < length) throw std::runtime_error("chunk longer than the file");
    const uint8_t* typeAndData = &file[pos + 4];
    const uLong crc = crc32(0, typeAndData, 4 + length);
    if (crc != Get32(typeAndData + 4 + length)) throw std::runtime_error("bad CRC");
    chunks.push_back({std::string(typeAndData, typeAndData + 4),
                      Bytes(typeAndData + 4, typeAndData + 4 + length)});
    pos += 12 + length;
  }
  return chunks;
}

std::vector<std::string> TypesOf(const std::vector<Chunk>& chunks) {
  std::vector<std::string> types;
  for (const Chunk& c : chunks) types.push_back(c.type);
  return types;
}

// The file's pixels as 0xRRGGBB, top row first, by the reference decoder.
std::vector<uint32_t> DecodeRgb(const Bytes& file, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    throw std::runtime_error(std::string("decoder: ") + image.message);
  }
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("decoder: " + message);
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  std::vector<uint32_t> pixels(rgb.size() / 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return pixels;
}

// Whether the file has all its bytes: a large PNG shot takes a while to write. Reads only the
// bytes that tell.
bool Complete(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (path.extension() == ".png") {
    if (size < std::ssize(kIend)) return false;
    Bytes end(kIend.size());
    in.seekg(size - std::ssize(kIend));
    in.read(reinterpret_cast<char*>(end.data()), std::ssize(end));
    return in && end == kIend;
  }
  // A BMP file gives its own size in its header.
  uint8_t header[6] = {};
  in.seekg(0);
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return in && size >= 54 &&
         uint32_t(size) == (uint32_t{header[2]} | uint32_t{header[3]} << 8 |
                            uint32_t{header[4]} << 16 | uint32_t{header[5]} << 24);
}

// Presses Print Screen and gives the new shot file once it is complete.
fs::path TakeShot(const VirtualDesktop& desktop, const Program& program,
                  const std::string& extension) {
  const std::vector<fs::path> before = program.Shots();
  desktop.PressPrintScreen();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const fs::path& shot : program.Shots()) {
      if (std::find(before.begin(), before.end(), shot) == before.end() &&
          shot.extension() == extension && Complete(shot)) {
        return shot;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "no complete " << extension << " shot";
  return {};
}

void ChoosePng(const VirtualDesktop& desktop, Program& program) {
  program.ShowWindow();
  program.Click("rdo_filetype_item2");
  program.HideWindow();
  // The pointer rests on the tray icon after the click: move it off, so that no tool tip
  // comes up on the screen being shot.
  desktop.Xdotool("mousemove 600 300 sleep 0.3");
}

size_t Mismatches(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t bad = 0;
  for (size_t i = 0; i < a.size(); ++i) bad += a[i] != b[i];
  return bad;
}

// A screen of random pixels: the BMP shot and the PNG shot show the same pixels, and the image
// data, far over 65535 bytes, leave in full IDAT chunks and a shorter last one.
TEST(PngShot, TrueColourNoiseAsTheBmpShotShowsIt) {
  constexpr int kWidth = 3840, kHeight = 2160;
  VirtualDesktop desktop({kWidth, kHeight, 24});
  XReference screen(desktop.DisplayName());
  screen.PaintRootNoise(2024);
  Program program(desktop);

  const BmpFile bmp = ReadBmp(TakeShot(desktop, program, ".bmp"));
  ASSERT_EQ(bmp.width, uint32_t(kWidth));
  ASSERT_EQ(bmp.height, kHeight);
  std::vector<uint32_t> bmpPixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bmpPixels.push_back(bmp.Colour(x, y));

  ChoosePng(desktop, program);
  const fs::path shot = TakeShot(desktop, program, ".png");
  ASSERT_FALSE(shot.empty());
  const Bytes file = ReadFile(shot);
  const std::vector<Chunk> chunks = SplitChunks(file);

  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  const Bytes ihdr = chunks.front().data;
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(Get32(&ihdr[0]), uint32_t(kWidth));
  EXPECT_EQ(Get32(&ihdr[4]), uint32_t(kHeight));
  // 8-bit RGB; compression, filter and interlace method 0.
  EXPECT_EQ(Bytes(ihdr.begin() + 8, ihdr.end()), (Bytes{8, 2, 0, 0, 0}));
  std::vector<size_t> idatSizes;
  for (size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
    idatSizes.push_back(chunks[i].data.size());
  }
  // Noise does not compress: the 24.9 MB of rows give some 380 chunks.
  ASSERT_GT(idatSizes.size(), 300u);
  EXPECT_EQ(std::count(idatSizes.begin(), idatSizes.end() - 1, size_t{65535}),
            std::ssize(idatSizes) - 1);
  EXPECT_GT(idatSizes.back(), 0u);
  EXPECT_LT(idatSizes.back(), 65535u);

  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = DecodeRgb(file, &width, &height);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(Mismatches(pixels, bmpPixels), 0u);
}

TEST(PngShot, PaletteDisplayGivesAnIndexedImageWithTheColormap) {
  VirtualDesktop desktop({800, 600, 8});
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  Program program(desktop);
  ChoosePng(desktop, program);
  const fs::path shot = TakeShot(desktop, program, ".png");
  ASSERT_FALSE(shot.empty());
  const Bytes file = ReadFile(shot);
  const std::vector<Chunk> chunks = SplitChunks(file);

  ASSERT_EQ(TypesOf(chunks), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  EXPECT_EQ(Bytes(chunks[0].data.begin() + 8, chunks[0].data.end()), (Bytes{8, 3, 0, 0, 0}));
  const std::vector<uint32_t> colormap = screen.Colormap();
  ASSERT_EQ(colormap.size(), 256u);
  ASSERT_EQ(chunks[1].data.size(), 768u);
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* entry = &chunks[1].data[3 * i];
    EXPECT_EQ(uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2], colormap[i])
        << "entry " << i;
  }

  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = DecodeRgb(file, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(Mismatches(pixels, screen.ReadRoot(0, 0, 800, 600)), 0u);
}

}  // namespace
}  // namespace pruvo::test
