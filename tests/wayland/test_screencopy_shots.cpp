// SPDX-License-Identifier: MIT
// Shots on sway through its screencopy protocol, with the portal gone so that nothing else can
// give them: grim's picture of the same screen, pixel for pixel (the session tests' two outputs
// and focused window go through it as well); and the portal taking over when the compositor does
// not offer screencopy or a copy fails.
#include <gtest/gtest.h>

#include "tests/wayland/session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

fs::path NextShot(WaylandProgram& program) {
  const size_t before = program.Shots().size();
  const CommandResult shot = program.Shot();
  EXPECT_EQ(shot.status, 0) << shot.output;
  const auto shots = program.WaitForShots(before + 1);
  if (shots.size() != before + 1) throw std::runtime_error("no shot: " + shot.output);
  return shots.back();
}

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
  Bmp bmp = ReadBmpFile(NextShot(program));
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  EXPECT_EQ(bmp.fileSize, 54u + 1280u * 1024u * 4u);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 1024);
  EXPECT_EQ(Mismatches(bmp.rgb, desktop.rgb), 0u);

  program.Click({"rdo_filetype_item2"});
  const fs::path png = NextShot(program);
  ASSERT_EQ(png.extension(), ".png");
  EXPECT_EQ(Mismatches(ReadPngFile(png).rgb, desktop.rgb), 0u);
}

// On an output at scale 2 the picture is in device pixels, and sway's window and bar rectangles
// (layout units) are brought to them: each shot is grim's picture of the same place.
TEST(ScreencopyShots, AtScaleTwoWindowAndBarLineUp) {
  WaylandSession session(2560, 2048);
  session.Check("swaymsg output HEADLESS-1 scale 2");
  session.PaintPattern();
  WaylandProgram program(session);
  program.ShowWindow();
  const auto placed = program.Placed();
  ASSERT_TRUE(placed);
  const auto geometry = [](int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
           std::to_string(h);
  };
  struct Case {
    const char* click;
    std::string grim;
    int width, height;
  };
  for (const Case& c :
       {Case{"rdo_window_item1", geometry(placed->x, placed->y, placed->width, placed->height),
             placed->width * 2, placed->height * 2},
        Case{"rdo_window_item2",
             geometry(placed->clientX, placed->clientY, placed->clientWidth, placed->clientHeight),
             placed->clientWidth * 2, placed->clientHeight * 2}}) {
    SCOPED_TRACE(c.click);
    program.Click({c.click});
    const Bmp bmp = ReadBmpFile(NextShot(program));
    ASSERT_EQ(bmp.width, c.width);
    ASSERT_EQ(bmp.height, c.height);
    // The name field's clock may have moved on between the two pictures.
    EXPECT_LT(Mismatches(bmp.rgb, session.Grim(c.grim).rgb), bmp.rgb.size() / 50);
  }
  // The bar is 40 units high: 80 pixels.
  program.Click({"rdo_window_item0", "cb_taskbar"});
  program.ActivateTrayItem();
  const Bmp bmp = ReadBmpFile(NextShot(program));
  ASSERT_EQ(bmp.width, 2560);
  ASSERT_EQ(bmp.height, 2048 - 80);
  EXPECT_EQ(Mismatches(bmp.rgb, session.Grim("0,0 1280x984").rgb), 0u);
}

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
    const Bmp bmp = ReadBmpFile(NextShot(program));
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
