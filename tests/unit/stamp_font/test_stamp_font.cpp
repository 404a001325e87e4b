// SPDX-License-Identifier: MIT
// The stamp font over the toolkit: its face, its size and the boxes it renders. Text is rendered
// only inside the GUI application, so this test opens one off screen in its own main.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/text/stamp_font.h"
#include "tests/support/text_rendering_application.h"

namespace pruvo {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

int CountOf(const ArgbImage& box, uint32_t colour) {
  int n = 0;
  for (const uint32_t p : box.pixels) n += p == colour;
  return n;
}

// What the fontconfig tool answers for the face, read independently of the library.
std::string FcMatchFamily(const char* family) {
  const std::string command =
      std::string("fc-match -f '%{family[0]}' '") + family + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(StampFont, FaceIsFontconfigsSubstituteAndSizeIsEightPoints) {
  const auto font = LoadStampFont(96);
  ASSERT_NE(font, nullptr);
  const std::string answer = FcMatchFamily("MS Shell Dlg 2");
  if (!answer.empty()) {
    EXPECT_EQ(font->Face(), StampFaceName(answer));
  }
  EXPECT_EQ(font->PixelSize(), 11);
  EXPECT_EQ(LoadStampFont(120)->PixelSize(), 13);
  EXPECT_EQ(LoadStampFont(144)->PixelSize(), 16);
}

TEST(StampFont, BoxIsBlackTextOnOpaqueWhiteOfOneCellHeight) {
  const auto font = LoadStampFont(96);
  const ArgbImage shot = font->TextBox("ScreenShot");
  ASSERT_FALSE(shot.Empty());
  ASSERT_EQ(shot.pixels.size(), size_t(shot.width) * size_t(shot.height));
  // The whole cell, with room above the capitals and below the baseline.
  EXPECT_GE(shot.height, 12);
  EXPECT_LE(shot.height, 16);
  EXPECT_GT(shot.width, 40);
  EXPECT_LT(shot.width, 90);
  EXPECT_EQ(CountOf(shot, kWhite) + CountOf(shot, kBlack), int(shot.pixels.size()))
      << "plain pixels only";
  EXPECT_GT(CountOf(shot, kBlack), 40);
  for (int x = 0; x < shot.width; ++x) EXPECT_EQ(shot.At(x, 0), kWhite) << "top row, column " << x;

  // The cell height is the font's, whatever the text holds.
  for (const char* text : {".", "gjpqy", "\xC3\x89t\xC3\xA9", " "}) {
    SCOPED_TRACE(text);
    const ArgbImage box = font->TextBox(text);
    EXPECT_EQ(box.height, shot.height);
    EXPECT_GT(box.width, 0);
  }
  EXPECT_EQ(CountOf(font->TextBox("   "), kBlack), 0) << "spaces are a white box";
  EXPECT_GT(CountOf(font->TextBox("\xC3\x89t\xC3\xA9"), kBlack), 5) << "UTF-8 text is drawn";
}

TEST(StampFont, WidthIsTheAdvanceOfTheText) {
  const auto font = LoadStampFont(96);
  // Without kerning the advances add up.
  const int ab = font->TextBox("AV").width;
  EXPECT_EQ(ab, font->TextBox("A").width + font->TextBox("V").width);
  EXPECT_EQ(font->TextBox("12.34.56").width,
            font->TextBox("12.34").width + font->TextBox(".56").width);
  // The last column of an "l" box is the glyph's right bearing: white.
  const ArgbImage l = font->TextBox("l");
  for (int y = 0; y < l.height; ++y) EXPECT_EQ(l.At(l.width - 1, y), kWhite);
  EXPECT_GT(CountOf(l, kBlack), 5);
}

TEST(StampFont, EmptyTextHasNoBox) {
  EXPECT_TRUE(LoadStampFont(96)->TextBox("").Empty());
}

TEST(StampFont, HigherResolutionGivesLargerCells) {
  const ArgbImage small = LoadStampFont(96)->TextBox("ScreenShot");
  const ArgbImage large = LoadStampFont(144)->TextBox("ScreenShot");
  EXPECT_GT(large.height, small.height);
  EXPECT_GT(large.width, small.width);
}

}  // namespace
}  // namespace pruvo

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  pruvo::test::TextRenderingApplication application;
  return RUN_ALL_TESTS();
}
