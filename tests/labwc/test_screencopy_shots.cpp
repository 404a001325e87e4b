// SPDX-License-Identifier: MIT
// Shots on labwc through wlroots' screencopy, with the portal gone so that nothing else can give
// them: grim's picture of the same screen, pixel for pixel, the pointer's image only when
// "Cursor" asks for it; the portal's picture where a copy fails; and the window's controls that
// labwc cannot serve, disabled with a tip that says why.
#include <gtest/gtest.h>

#include "tests/labwc/labwc_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// A copy that fails goes through the portal, whose wlroots backend labwc's portal configuration
// prefers: the same picture.
TEST(LabwcScreencopyShots, ThePortalTakesOverWhereACopyFails) {
  LabwcSession session(1280, 720);
  session.PaintPattern();
  Child filter = session.FilterScreencopy("wayland-fail", "fail");
  WaylandProgram program(session, {}, {{"WAYLAND_DISPLAY", "wayland-fail"}});
  const auto desktop = session.Grim();
  const Bmp bmp = ReadBmpFile(program.NextShot());
  ASSERT_EQ(bmp.width, 1280);
  EXPECT_EQ(Mismatches(bmp.rgb, desktop.rgb), 0u);
}

// $SWAYSOCK in labwc's session, from a sway session labwc was started from or one that has
// ended, names a sway that is not the desktop: its windows and bars are not labwc's, and the
// controls they would serve stay disabled.
TEST(LabwcScreencopyShots, ASwaySocketInTheSessionServesNoControl) {
  LabwcSession session(1280, 720);
  // A headless sway beside labwc, as a sway session outlives a labwc started in it.
  Child sway = session.Start({"env", "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                              "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", "/dev/null"},
                             "sway.log");
  const fs::path run = session.Folder() / "run";
  fs::path swaySocket;
  ASSERT_TRUE(Poll(
      [&] {
        for (const auto& entry : fs::directory_iterator(run)) {
          const std::string name = entry.path().filename().string();
          if (name.starts_with("sway-ipc.") &&
              name.ends_with("." + std::to_string(sway.Pid()) + ".sock")) {
            swaySocket = entry.path();
          }
        }
        return !swaySocket.empty();
      },
      10s))
      << ReadText(session.Folder() / "sway.log");
  for (const fs::path& socket : {swaySocket, run / "sway-ipc.gone.sock"}) {
    SCOPED_TRACE(socket);
    WaylandProgram program(session, {}, {{"SWAYSOCK", socket.string()}});
    auto widgets = program.Widgets();
    for (const char* control : {"rdo_window_item1", "rdo_window_item2", "cb_taskbar"}) {
      EXPECT_FALSE(widgets[control].enabled) << control;
      EXPECT_NE(widgets[control].tip, "") << control;
    }
  }
}

// With a pointer whose image the display draws, as a hardware cursor, screencopy leaves it out
// of the picture unless the "Cursor" marker asks for it.
TEST(LabwcScreencopyShots, PointerImageOnlyWhenAsked) {
  LabwcSession session(1280, 720, true, LabwcSession::kPointer);
  session.PaintPattern();
  WaylandProgram program(session);
  session.RemovePortal();
  ExpectPointerImageOnlyWhenAsked(session, program, 400, 300);
}

}  // namespace
}  // namespace pruvo::test
