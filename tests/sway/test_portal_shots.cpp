// SPDX-License-Identifier: MIT
// Shots on a Wayland session through the desktop's Screenshot portal, compared with grim's
// picture of the same screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "tests/sway/sway_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

// The mean difference of a channel between 8 x 8 block averages of the picture and of the
// reference moved `dx` pixels to the right: JPEG keeps each block's average closely, even where
// it drops the noise within.
double BlockError(const WaylandSession::Picture& got, const WaylandSession::Picture& want,
                  int dx = 0) {
  double sum = 0;
  size_t count = 0;
  for (int by = 0; by + 8 <= got.height; by += 8)
    for (int bx = dx; bx + 8 <= got.width; bx += 8)
      for (int shift : {0, 8, 16}) {
        int a = 0, b = 0;
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x) {
            a += int(got.rgb[size_t(y) * got.width + x] >> shift & 0xFF);
            b += int(want.rgb[size_t(y) * want.width + x - dx] >> shift & 0xFF);
          }
        sum += std::abs(a - b) / 64.0;
        ++count;
      }
  return sum / double(count);
}

TEST(PortalShots, DesktopIsGrimsPictureInEveryFormat) {
  WaylandSession session(1280, 720);
  session.PaintPattern();
  // sway's own copies are hidden from the program, so that its shots go through the portal.
  Child filter = session.FilterScreencopy("wayland-filtered", "hide");
  WaylandProgram program(session, {}, {{"WAYLAND_DISPLAY", "wayland-filtered"}});
  const auto reference = session.Grim();
  ASSERT_EQ(reference.width, 1280);
  ASSERT_EQ(reference.height, 720);

  // The button and the Print binding are the same shot; --shot runs it with the window hidden.
  const CommandResult shot = program.Shot();
  ASSERT_EQ(shot.status, 0) << shot.output;
  auto shots = program.WaitForShots(1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(std::regex_match(shots[0].filename().string(), std::regex(" \\S+ \\S+ 0 \\.bmp")))
      << shots[0].filename();
  const Bmp bmp = ReadBmpFile(shots[0]);
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  EXPECT_EQ(bmp.fileSize, 54u + 1280u * 720u * 4u);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 720);
  EXPECT_EQ(Mismatches(bmp.rgb, reference.rgb), 0u);
  // The portal's file was made for the shot alone and is gone with it.
  EXPECT_NE(session.Run("test -e /tmp/out.png").status, 0);

  // PNG and JPEG, chosen in the hidden window through its widget dump's hook: the program
  // reaches sway through the filter, so sway cannot tell a test which window is the program's
  // and keys cannot be aimed at it.
  for (const char* type : {"rdo_filetype_item2", "rdo_filetype_item1"}) {
    SCOPED_TRACE(type);
    program.Click({type});
    const size_t before = program.Shots().size();
    const CommandResult again = program.Shot();
    ASSERT_EQ(again.status, 0) << again.output;
    shots = program.WaitForShots(before + 1);
    ASSERT_EQ(shots.size(), before + 1);
    const fs::path file = shots.back();
    if (std::string(type) == "rdo_filetype_item2") {
      ASSERT_EQ(file.extension(), ".png");
      const auto png = ReadPngFile(file);
      ASSERT_EQ(png.width, 1280);
      EXPECT_EQ(Mismatches(png.rgb, reference.rgb), 0u);
    } else {
      ASSERT_EQ(file.extension(), ".jpg");
      const auto jpeg = ReadJpegFile(file);
      ASSERT_EQ(jpeg.width, 1280);
      ASSERT_EQ(jpeg.height, 720);
      // Quality 50 on a noisy pattern loses detail, but the picture is the screen's: far
      // closer to it than to the same screen a few pixels to the side.
      const double error = BlockError(jpeg, reference);
      const double shifted = BlockError(jpeg, reference, 4);
      EXPECT_LT(error, 5.0);
      EXPECT_LT(error * 3, shifted) << error << " against " << shifted;
    }
  }
}

}  // namespace
}  // namespace pruvo::test
