// SPDX-License-Identifier: MIT
// The program's place in a labwc session: Print bound in labwc's rc.xml to the program's --shot
// (labwc's portal offers no global shortcut), and the tray icon in waybar, labwc's stand-in for a
// panel.
#include <gtest/gtest.h>

#include <thread>

#include "tests/labwc/labwc_session.h"

namespace pruvo::test {
namespace {

using namespace std::chrono_literals;

TEST(LabwcSessionShots, PrintBoundInRcXmlTakesOneShotAPress) {
  LabwcSession session;
  WaylandProgram program(session);
  session.BindPrint(program.Path().string() + " --shot");
  for (size_t press = 1; press <= 2; ++press) {
    session.PressPrint();
    ASSERT_EQ(program.WaitForShots(press).size(), press) << "press " << press;
    // The name field is refreshed every 100 ms; a press after it carries the next count.
    std::this_thread::sleep_for(200ms);
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program.Shots().size(), 2u);
}

// The icon is drawn in waybar's tray, and its Activate (a left click there) shows and hides the
// window.
TEST(LabwcSessionShots, TrayIconInWaybarTogglesTheWindow) {
  LabwcSession session(1280, 720);
  // The bar, 40 pixels at the bottom, is its own colour alone before the program starts.
  const auto bar = [&] { return session.Grim("0,680 1280x40"); };
  const auto empty = bar();
  ASSERT_EQ(empty.rgb.size(), 1280u * 40u);
  EXPECT_EQ(std::count(empty.rgb.begin(), empty.rgb.end(), 0x404040u), 1280 * 40);
  WaylandProgram program(session);
  EXPECT_FALSE(program.WindowVisible());
  const auto withIcon = bar();
  EXPECT_GT(std::count_if(withIcon.rgb.begin(), withIcon.rgb.end(),
                          [](uint32_t p) { return p != 0x404040u; }),
            100);

  program.ActivateTrayItem();
  EXPECT_TRUE(Poll([&] { return program.WindowVisible(); }, 5s, 100ms));
  program.ActivateTrayItem();
  EXPECT_TRUE(Poll([&] { return !program.WindowVisible(); }, 5s, 100ms));
}

}  // namespace
}  // namespace pruvo::test
