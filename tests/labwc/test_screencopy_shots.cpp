// SPDX-License-Identifier: MIT
// Shots on labwc through wlroots' screencopy, with the portal gone so that nothing else can give
// them: grim's picture of the same screen, pixel for pixel, the pointer's image only when
// "Cursor" asks for it; and the window's controls that labwc cannot serve, disabled with a tip
// that says why.
#include <gtest/gtest.h>

#include "tests/labwc/labwc_session.h"

namespace pruvo::test {
namespace {

TEST(LabwcScreencopyShots, DesktopIsGrimsPictureAndWhatLabwcCannotTellIsDisabled) {
  LabwcSession session(1280, 720);
  session.PaintPattern();
  WaylandProgram program(session);
  session.RemovePortal();
  EXPECT_NE(program.Log().find("capture path wlroots' screencopy"), std::string::npos)
      << program.Log();

  auto widgets = program.Widgets();
  // labwc tells a client neither the active window's place nor its panel's: the window says so
  // where the control is.
  for (const char* item : {"rdo_window_item1", "rdo_window_item2"}) {
    EXPECT_FALSE(widgets[item].enabled) << item;
    EXPECT_EQ(widgets[item].tip,
              "The desktop does not tell programs which window is active or where: shots take "
              "the whole desktop")
        << item;
  }
  EXPECT_TRUE(widgets["rdo_window_item0"].enabled);
  EXPECT_FALSE(widgets["cb_taskbar"].enabled);
  EXPECT_EQ(widgets["cb_taskbar"].tip,
            "The desktop does not tell programs where its task bar is: shots take the whole "
            "desktop");
  // The compositor draws the pointer's image on request: "Cursor" is offered, "Dot" (which
  // needs the pointer's place) is not.
  EXPECT_TRUE(widgets["cb_includecursor"].enabled);
  EXPECT_TRUE(widgets["rdo_cursor_item0"].enabled);
  EXPECT_FALSE(widgets["rdo_cursor_item1"].enabled);
  EXPECT_EQ(widgets["rdo_cursor_item1"].tip,
            "The desktop draws the pointer's image into the shot but does not tell programs where "
            "it is, so no dot can be marked");

  // After the start: the program's icon is in the bar.
  const auto desktop = session.Grim();
  const Bmp bmp = ReadBmpFile(program.NextShot());
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 720);
  EXPECT_EQ(Mismatches(bmp.rgb, desktop.rgb), 0u);
}

// With a pointer whose image the display draws, as a hardware cursor, screencopy leaves it out
// of the picture unless the "Cursor" marker asks for it; asked, the picture is grim's with the
// pointer, and what differs is the pointer's image at its place.
TEST(LabwcScreencopyShots, PointerImageOnlyWhenAsked) {
  LabwcSession session(1280, 720, true, LabwcSession::kPointer);
  session.PaintPattern();
  WaylandProgram program(session);
  session.RemovePortal();
  session.MovePointer(400, 300);
  const auto bare = session.Grim();
  const Bmp plain = ReadBmpFile(program.NextShot());
  EXPECT_EQ(Mismatches(plain.rgb, bare.rgb), 0u);

  program.Click({"cb_includecursor", "rdo_cursor_item0"});
  const Bmp marked = ReadBmpFile(program.NextShot());
  ASSERT_EQ(marked.rgb.size(), plain.rgb.size());
  EXPECT_EQ(Mismatches(marked.rgb, session.GrimWithPointer().rgb), 0u);
  ExpectPointerAt(400, 300, Differences(marked, plain));
}

}  // namespace
}  // namespace pruvo::test
