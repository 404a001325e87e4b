// SPDX-License-Identifier: MIT
// Shots on sway through its screencopy protocol, with the portal gone so that nothing else can
// give them: grim's picture of the same screen, pixel for pixel (the session tests' two outputs
// and focused window go through it as well); and the portal taking over when the compositor does
// not offer screencopy or a copy fails.
#include <gtest/gtest.h>

#include "tests/sway/sway_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

TEST(ScreencopyShots, DesktopIsGrimsPictureWithThePortalGone) {
  WaylandSession session(1280, 1024);
  session.PaintPattern();
  WaylandProgram program(session);
  session.RemovePortal();
  // The compositor draws the pointer's image on request: the marker "Cursor" is offered, "Dot"
  // (which needs the pointer's place) is not, and says why.
  auto widgets = program.Widgets();
  EXPECT_TRUE(widgets["cb_includecursor"].enabled);
  EXPECT_TRUE(widgets["rdo_cursor_item0"].enabled);
  EXPECT_FALSE(widgets["rdo_cursor_item1"].enabled);
  EXPECT_NE(widgets["rdo_cursor_item1"].text, "");

  const auto desktop = session.Grim();
  Bmp bmp = ReadBmpFile(program.NextShot());
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  EXPECT_EQ(bmp.fileSize, 54u + 1280u * 1024u * 4u);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 1024);
  EXPECT_EQ(Mismatches(bmp.rgb, desktop.rgb), 0u);

  program.Click({"rdo_filetype_item2"});
  const fs::path png = program.NextShot();
  ASSERT_EQ(png.extension(), ".png");
  EXPECT_EQ(Mismatches(ReadPngFile(png).rgb, desktop.rgb), 0u);
}

// With a pointer whose image the display draws, as a hardware cursor, screencopy leaves it out
// of the picture unless the "Cursor" marker asks for it, at each place the pointer goes.
TEST(ScreencopyShots, PointerImageOnlyWhenAsked) {
  WaylandSession session(1280, 720, true, WaylandSession::kPointer);
  session.PaintPattern();
  WaylandProgram program(session);
  session.RemovePortal();
  const Bmp plain = ExpectPointerImageOnlyWhenAsked(session, program, 400, 300);
  ASSERT_FALSE(::testing::Test::HasFailure());

  // At the next place grim's picture comes first: it settles once sway has drawn the pointer
  // there.
  session.MovePointer(1000, 150);
  const auto pointed = session.GrimWithPointer();
  const Bmp marked = ReadBmpFile(program.NextShot());
  EXPECT_EQ(Mismatches(marked.rgb, pointed.rgb), 0u);
  ExpectPointerAt(1000, 150, Differences(marked, plain));
}

// On a scaled output the picture is in device pixels, and sway's window and bar rectangles
// (layout units) are brought to them: each shot is the same place of grim's picture at the
// output's scale. At 1.5 the toolkit's own pixel ratio is 2: the outputs' modes tell the truth.
class ScaledOutput : public testing::TestWithParam<double> {};

TEST_P(ScaledOutput, WindowAndBarLineUp) {
  const double scale = GetParam();
  const std::string factor = scale == 2 ? "2" : "1.5";
  // 1280 x 1024 layout units: tall enough for the whole window.
  const auto device = [scale](int units) { return int(units * scale + 0.5); };
  WaylandSession session(device(1280), device(1024));
  session.Check("swaymsg output HEADLESS-1 scale " + factor);
  session.PaintPattern();
  WaylandProgram program(session);
  program.ShowWindow();
  const auto placed = program.Placed();
  ASSERT_TRUE(placed);
  struct Case {
    const char* click;
    int x, y, width, height;
  };
  for (const Case& c :
       {Case{"rdo_window_item1", placed->x, placed->y, placed->width, placed->height},
        Case{"rdo_window_item2", placed->clientX, placed->clientY, placed->clientWidth,
             placed->clientHeight}}) {
    SCOPED_TRACE(c.click);
    program.Click({c.click});
    const Bmp bmp = ReadBmpFile(program.NextShot());
    ASSERT_EQ(bmp.width, device(c.x + c.width) - device(c.x));
    ASSERT_EQ(bmp.height, device(c.y + c.height) - device(c.y));
    // grim blends the pixels at a crop's edges where they fall between device pixels: its
    // picture is of the even layout units around the window (whole pixels at 1.5 and 2). The
    // name field's clock may have moved on between the two pictures.
    const int x0 = c.x & ~1, y0 = c.y & ~1;
    const int x1 = (c.x + c.width + 1) & ~1, y1 = (c.y + c.height + 1) & ~1;
    const auto around = session.Grim(std::to_string(x0) + "," + std::to_string(y0) + " " +
                                         std::to_string(x1 - x0) + "x" + std::to_string(y1 - y0),
                                     factor);
    std::vector<uint32_t> crop;
    for (int y = device(c.y); y < device(c.y + c.height); ++y) {
      const auto row = around.rgb.begin() + ptrdiff_t(y - device(y0)) * around.width;
      crop.insert(crop.end(), row + device(c.x) - device(x0),
                  row + device(c.x + c.width) - device(x0));
    }
    EXPECT_LT(Mismatches(bmp.rgb, crop), bmp.rgb.size() / 50);
  }
  // The bar is 40 units high.
  program.Click({"rdo_window_item0", "cb_taskbar"});
  program.ActivateTrayItem();
  const Bmp bmp = ReadBmpFile(program.NextShot());
  ASSERT_EQ(bmp.width, device(1280));
  ASSERT_EQ(bmp.height, device(1024) - device(40));
  EXPECT_EQ(Mismatches(bmp.rgb, session.Grim("0,0 1280x984", factor).rgb), 0u);
}

INSTANTIATE_TEST_SUITE_P(ScreencopyShots, ScaledOutput, testing::Values(2.0, 1.5));

// Through a socket that hides sway's screencopy the program offers no cursor marker and its
// shots come from the portal; through one where every copy fails the shot falls back to the
// portal, and with the portal gone as well it is the portal's failure report.
TEST(ScreencopyShots, ThePortalTakesOverWhereScreencopyIsMissingOrFails) {
  WaylandSession session(1280, 720);
  session.PaintPattern();
  for (const std::string mode : {"hide", "fail"}) {
    SCOPED_TRACE(mode);
    Child filter = session.FilterScreencopy("wayland-" + mode, mode);
    WaylandProgram program(session, {}, {{"WAYLAND_DISPLAY", "wayland-" + mode}});
    EXPECT_EQ(program.Widgets()["cb_includecursor"].enabled, mode == "fail");
    // After the start: the program's icon is in the bar.
    const auto desktop = session.Grim();
    const Bmp bmp = ReadBmpFile(program.NextShot());
    ASSERT_EQ(bmp.width, 1280);
    EXPECT_EQ(Mismatches(bmp.rgb, desktop.rgb), 0u);
    if (mode == "fail") {
      session.RemovePortal();
      const CommandResult shot = program.Shot();
      EXPECT_EQ(shot.status, 1);
      EXPECT_EQ(program.FailureReport(), "No screenshot portal is available.");
    }
  }
}

}  // namespace
}  // namespace pruvo::test
