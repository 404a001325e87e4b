// SPDX-License-Identifier: MIT
// The canvas operations on bitmaps of every stored format: the rectangle with its pen and
// brush, the image drawn with its alpha, and clipping at each edge.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/canvas.h"

namespace pruvo {
namespace {

// A palette with white, black and the plain colours the tests draw, so that each has an exact
// entry, then dark grey.
std::vector<RgbQuad> TestPalette(size_t entries) {
  const Rgb plain[] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {0, 0, 255},
                       {255, 255, 0},   {0, 255, 255}, {128, 128, 128}, {128, 128, 255}};
  std::vector<RgbQuad> palette(entries, RgbQuad{64, 64, 64, 0});
  for (size_t i = 0; i < entries && i < std::size(plain); ++i) {
    palette[i] = {plain[i].blue, plain[i].green, plain[i].red, 0};
  }
  return palette;
}

struct Format {
  std::string name;
  std::function<TBitmap()> make;
};

const Format kFormats[] = {
    {"32", [] { return TBitmap(PixelFormat::Rgb32()); }},
    {"24", [] { return TBitmap(PixelFormat::Bgr24()); }},
    {"565", [] { return TBitmap(PixelFormat::Rgb565()); }},
    {"555", [] { return TBitmap(PixelFormat::Rgb555()); }},
    {"8", [] { return TBitmap(PixelFormat::Indexed(8), TestPalette(256)); }},
    {"4", [] { return TBitmap(PixelFormat::Indexed(4), TestPalette(16)); }},
    {"1", [] { return TBitmap(PixelFormat::Indexed(1), TestPalette(2)); }},
};

constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// Every pixel of the bitmap against the colour `expected` gives it (through the format).
void ExpectPixels(const TBitmap& bitmap, const std::function<Rgb(int, int)>& expected) {
  int bad = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Rgb want = expected(x, y);
      if (bitmap.GetPixel(x, y) != bitmap.PixelOf(want) && ++bad <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << bitmap.GetPixel(x, y)
                      << ", want " << bitmap.PixelOf(want);
      }
    }
  }
}

struct Box {
  int64_t left, top, right, bottom;
  bool Inside(int64_t x, int64_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  bool OnEdge(int64_t x, int64_t y) const {
    return x == left || x == right - 1 || y == top || y == bottom - 1;
  }
};

// Rectangles of a 12 x 9 bitmap: inside, over each edge, over all of them, outside, at the limits.
const Box kRectangles[] = {
    {2, 3, 7, 7},
    {0, 0, 12, 9},
    {-3, 2, 4, 6},
    {8, 2, 15, 6},
    {3, -4, 9, 4},
    {3, 5, 9, 20},
    {-5, -5, 20, 20},
    {12, 0, 20, 9},
    {0, 9, 12, 12},
    {-10, -10, 0, 0},
    {4, 4, 5, 5},
    {4, 4, 4, 8},
    {6, 2, 3, 7},
    {int64_t{std::numeric_limits<int32_t>::max()} - 1, 0,
     int64_t{std::numeric_limits<int32_t>::max()} + 2, 9},
    {int64_t{std::numeric_limits<int32_t>::min()} - 3, 1, 2, 3},
};

TEST(Canvas, RectangleHasItsPenOutlineAndBrushInsideClippedAtEveryEdge) {
  for (const Format& format : kFormats) {
    for (const Box& box : kRectangles) {
      SCOPED_TRACE(format.name + " (" + std::to_string(box.left) + ", " + std::to_string(box.top) +
                   ", " + std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")");
      TBitmap bitmap = format.make();
      bitmap.SetSize(12, 9);
      DrawRectangle(bitmap, box.left, box.top, box.right, box.bottom, kRed, kBlue);
      ExpectPixels(bitmap, [&](int x, int y) {
        if (!box.Inside(x, y)) return kWhite;
        return box.OnEdge(x, y) ? kRed : kBlue;
      });
    }
  }
}

TEST(Canvas, ThreeByThreeDotOfOneColour) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    TBitmap bitmap = format.make();
    bitmap.SetSize(8, 8);
    DrawRectangle(bitmap, 5, 6, 8, 9, kYellow, kYellow);
    ExpectPixels(bitmap, [](int x, int y) { return x >= 5 && y >= 6 ? kYellow : kWhite; });
  }
}

TEST(Canvas, RectangleOnAnEmptyBitmapDrawsNothing) {
  TBitmap bitmap;
  DrawRectangle(bitmap, 0, 0, 3, 3, kRed, kRed);
  bitmap.SetWidth(5);
  DrawRectangle(bitmap, 0, 0, 3, 3, kRed, kRed);
  EXPECT_TRUE(bitmap.Empty());
}

// A 5 x 4 image whose every pixel is opaque and distinct, for placement and clipping.
ArgbImage Distinct() {
  ArgbImage image{5, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      image.pixels.push_back(0xFF000000u | uint32_t(40 * x) << 16 | uint32_t(60 * y) << 8 | 0x33);
  return image;
}

Rgb ColourOfArgb(uint32_t p) {
  return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
}

TEST(Canvas, OpaqueImageReplacesThePixelsItCoversClippedAtEveryEdge) {
  const ArgbImage image = Distinct();
  const struct {
    int64_t x, y;
  } places[] = {{3, 2},
                {-2, 1},
                {9, 3},
                {4, -3},
                {2, 7},
                {-3, -2},
                {10, 7},
                {-5, 0},
                {12, 0},
                {0, 9},
                {int64_t{std::numeric_limits<int32_t>::max()} + 3, 0}};
  for (const Format& format : kFormats) {
    for (const auto& at : places) {
      SCOPED_TRACE(format.name + " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                   ")");
      TBitmap bitmap = format.make();
      bitmap.SetSize(12, 9);
      DrawArgbImage(bitmap, image, at.x, at.y);
      ExpectPixels(bitmap, [&](int x, int y) {
        const int64_t ix = x - at.x, iy = y - at.y;
        if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return kWhite;
        return ColourOfArgb(image.At(int(ix), int(iy)));
      });
    }
  }
}

// A text box is opaque: its white covers what lies under it as well as its black does.
TEST(Canvas, OpaqueBoxCoversAColouredPicture) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    TBitmap bitmap = format.make();
    bitmap.SetSize(10, 6);
    DrawRectangle(bitmap, 0, 0, 10, 6, kBlue, kBlue);
    ArgbImage box{4, 3, std::vector<uint32_t>(12, 0xFFFFFFFF)};
    box.pixels[5] = 0xFF000000;
    DrawArgbImage(bitmap, box, 3, 2);
    ExpectPixels(bitmap, [](int x, int y) {
      if (x == 4 && y == 3) return Rgb{0, 0, 0};
      return x >= 3 && x < 7 && y >= 2 && y < 5 ? kWhite : kBlue;
    });
  }
}

TEST(Canvas, TranslucentPixelsAddTheirColourToTheWeightedPicture) {
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(4, 1);
  bitmap.SetPixel(1, 0, 0x00204060);
  bitmap.SetPixel(3, 0, 0x00FFFFFF);
  // Premultiplied: half-opaque red; a quarter-opaque grey; wholly transparent; a shadow.
  const ArgbImage image{4, 1, {0x80800000, 0x40202020, 0x00000000, 0x80000000}};
  DrawArgbImage(bitmap, image, 0, 0);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF7F7Fu) << "128 + 255 * 127 / 255 = 255; 0 + 127";
  // 0x20 + round(0x20 * 191 / 255) = 32 + 24; 0x40 -> 32 + 48; 0x60 -> 32 + 72.
  EXPECT_EQ(bitmap.GetPixel(1, 0), 0x385068u);
  EXPECT_EQ(bitmap.GetPixel(2, 0), 0xFFFFFFu);
  EXPECT_EQ(bitmap.GetPixel(3, 0), 0x7F7F7Fu);
}

// At 16 bits and on a palette the blend is made in colours, then stored as the format's pixel.
TEST(Canvas, TranslucentPixelsAtSixteenBitsAndOnAPalette) {
  const ArgbImage image{2, 1, {0x80000000, 0x80000080}};
  for (const Format& format : {kFormats[2], kFormats[3], kFormats[4]}) {
    SCOPED_TRACE(format.name);
    TBitmap bitmap = format.make();
    bitmap.SetSize(2, 1);
    DrawArgbImage(bitmap, image, 0, 0);
    // Half of white is 127 in every channel; the second pixel adds 128 blue.
    EXPECT_EQ(bitmap.GetPixel(0, 0), bitmap.PixelOf({127, 127, 127}));
    EXPECT_EQ(bitmap.GetPixel(1, 0), bitmap.PixelOf({127, 127, 255}));
  }
  TBitmap palette(PixelFormat::Indexed(8), TestPalette(256));
  palette.SetSize(2, 1);
  DrawArgbImage(palette, image, 0, 0);
  EXPECT_EQ(palette.GetPixel(0, 0), 6u) << "the grey entry";
  EXPECT_EQ(palette.GetPixel(1, 0), 7u) << "the grey-blue entry";
}

}  // namespace
}  // namespace pruvo
