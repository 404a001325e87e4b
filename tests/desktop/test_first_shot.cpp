// SPDX-License-Identifier: MIT
// The first shot on a real X server: the desktop or the active window as a BMP file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/desktop/harness.h"
#include "tests/desktop/x_reference.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

// Counts the pixels of the file that differ from the screen's rectangle at (x0, y0).
size_t Mismatches(const BmpFile& bmp, const std::vector<uint32_t>& screen, int width) {
  // The vector holds just the compared rectangle, row by row from its top left pixel, with `width`
  // as its row length. It must cover at least bmp.width by bmp.height pixels, since the index is
  // not checked.
  size_t bad = 0;
  // The box starts inside out, so the first differing pixel sets both corners: a single one at (5,
  // 7) gives (5, 7) - (5, 7).
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < int(bmp.width); ++x)
      if (bmp.Colour(x, y) != screen[size_t(y) * width + x]) {
        ++bad;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  // This failure only adds the place to the output. The test runs on, and the caller's comparison
  // with 0 gives the count.
  if (bad)
    ADD_FAILURE() << "differing pixels within (" << x0 << ", " << y0 << ") - (" << x1 << ", " << y1
                  << ")";
  return bad;
}

TEST(FirstShot, DesktopAt24BitsIsTheScreenBottomRowFirst) {
  VirtualDesktop desktop({1920, 1080, 24});
  XReference screen(desktop.DisplayName());
  // Painted before the program starts and read back from the server after the shot, so the file is
  // compared with what the screen really holds.
  screen.PaintRootPattern();
  Program program(desktop);
  const std::string middle = program.Widgets()["edt_namedatetimenumber"].text;
  // The field shows the count the next shot will use, so a fresh program ends in 0 and the first
  // file name has to carry that 0.
  EXPECT_TRUE(middle.ends_with(" 0")) << middle;

  const fs::path shot = TakeOneShot(desktop, program);
  // Prefix and suffix are empty: the name still has both spaces.
  EXPECT_TRUE(std::regex_match(shot.filename().string(), std::regex(" \\S+ \\S+ 0 \\.bmp")))
      << shot.filename();
  EXPECT_EQ(shot.parent_path(), program.ShotFolder());

  const BmpFile bmp = ReadBmp(shot);
  // 54 header bytes plus 1920 * 1080 * 4 = 8294400 bytes of pixels. It is an ASSERT because the
  // raw index further down would run past a shorter file.
  ASSERT_EQ(bmp.bytes.size(), 8294454u);
  EXPECT_EQ(bmp.fileSize, 8294454u);
  EXPECT_EQ(bmp.offset, 54u);
  EXPECT_EQ(bmp.width, 1920u);
  EXPECT_EQ(bmp.height, 1080);
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  EXPECT_EQ(bmp.imageSize, 8294400u);
  EXPECT_EQ(bmp.coloursUsed, 0u);
  EXPECT_EQ(Mismatches(bmp, screen.ReadRoot(0, 0, 1920, 1080), 1920), 0u);
  // The pattern's first band and stripe: the first stored row is the screen's bottom row.
  EXPECT_EQ(bmp.Colour(0, 0), 0x000000u);
  // A row takes 1920 * 4 = 7680 bytes, so 7680 * 1079 skips to the last stored row, which is the
  // top of the screen. 16 * 4 goes to pixel 16, and + 2 passes blue and green to reach red.
  EXPECT_EQ(bmp.bytes[54 + 7680 * 1079 + 16 * 4 + 2], 37) << "top row, second band, red";

  // The next shot carries the next count.
  desktop.Xdotool("sleep 0.3");
  const fs::path second = TakeOneShot(desktop, program);
  EXPECT_TRUE(second.filename().string().ends_with(" 1 .bmp")) << second.filename();
}

// At depth 16 the server's pixels have six bits of green and the file's have five, so the raw
// values are converted before they are compared.
TEST(FirstShot, SixteenBitDisplayIsWrittenFiveFiveFive) {
  VirtualDesktop desktop({1366, 768, 16});
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  Program program(desktop);
  const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
  ASSERT_EQ(bmp.bitsPerPixel, 16u);
  // 1366 * 2 = 2732 is already a multiple of 4, so the rows have no padding and the file size is a
  // plain product.
  EXPECT_EQ(bmp.RowBytes(), 2732u);
  ASSERT_EQ(bmp.bytes.size(), 54u + 2732u * 768u);
  const std::vector<uint32_t> raw = screen.ReadRootPixels(0, 0, 1366, 768);
  size_t bad = 0;
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 1366; ++x) {
      const uint8_t* p = bmp.Pixel(x, y);
      const uint32_t p565 = raw[size_t(y) * 1366 + x];
      // The mask drops blue and the lowest green bit, the shift closes that gap, and blue goes
      // back unchanged: 0xFFFF becomes 0x7FE0 | 0x1F = 0x7FFF, and pure green 0x07E0 becomes
      // 0x03E0.
      const uint32_t expected = ((p565 & 0xFFC0) >> 1) | (p565 & 0x1F);
      // The file stores the low byte first: E0 03 reads as 0x03E0.
      if (uint32_t(p[0] | p[1] << 8) != expected) ++bad;
    }
  }
  EXPECT_EQ(bad, 0u);
}

TEST(FirstShot, PaletteDisplayCarriesTheColormap) {
  VirtualDesktop desktop({800, 600, 8});
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  Program program(desktop);
  const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
  // 54 header bytes, 256 palette entries of 4 bytes and 800 * 600 pixels of one byte: 54 + 1024 +
  // 480000 = 481078. The pixels therefore start at 1078.
  ASSERT_EQ(bmp.bytes.size(), 481078u);
  EXPECT_EQ(bmp.bitsPerPixel, 8u);
  EXPECT_EQ(bmp.coloursUsed, 256u);
  EXPECT_EQ(bmp.offset, 1078u);
  const std::vector<uint32_t> colormap = screen.Colormap();
  ASSERT_EQ(colormap.size(), 256u);
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* q = bmp.bytes.data() + 54 + 4 * i;
    // A palette entry is stored as blue, green, red and a zero byte, so it is turned round to
    // match the colormap's 0xRRGGBB.
    ASSERT_EQ(uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0], colormap[i]) << "entry " << i;
    ASSERT_EQ(q[3], 0);
  }
  // Compares palette indices, not colours, so a pixel moved to another entry of the same colour
  // would count as wrong too.
  const std::vector<uint32_t> raw = screen.ReadRootPixels(0, 0, 800, 600);
  size_t bad = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (*bmp.Pixel(x, y) != raw[size_t(y) * 800 + x]) ++bad;
  EXPECT_EQ(bad, 0u);
}

// With "Remove Task Bar" the dock's height comes off the edge it is docked at.
TEST(FirstShot, RemovingTheTaskBar) {
  for (const std::string edge : {"bottom", "top"}) {
    SCOPED_TRACE(edge);
    DesktopOptions options;
    options.panelEdge = edge;
    VirtualDesktop desktop(options);
    XReference screen(desktop.DisplayName());
    screen.PaintRootPattern();
    Program program(desktop);
    program.ShowWindow();
    program.Click("cb_taskbar");
    program.HideWindow();
    const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
    ASSERT_EQ(bmp.width, 1920u);
    ASSERT_EQ(bmp.height, 1040);
    // The picture is 1080 - 40 = 1040 rows high either way. With the dock at the top its first row
    // is screen row 40, with the dock at the bottom it is row 0.
    const int top = edge == "top" ? 40 : 0;
    EXPECT_EQ(Mismatches(bmp, screen.ReadRoot(0, top, 1920, 1040), 1920), 0u);
  }
}

TEST(FirstShot, ActiveWindowWithAndWithoutItsFrame) {
  VirtualDesktop desktop;
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  Program program(desktop);
  const unsigned long window = screen.CreateWindow(100, 50, 400, 300, 0x3366CC, "target");
  desktop.Xdotool("sleep 0.5");
  int x = 0, y = 0, w = 0, h = 0;
  screen.Geometry(window, &x, &y, &w, &h);
  long left = 0, right = 0, top = 0, bottom = 0;
  screen.FrameExtents(window, &left, &right, &top, &bottom);
  ASSERT_EQ(w, 400);
  // Without a title bar both choices could give the same picture, and the test would not tell them
  // apart.
  ASSERT_GT(top, 0) << "the window manager framed the window";

  for (const int item : {1, 2}) {
    SCOPED_TRACE(item);
    program.ShowWindow();
    program.Click("rdo_window_item" + std::to_string(item));
    program.HideWindow();
    // Clicking in the program's own window can take the activation away from the target, so it is
    // given back before each shot.
    desktop.Xdotool("windowactivate --sync " + std::to_string(window));
    desktop.Xdotool("sleep 0.3");
    const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
    if (item == 1) {
      // The frame adds to the 400 by 300 client area: extents of 1, 1, 20 and 5 would give 402 by
      // 325, starting 1 left of and 20 above the client's corner.
      EXPECT_EQ(bmp.width, uint32_t(400 + left + right));
      EXPECT_EQ(bmp.height, 300 + top + bottom);
      EXPECT_EQ(
          Mismatches(bmp, screen.ReadRoot(int(x - left), int(y - top), int(bmp.width), bmp.height),
                     int(bmp.width)),
          0u);
    } else {
      EXPECT_EQ(bmp.width, 400u);
      EXPECT_EQ(bmp.height, 300);
      // Opposite corners in the window's own fill colour show that no frame pixel got in on any
      // side.
      EXPECT_EQ(bmp.Colour(0, 0), 0x3366CCu);
      EXPECT_EQ(bmp.Colour(399, 299), 0x3366CCu);
    }
  }
}

// Another client wrote frame extents larger than the screen: the picture is cut to the desktop
// rather than sized from them.
TEST(FirstShot, FrameExtentsLargerThanTheScreenAreCutToTheDesktop) {
  VirtualDesktop desktop;
  XReference screen(desktop.DisplayName());
  Program program(desktop);
  const unsigned long window = screen.CreateWindow(100, 50, 400, 300, 0x3366CC, "target");
  desktop.Xdotool("sleep 0.5");
  program.ShowWindow();
  program.Click("rdo_window_item1");
  program.HideWindow();
  desktop.Xdotool("windowactivate --sync " + std::to_string(window));
  // The values are left, right, top and bottom. The first three do not fit a signed 32-bit
  // integer, so adding them to the window's size without care would overflow.
  desktop.Run(
      "xprop -id " + std::to_string(window) +
      " -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS 4000000000,4000000000,3000000000,10");
  desktop.Xdotool("sleep 0.3");
  const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
  EXPECT_EQ(bmp.width, 1920u);
  // Left and right both pass the screen's edges, which fixes the width at 1920. The bottom extent
  // is only 10, so the height depends on where the window stands and is just bounded.
  EXPECT_LE(bmp.height, 1080);
  EXPECT_GE(bmp.height, 300);
}

// Print Screen moved to another key by a new keyboard mapping still fires shots.
TEST(FirstShot, PrintScreenFollowsANewKeyboardMapping) {
  VirtualDesktop desktop;
  Program program(desktop);
  // A shot with the old mapping first, so that a failure after the change can be put down to the
  // change.
  TakeOneShot(desktop, program);
  desktop.Run(
      "xmodmap -e 'keycode 107 = NoSymbol' -e 'keycode 218 = NoSymbol' -e 'keycode 200 = Print'");
  // Checks that exactly one keycode still gives Print; otherwise the second shot could come from
  // the old key. substr drops the newline after the count.
  ASSERT_EQ(desktop.Run("xmodmap -pke | grep -c ' Print'").substr(0, 1), "1");
  desktop.Xdotool("sleep 0.3");
  const fs::path second = TakeOneShot(desktop, program);
  EXPECT_EQ(program.Shots().size(), 2u) << second;
}

TEST(FirstShot, NameAndAMissingShotFolder) {
  VirtualDesktop desktop;
  Program program(desktop);
  program.ShowWindow();
  program.SetText("edt_name1", "pre");
  program.SetText("edt_name2", "post");
  program.HideWindow();
  const fs::path shot = TakeOneShot(desktop, program);
  EXPECT_TRUE(std::regex_match(shot.filename().string(), std::regex("pre \\S+ \\S+ 0 post\\.bmp")))
      << shot.filename();

  fs::remove_all(program.ShotFolder());
  desktop.Xdotool("sleep 0.3");
  // The key is pressed directly because TakeOneShot would wait for a file that cannot come.
  desktop.PressPrintScreen();
  const auto report = program.TakeFailureReport();
  ASSERT_TRUE(report.has_value());
  // Only the start and end of the message are compared, as the date and time between them are not
  // known here.
  EXPECT_TRUE(
      report->starts_with("Cannot create file \"" + program.ShotFolder().string() + "/pre "))
      << *report;
  EXPECT_TRUE(report->ends_with(" post.bmp\". No such file or directory.")) << *report;
  desktop.Xdotool("sleep 0.3");
  const auto widgets = program.Widgets();
  EXPECT_TRUE(widgets.at("btn_screenshot").enabled);
  // The first shot used 0 and the failed one 1, so the field now offers 2.
  EXPECT_TRUE(widgets.at("edt_namedatetimenumber").text.ends_with(" 2"))
      << "the failed shot still counts: " << widgets.at("edt_namedatetimenumber").text;
}

// --shot, which a desktop may bind to a key of its choice, asks the running copy for a shot
// over the session bus: it ends once the file is complete, or says why there is none.
TEST(FirstShot, ShotCommandAsksTheRunningCopy) {
  VirtualDesktop desktop;
  // Error output is joined to standard output, so Run returns the messages as well.
  const std::string command = ShellQuote(ProgramPath().string()) + " --shot 2>&1";
  int status = -1;
  std::string said = desktop.Run(command, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, ProgramPath().filename().string() + ": no running copy to take the shot\n");

  Program program(desktop);
  said = desktop.Run(command, &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_TRUE(said.empty()) << said;
  // Read at once, with no waiting: the file has to be there when the command returns.
  const auto shots = program.Shots();
  ASSERT_EQ(shots.size(), 1u);
  const BmpFile bmp = ReadBmp(shots[0]);
  EXPECT_EQ(bmp.fileSize, fs::file_size(shots[0])) << "complete when the command ends";
  EXPECT_EQ(bmp.width, uint32_t(desktop.Width()));

  fs::remove_all(program.ShotFolder());
  said = desktop.Run(command, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find(": the shot failed: Cannot create file \"" + program.ShotFolder().string()),
            std::string::npos)
      << said;
  // The running copy reports it as for any other shot.
  const auto report = program.TakeFailureReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->starts_with("Cannot create file")) << *report;
}

}  // namespace
}  // namespace pruvo::test
