// SPDX-License-Identifier: MIT
// The stamp font over GDI: the system's face for "MS Shell Dlg 2", black text on a white box of
// exactly its character cells, no grey edges.
#include <gtest/gtest.h>

#include <set>

#include "platform/text/stamp_font.h"

namespace pruvo {
namespace {

TEST(GdiStampFont, BlackOnWhiteCellsOfTheSystemsFace) {
  const auto font = LoadStampFont(96);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->PixelSize(), 11);
  EXPECT_FALSE(font->Face().empty());
  EXPECT_TRUE(font->TextBox("").Empty());

  const ArgbImage one = font->TextBox("W");
  const ArgbImage two = font->TextBox("WW");
  ASSERT_FALSE(one.Empty());
  // Whole-pixel advances: two characters are twice as wide as one, and as high.
  EXPECT_EQ(two.width, 2 * one.width);
  EXPECT_EQ(two.height, one.height);
  EXPECT_GE(one.height, 11);
  std::set<uint32_t> colours(two.pixels.begin(), two.pixels.end());
  EXPECT_EQ(colours, (std::set<uint32_t>{0xFF000000u, 0xFFFFFFFFu}));

  // A larger resolution, a larger box.
  EXPECT_GT(LoadStampFont(144)->TextBox("W").height, one.height);
}

}  // namespace
}  // namespace pruvo
