// SPDX-License-Identifier: MIT
// The marks on the canvas: where the cursor marker and the stamps land, what hides them, and
// the order in which the position fields are read. The display and the font are the test's
// own, so these run without a display or a toolkit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "core/exceptions.h"
#include "shot/datetime_texts.h"
#include "shot/marks.h"
#include "shot/shot_command.h"
#include "tests/support/fake_capture_path.h"
#include "tests/support/fixed_controls.h"

namespace pruvo {
namespace {

// A white 640 x 400 screen with no active window.
class CursorDisplay : public test::FakeCapturePath {
 public:
  CursorDisplay() {
    root = {0, 0, 640, 400};
    foreground.reset();
    pixel = [](int, int) { return 0xFFFFFFu; };
  }
};

// Boxes 6 pixels a character wide and 13 high, each pixel a distinct opaque colour.
class BoxFont : public StampFont {
 public:
  BoxFont() : StampFont("Test Sans", 11) {}
  mutable std::vector<std::string> texts;

  ArgbImage TextBox(std::string_view text) const override {
    texts.emplace_back(text);
    ArgbImage box{6 * static_cast<int>(text.size()), 13, {}};
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x) box.pixels.push_back(Colour(x, y));
    return box;
  }
  static uint32_t Colour(int x, int y) {
    return 0xFF000000u | uint32_t(x) << 12 | uint32_t(y) << 1;
  }
};

constexpr uint32_t kWhite = 0xFFFFFF;

TBitmap WhitePicture() {
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(640, 400);
  return bitmap;
}

// Every pixel against `expected`; reports the first few that differ.
void ExpectPixels(const TBitmap& bitmap, const std::function<uint32_t(int, int)>& expected) {
  int bad = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.GetPixel(x, y) != expected(x, y) && ++bad <= 5)
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << bitmap.GetPixel(x, y)
                      << ", want " << expected(x, y);
}

CursorImage Cursor(int x, int y, int xhot, int yhot) {
  // 3 x 2: opaque red, half-opaque black, transparent; opaque green, blue, transparent.
  return {x, y, xhot, yhot, 3, 2, {0xFFFF0000, 0x80000000, 0, 0xFF00FF00, 0xFF0000FF, 0}};
}

TEST(CursorMarker, DotFillsThreeByThreeFromThePositionMinusTheHotspot) {
  const struct {
    int x, y, xhot, yhot;
    int left, top;  // the dot's top-left pixel
  } cases[] = {
      {500, 300, 0, 0, 500, 300},  // the arrow's tip is its hotspot
      {500, 300, 16, 16, 484, 284},
      {1, 0, 2, 2, -1, -2},        // partly above and left of the picture
      {639, 399, 0, 0, 639, 399},  // the bottom-right corner only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor at (" << c.x << ", " << c.y << ")");
    CursorDisplay display;
    display.cursor = Cursor(c.x, c.y, c.xhot, c.yhot);
    FixedShotControls controls;
    controls.marker = MarkerKind::Dot;
    controls.dotColour = {10, 200, 30};
    TBitmap bitmap = WhitePicture();
    DrawCursorMarker(bitmap, controls, display);
    EXPECT_EQ(display.cursorReads, 1);
    ExpectPixels(bitmap, [&](int x, int y) {
      return x >= c.left && x < c.left + 3 && y >= c.top && y < c.top + 3 ? 0x0AC81Eu : kWhite;
    });
  }
}

TEST(CursorMarker, ImageLiesAtThePositionMinusTheHotspotWithItsAlpha) {
  CursorDisplay display;
  display.cursor = Cursor(50, 40, 1, 1);
  FixedShotControls controls;
  controls.marker = MarkerKind::Cursor;
  TBitmap bitmap = WhitePicture();
  DrawCursorMarker(bitmap, controls, display);
  ExpectPixels(bitmap, [](int x, int y) -> uint32_t {
    if (y == 39 && x == 49) return 0xFF0000;
    if (y == 39 && x == 50) return 0x7F7F7F;
    if (y == 40 && x == 49) return 0x00FF00;
    if (y == 40 && x == 50) return 0x0000FF;
    return kWhite;
  });
}

// Where the desktop draws the pointer's image into its pictures and tells only the place, "Dot"
// marks the place and "Cursor" adds nothing of its own.
TEST(CursorMarker, PositionOnlyCursorGetsTheDotButNoImage) {
  CursorImage place;
  place.x = 500;
  place.y = 300;
  place.positionOnly = true;
  for (const MarkerKind marker : {MarkerKind::Cursor, MarkerKind::Dot}) {
    SCOPED_TRACE(int(marker));
    CursorDisplay display;
    display.cursor = place;
    FixedShotControls controls;
    controls.marker = marker;
    controls.dotColour = {10, 200, 30};
    TBitmap bitmap = WhitePicture();
    DrawCursorMarker(bitmap, controls, display);
    ExpectPixels(bitmap, [&](int x, int y) {
      const bool dot = marker == MarkerKind::Dot && x >= 500 && x < 503 && y >= 300 && y < 303;
      return dot ? 0x0AC81Eu : kWhite;
    });
  }
}

TEST(CursorMarker, HiddenOrUnreadableCursorGivesNoMarker) {
  CursorImage hidden = Cursor(50, 40, 0, 0);
  hidden.argb = {0x00FFFFFF, 0, 0, 0x00123456, 0, 0};  // colour, but no alpha anywhere
  for (const std::optional<CursorImage>& cursor :
       {std::optional<CursorImage>(hidden), std::optional<CursorImage>()}) {
    for (const MarkerKind marker : {MarkerKind::Cursor, MarkerKind::Dot}) {
      CursorDisplay display;
      display.cursor = cursor;
      FixedShotControls controls;
      controls.marker = marker;
      TBitmap bitmap = WhitePicture();
      DrawCursorMarker(bitmap, controls, display);
      ExpectPixels(bitmap, [](int, int) { return kWhite; });
    }
  }
}

TEST(Stamp, BoxLiesThreePixelsRightAndDownOfThePositionAndIsClipped) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t x, y;
  } positions[] = {{0, 0},   {-20, 5},  {600, 390}, {-3, -3},     {100, -15},
                   {-40, 0}, {kMax, 0}, {0, kMax},  {kMin, kMin}, {637, 397}};
  for (const auto& at : positions) {
    SCOPED_TRACE(testing::Message() << "stamp at (" << at.x << ", " << at.y << ")");
    BoxFont font;
    TBitmap bitmap = WhitePicture();
    StampText(bitmap, font, "Shot!", at.x, at.y);
    const int64_t left = int64_t{at.x} + 3, top = int64_t{at.y} + 3;
    ExpectPixels(bitmap, [&](int x, int y) {
      const int64_t bx = x - left, by = y - top;
      if (bx < 0 || by < 0 || bx >= 30 || by >= 13) return kWhite;
      return BoxFont::Colour(int(bx), int(by)) & 0xFFFFFF;
    });
  }
}

TEST(Stamp, EmptyTextDrawsNothingNotEvenABox) {
  BoxFont font;
  TBitmap bitmap = WhitePicture();
  StampText(bitmap, font, "", 10, 10);
  EXPECT_TRUE(font.texts.empty());
  ExpectPixels(bitmap, [](int, int) { return kWhite; });
}

TEST(Stamp, TimeAndDateTakeTheirTextsAndPositions) {
  BoxFont font;
  FixedShotControls controls;
  controls.timeX = "$10";
  controls.timeY = " 20";
  controls.dateX = "-2";
  controls.dateY = "+12";
  TBitmap bitmap = WhitePicture();
  const DateTimeTexts texts;
  const std::string timeBefore = texts.TimeText();
  StampTime(bitmap, font, texts, controls);
  const std::string timeAfter = texts.TimeText();
  StampDate(bitmap, font, texts, controls);
  ASSERT_EQ(font.texts.size(), 2u);
  EXPECT_TRUE(font.texts[0] == timeBefore || font.texts[0] == timeAfter) << font.texts[0];
  EXPECT_EQ(font.texts[1], texts.DateText());
  // The time's box from (16 + 3, 20 + 3), the date's from (1, 15), drawn over the time.
  EXPECT_EQ(bitmap.GetPixel(19, 35), BoxFont::Colour(0, 12) & 0xFFFFFF);
  EXPECT_EQ(bitmap.GetPixel(1, 15), BoxFont::Colour(0, 0) & 0xFFFFFF);
  EXPECT_EQ(bitmap.GetPixel(19, 23), BoxFont::Colour(18, 8) & 0xFFFFFF)
      << "the date covers the time";
  EXPECT_EQ(bitmap.GetPixel(18, 30), kWhite);
}

TEST(Stamp, PositionFieldsFailYFirstBeforeAnythingIsDrawn) {
  const struct {
    std::string x, y, message;
  } cases[] = {
      {"def", "abc", "'abc' is not a valid integer value"},
      {"12 ", "0", "'12 ' is not a valid integer value"},
      {"0", "", "'' is not a valid integer value"},
      {"2147483648", "1", "'2147483648' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    for (const bool date : {false, true}) {
      SCOPED_TRACE(c.message + (date ? " (date)" : " (time)"));
      BoxFont font;
      FixedShotControls controls;
      (date ? controls.dateX : controls.timeX) = c.x;
      (date ? controls.dateY : controls.timeY) = c.y;
      TBitmap bitmap = WhitePicture();
      try {
        const DateTimeTexts texts;
        date ? StampDate(bitmap, font, texts, controls) : StampTime(bitmap, font, texts, controls);
        ADD_FAILURE() << "no failure";
      } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      EXPECT_TRUE(font.texts.empty());
    }
  }
}

// In the shot: the marker is drawn before the file is written, and a bad custom text position
// (y read first) ends the shot with no file, the count raised, and the next shot normal.
TEST(ShotMarks, MarkerReachesTheFileAndABadCustomPositionEndsTheShot) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("marks-test-" + std::to_string(getpid()) + "/");
  fs::create_directories(folder);
  CursorDisplay display;
  display.cursor = Cursor(10, 20, 0, 0);
  FixedShotControls controls;
  controls.includeCursor = true;
  controls.marker = MarkerKind::Dot;
  controls.includeCustomText = true;
  controls.customY = "abc";
  controls.customX = "def";
  ShotCommand command(controls, display, folder.string());
  try {
    command.Run();
    ADD_FAILURE() << "no failure";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "'abc' is not a valid integer value");
  }
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(command.ShotCount(), 1);
  EXPECT_TRUE(controls.buttonEnabled);

  controls.includeCustomText = false;
  command.Run();
  const fs::path file = folder / (" " + controls.middle + " .bmp");
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 54u + 640u * 400u * 4u);
  // The 32-bit rows are stored bottom-up: the dot's pixel (11, 21) and the white beside it.
  auto pixel = [&](int x, int y) {
    const uint8_t* p = bytes.data() + 54 + (size_t(399 - y) * 640 + size_t(x)) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(pixel(11, 21), 0xFFFF00u);
  EXPECT_EQ(pixel(13, 21), kWhite);
  in.close();  // Windows removes no file that is open
  fs::remove_all(folder);
}

TEST(StampFontParameters, PixelSizeAndFaceName) {
  EXPECT_EQ(StampFontPixelSize(96), 11);
  EXPECT_EQ(StampFontPixelSize(120), 13);
  EXPECT_EQ(StampFontPixelSize(144), 16);
  EXPECT_EQ(StampFontPixelSize(72), 8);
  EXPECT_EQ(StampFontPixelSize(99), 11);   // 792 / 72 = 11
  EXPECT_EQ(StampFontPixelSize(100), 11);  // 11.1
  EXPECT_EQ(StampFontPixelSize(104), 12);  // 11.56

  EXPECT_EQ(StampFaceName("DejaVu Sans"), "DejaVu Sans");
  EXPECT_EQ(StampFaceName(""), "MS Sans Serif");
  EXPECT_EQ(StampFaceName(std::string(40, 'A')), std::string(31, 'A'));
  // Thirty "é" (two bytes each) and then more: cut after the 31st character, not inside one.
  std::string accented;
  for (int i = 0; i < 35; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(StampFaceName(accented), accented.substr(0, 62));
}

}  // namespace
}  // namespace pruvo
