// SPDX-License-Identifier: MIT
// The program's place in a Wayland session: Print bound to --shot, the tray item and a session
// without a tray, a portal that is gone or refuses (with sway's screencopy hidden from the
// program), two outputs, and the focused window on sway.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "tests/sway/sway_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Counted(const fs::path& shot) {
  static const std::regex name(" \\S+ \\S+ (\\d+) \\.bmp");
  std::smatch match;
  const std::string file = shot.filename().string();
  return std::regex_match(file, match, name) ? match[1].str() : "?";
}

TEST(SessionShots, PrintBoundToShotWritesOneNumberedFilePerPress) {
  WaylandSession session;
  {
    WaylandProgram program(session);
    // "--" keeps swaymsg from reading the command's own option as one of its.
    session.Check("swaymsg -- bindsym Print exec " + program.Path().string() + " --shot");
    for (int press = 1; press <= 3; ++press) {
      session.PressPrint();
      ASSERT_EQ(program.WaitForShots(press).size(), size_t(press)) << "press " << press;
      // The name field is refreshed every 100 ms; a press after it carries the next count.
      std::this_thread::sleep_for(200ms);
    }
    const auto shots = program.WaitForShots(3);
    std::vector<std::string> counts;
    for (const fs::path& shot : shots) counts.push_back(Counted(shot));
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::string>{"0", "1", "2"}));
  }
  // With no copy running, --shot says so and fails.
  const CommandResult lonely = session.Run(ProgramPath().string() + " --shot");
  EXPECT_EQ(lonely.status, 1);
  EXPECT_NE(lonely.output.find("no running copy"), std::string::npos) << lonely.output;
}

TEST(SessionShots, TrayItemActivateTogglesTheWindowWhoseCursorControlsAreOff) {
  WaylandSession session;
  // Through the portal alone: sway's own copies are hidden from the program.
  Child filter = session.FilterScreencopy("wayland-filtered", "hide");
  WaylandProgram program(session, {}, {{"WAYLAND_DISPLAY", "wayland-filtered"}});
  EXPECT_FALSE(program.WindowVisible());
  program.ActivateTrayItem();
  EXPECT_TRUE(program.WindowVisible() ||
              (std::this_thread::sleep_for(500ms), program.WindowVisible()));
  auto widgets = program.Widgets();
  // The pointer's place is not a client's to know on Wayland, and the portal's picture has no
  // pointer: nothing to mark.
  for (const char* name : {"cb_includecursor", "rdo_cursor", "shp_colour"}) {
    EXPECT_FALSE(widgets[name].enabled) << name;
  }
  // The stamps work as anywhere else, and sway asks nothing before a shot: no note.
  EXPECT_TRUE(widgets["cb_includetime"].enabled);
  EXPECT_EQ(widgets["lbl_permissionnote"].text, "");
  program.ActivateTrayItem();
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(program.WindowVisible());
}

// The toolkit looks for a tray once, at start: without one the window shows itself, so the
// program stays within reach, and a tray that comes up later takes nothing away.
TEST(SessionShots, WithoutATrayAtStartTheWindowShowsItself) {
  WaylandSession session(1280, 720, false);
  WaylandProgram program(session);
  EXPECT_TRUE(Poll([&] { return program.WindowVisible(); }, 10s, 100ms));
  // Quietly: the toolkit has nothing to say about a tray its platform cannot watch for.
  EXPECT_EQ(program.Log().find("systemTrayWindowChanged"), std::string::npos) << program.Log();
  session.AddTray();
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(program.WindowVisible());
}

TEST(SessionShots, ShotWithThePortalGoneIsAFailureReportAndNoFile) {
  WaylandSession session;
  Child filter = session.FilterScreencopy("wayland-filtered", "hide");
  WaylandProgram program(session, {}, {{"WAYLAND_DISPLAY", "wayland-filtered"}});
  session.RemovePortal();

  const CommandResult shot = program.Shot();
  EXPECT_EQ(shot.status, 1);
  EXPECT_NE(shot.output.find("No screenshot portal is available"), std::string::npos)
      << shot.output;
  EXPECT_EQ(program.FailureReport(), "No screenshot portal is available.");
  EXPECT_TRUE(program.Shots().empty());
  std::this_thread::sleep_for(300ms);
  const auto widgets = program.Widgets();
  // Counted all the same, and the button is back for the next shot.
  EXPECT_TRUE(widgets.at("edt_namedatetimenumber").text.ends_with(" 1"))
      << widgets.at("edt_namedatetimenumber").text;
  EXPECT_TRUE(widgets.at("btn_screenshot").enabled);
}

TEST(SessionShots, ShotTheDesktopRefusesIsAFailureReportAndNoFile) {
  WaylandSession session;
  Child filter = session.FilterScreencopy("wayland-filtered", "hide");
  WaylandProgram program(session, {}, {{"WAYLAND_DISPLAY", "wayland-filtered"}});
  // The portal's backend takes its pictures with grim: one that fails makes the backend answer
  // the request with a failure. The backend is started again with it first on its path.
  const fs::path bin = session.Folder() / "failing-bin";
  session.Check("mkdir -p " + bin.string() + " && printf '#!/bin/sh\nexit 1\n' > " +
                (bin / "grim").string() + " && chmod 755 " + (bin / "grim").string() +
                " && dbus-update-activation-environment PATH=" + bin.string() + ":$PATH");
  const std::string backend = "org.freedesktop.impl.portal.desktop.wlr";
  const std::string owner = session
                                .Run(
                                    "gdbus call --session --dest org.freedesktop.DBus "
                                    "--object-path /org/freedesktop/DBus "
                                    "--method org.freedesktop.DBus.GetConnectionUnixProcessID " +
                                    backend)
                                .output;
  std::smatch pid;
  if (std::regex_search(owner, pid, std::regex("uint32 (\\d+)"))) {
    session.Check("kill " + pid[1].str() +
                  "; for i in $(seq 50); do gdbus call --session --dest "
                  "org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
                  "org.freedesktop.DBus.NameHasOwner " +
                  backend + " | grep -q false && exit 0; sleep 0.1; done; exit 1");
  }

  const CommandResult shot = program.Shot();
  EXPECT_EQ(shot.status, 1);
  EXPECT_NE(shot.output.find("The desktop refused the screenshot"), std::string::npos)
      << shot.output;
  EXPECT_EQ(program.FailureReport(), "The desktop refused the screenshot.");
  EXPECT_TRUE(program.Shots().empty());
}

TEST(SessionShots, RemovingTheTaskBarTakesSwaysBarOff) {
  WaylandSession session(1280, 720);
  session.PaintPattern();
  WaylandProgram program(session);
  program.ShowWindow();
  program.Toggle("cb_taskbar");
  program.ActivateTrayItem();
  const CommandResult shot = program.Shot();
  ASSERT_EQ(shot.status, 0) << shot.output;
  const auto shots = program.WaitForShots(1);
  ASSERT_EQ(shots.size(), 1u);
  const Bmp bmp = ReadBmpFile(shots[0]);
  // The bar is 40 pixels high at the bottom.
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 680);
  EXPECT_EQ(Mismatches(bmp.rgb, session.Grim("0,0 1280x680").rgb), 0u);
}

TEST(SessionShots, TwoOutputsGiveOnePictureOfBoth) {
  WaylandSession session(1280, 720);
  session.Check(
      "swaymsg create_output && swaymsg output HEADLESS-2 resolution 800x600 position 1280 0");
  session.PaintPattern();
  WaylandProgram program(session);
  const auto reference = session.Grim();
  ASSERT_EQ(reference.width, 2080);
  ASSERT_EQ(reference.height, 720);
  const CommandResult shot = program.Shot();
  ASSERT_EQ(shot.status, 0) << shot.output;
  const auto shots = program.WaitForShots(1);
  ASSERT_EQ(shots.size(), 1u);
  const Bmp bmp = ReadBmpFile(shots[0]);
  ASSERT_EQ(bmp.width, 2080);
  ASSERT_EQ(bmp.height, 720);
  // Below the smaller output the layout is empty: black in grim's picture and the program's.
  EXPECT_EQ(Mismatches(bmp.rgb, reference.rgb), 0u);
}

TEST(SessionShots, ActiveWindowOnSwayIsCroppedToTheFocusedWindow) {
  // Tall enough for the whole window.
  WaylandSession session(1280, 1024);
  session.PaintPattern();
  WaylandProgram program(session);
  program.ShowWindow();
  for (const int item : {1, 2}) {
    SCOPED_TRACE(item);
    program.CheckRadioItem("rdo_window", item);
    const auto placed = program.Placed();
    ASSERT_TRUE(placed);
    const size_t before = program.Shots().size();
    const CommandResult shot = program.Shot();
    ASSERT_EQ(shot.status, 0) << shot.output;
    const auto shots = program.WaitForShots(before + 1);
    ASSERT_EQ(shots.size(), before + 1);
    const Bmp bmp = ReadBmpFile(shots.back());
    const int x = item == 1 ? placed->x : placed->clientX,
              y = item == 1 ? placed->y : placed->clientY;
    const int w = item == 1 ? placed->width : placed->clientWidth;
    const int h = item == 1 ? placed->height : placed->clientHeight;
    ASSERT_EQ(bmp.width, w);
    ASSERT_EQ(bmp.height, h);
    if (item == 1) {
      EXPECT_GT(w, placed->clientWidth) << "the frame is in the picture";
    }
    const auto reference = session.Grim(std::to_string(x) + "," + std::to_string(y) + " " +
                                        std::to_string(w) + "x" + std::to_string(h));
    // The name field's clock may have moved on between the two pictures.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        if (bmp.rgb[size_t(py) * w + px] != reference.rgb[size_t(py) * w + px])
          x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px),
          y1 = std::max(y1, py);
    EXPECT_LT(Mismatches(bmp.rgb, reference.rgb), bmp.rgb.size() / 50)
        << x0 << "," << y0 << " - " << x1 << "," << y1;
  }
}

}  // namespace
}  // namespace pruvo::test
