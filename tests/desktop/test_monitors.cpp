// SPDX-License-Identifier: MIT
// The program on the desktops its users have: two monitors with the primary on either side,
// and a scaled desktop that says 144 dots per inch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "platform/text/stamp_font.h"
#include "tests/desktop/harness.h"
#include "tests/desktop/x_reference.h"
#include "tests/support/text_rendering_application.h"

namespace pruvo::test {
namespace {

using namespace std::chrono_literals;

template <typename Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

struct Monitor {
  const char* name;
  int x, y, width, height;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

// Splits the screen into monitors through RandR; the first named `primary` is marked so.
void SetMonitors(const VirtualDesktop& desktop, const std::vector<Monitor>& monitors,
                 const std::string& primary) {
  bool first = true;
  for (const Monitor& m : monitors) {
    // The first monitor stands for the server's one output, so that output's own goes.
    const std::string geometry = std::to_string(m.width) + "/300x" + std::to_string(m.height) +
                                 "/200+" + std::to_string(m.x) + "+" + std::to_string(m.y);
    desktop.Run(std::string("xrandr --setmonitor ") + (m.name == primary ? "'*'" : "") + m.name +
                " " + geometry + (first ? " screen" : " none"));
    first = false;
  }
  const std::string listed = desktop.Run("xrandr --listmonitors");
  ASSERT_NE(listed.find("*" + primary), std::string::npos) << listed;
}

// The frame's top-right corner in root coordinates.
void ExpectFrameAtTopRight(XReference& screen, unsigned long window, int right, int top,
                           int slack) {
  int x = 0, y = 0, w = 0, h = 0;
  long left = 0, rightExtent = 0, topExtent = 0, bottom = 0;
  EXPECT_TRUE(Eventually([&] {
    screen.Geometry(window, &x, &y, &w, &h);
    screen.FrameExtents(window, &left, &rightExtent, &topExtent, &bottom);
    return topExtent > 0 && std::abs(x + w + int(rightExtent) - right) <= slack &&
           y - topExtent == top;
  })) << "frame right "
      << x + w + rightExtent << " top " << y - topExtent << ", want " << right << " " << top;
}

// The window at the primary monitor's top-right corner and the stamps' positions on it, with
// the primary monitor on the left and then on the right of the other.
TEST(Monitors, WindowAndDefaultsOnThePrimaryMonitor) {
  const Monitor left{"left", 0, 0, 1024, 768}, right{"right", 1024, 100, 896, 980};
  for (const Monitor& primary : {left, right}) {
    SCOPED_TRACE(primary.name);
    VirtualDesktop desktop;
    SetMonitors(desktop, {left, right}, primary.name);
    Program program(desktop);
    program.ShowWindow();
    XReference screen(desktop.DisplayName());
    const WindowState window = program.Window();
    ASSERT_TRUE(window.visible);
    ExpectFrameAtTopRight(screen, window.id, primary.Right(), primary.y, 0);

    const auto widgets = program.Widgets();
    const std::pair<const char*, int> defaults[] = {
        {"edt_datepositionx", primary.Right() - 80},
        {"edt_datepositiony", primary.Bottom() - 20},
        {"edt_timepositionx", primary.Right() - 80},
        {"edt_timepositiony", primary.Bottom() - 40},
        {"edt_customtextpositionx", primary.Right() - 300},
        {"edt_customtextpositiony", primary.y + 10},
    };
    for (const auto& [field, value] : defaults) {
      EXPECT_EQ(widgets.at(field).text, std::to_string(value)) << field;
    }
  }
}

// Where a point of the toolkit's scaled pixels lies on a screen at the root's corner.
int Native(int scaled, double ratio) {
  return int(std::lround(scaled * ratio));
}

// A desktop scaled to 144 dots per inch: the window at its place though the toolkit draws it
// half as large again, and the stamps in a 16-pixel font.
TEST(Monitors, ScaledDesktopStampsAndWindow) {
  // Tall enough for the window at half as large again.
  VirtualDesktop desktop({1600, 1200, 24});
  desktop.Run("echo 'Xft.dpi: 144' | xrdb -merge");
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  Program program(desktop);
  constexpr double kRatio = 1.5;

  // The harness clicks in the toolkit's pixels; here they are scaled.
  auto click = [&](int x, int y, int width, int height) {
    desktop.Xdotool("mousemove " + std::to_string(Native(x + width / 2, kRatio)) + " " +
                    std::to_string(Native(y + height / 2, kRatio)) + " click 1");
    std::this_thread::sleep_for(300ms);
  };
  const TrayState tray = program.Tray();
  click(tray.x, tray.y, tray.width, tray.height);
  ASSERT_TRUE(Eventually([&] { return program.Window().visible; }));
  const WindowState window = program.Window();
  // The toolkit's pixels are whole, so the edge may lie a pixel off.
  ExpectFrameAtTopRight(screen, window.id, desktop.Width(), 0, 1);

  const WidgetInfo box = program.Widgets().at("cb_includecustomtext");
  click(box.globalX, box.globalY, box.width, box.height);
  ASSERT_TRUE(Eventually([&] { return program.Widgets().at("cb_includecustomtext").checked; }))
      << box.globalX << "," << box.globalY << " " << box.width << "x" << box.height << " window "
      << window.frameX << "," << window.frameY << " " << window.width << " tray " << tray.x << ","
      << tray.y;
  std::this_thread::sleep_for(700ms);  // not a double click
  click(tray.x, tray.y, tray.width, tray.height);
  ASSERT_TRUE(Eventually([&] { return !program.Window().visible; }));
  std::this_thread::sleep_for(300ms);

  // "ScreenShot" at its default place, (width - 300, 10), as the stamp font at 144 dpi draws it.
  test::TextRenderingApplication text;
  const auto font = LoadStampFont(144);
  ASSERT_EQ(font->PixelSize(), 16);
  const ArgbImage expected = font->TextBox("ScreenShot");
  ASSERT_GT(expected.height, LoadStampFont(96)->TextBox("ScreenShot").height);
  const int left = desktop.Width() - 300 + 3, top = 10 + 3;
  const int areaWidth = 300, areaHeight = 60;
  const std::vector<uint32_t> root =
      screen.ReadRoot(desktop.Width() - areaWidth, 0, areaWidth, areaHeight);
  const BmpFile shot = ReadBmp(TakeOneShot(desktop, program));
  ASSERT_EQ(int(shot.width), desktop.Width());
  size_t bad = 0;
  for (int y = 0; y < areaHeight; ++y) {
    for (int x = desktop.Width() - areaWidth; x < desktop.Width(); ++x) {
      const bool inBox =
          x >= left && x < left + expected.width && y >= top && y < top + expected.height;
      const uint32_t want =
          inBox ? expected.pixels[size_t(y - top) * expected.width + (x - left)] & 0xFFFFFF
                : root[size_t(y) * areaWidth + (x - (desktop.Width() - areaWidth))];
      if (shot.Colour(x, y) != want && ++bad <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << shot.Colour(x, y)
                      << ", want " << want;
      }
    }
  }
  EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace pruvo::test
