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
