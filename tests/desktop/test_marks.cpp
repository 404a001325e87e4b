// SPDX-License-Identifier: MIT
// The marks on real shots: the cursor marker (its image or a dot) and the text stamps, read
// back from the BMP files and compared with the screen the test reads itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/desktop/harness.h"
#include "tests/desktop/x_reference.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kYellow = 0xFFFF00, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr uint32_t kCursorFore = 0xFF0000, kCursorBack = 0x0000FF;

// Cursors of the test's own: a 16 x 16 two-colour shape whose every pixel is known, so the
// marker drawn from the server's copy of it can be checked pixel by pixel.
class TestCursors {
 public:
  static bool InMask(int x, int y) { return x + y < 20 && x < 13; }
  static bool IsFore(int x, int y) { return (x / 2 + y) % 3 == 0; }

  explicit TestCursors(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {}
  ~TestCursors() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  TestCursors(const TestCursors&) = delete;
  TestCursors& operator=(const TestCursors&) = delete;

  // The shape with its hotspot at (xhot, yhot), or with an empty mask when `hidden`.
  unsigned long Make(int xhot, int yhot, bool hidden = false) {
    unsigned char source[32] = {}, mask[32] = {};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Bitmap data: two bytes a row, the leftmost pixel in the lowest bit.
        const unsigned char bit = static_cast<unsigned char>(1u << (x % 8));
        if (IsFore(x, y)) source[y * 2 + x / 8] |= bit;
        if (InMask(x, y) && !hidden) mask[y * 2 + x / 8] |= bit;
      }
    }
    const Window root = DefaultRootWindow(dpy_);
    Pixmap sourceMap = XCreateBitmapFromData(dpy_, root, reinterpret_cast<char*>(source), 16, 16);
    Pixmap maskMap = XCreateBitmapFromData(dpy_, root, reinterpret_cast<char*>(mask), 16, 16);
    XColor fore{}, back{};
    fore.red = 0xFFFF;
    back.blue = 0xFFFF;
    const Cursor cursor =
        XCreatePixmapCursor(dpy_, sourceMap, maskMap, &fore, &back, static_cast<unsigned>(xhot),
                            static_cast<unsigned>(yhot));
    XFreePixmap(dpy_, sourceMap);
    XFreePixmap(dpy_, maskMap);
    return cursor;
  }

  // Shows the cursor over a window of the test.
  void Show(unsigned long window, unsigned long cursor) {
    XDefineCursor(dpy_, window, cursor);
    XSync(dpy_, False);
  }

  // Shows the cursor over a square of the desktop centred on (x, y): an input-only window,
  // which shows in no picture. (The window manager keeps the root window's own cursor.)
  void ShowAround(int x, int y, unsigned long cursor) {
    if (!cover_) {
      XSetWindowAttributes attributes{};
      attributes.override_redirect = True;
      cover_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x - 50, y - 50, 100, 100, 0, 0,
                             InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    }
    XMoveWindow(dpy_, cover_, x - 50, y - 50);
    XDefineCursor(dpy_, cover_, cursor);
    XMapRaised(dpy_, cover_);
    XSync(dpy_, False);
  }

 private:
  ::Display* dpy_;
  Window cover_ = 0;
};

// Each pixel of the file against `expected`; reports the first few that differ.
size_t ExpectPixels(const BmpFile& bmp, const std::function<uint32_t(int, int)>& expected) {
  size_t bad = 0;
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < int(bmp.width); ++x) {
      if (bmp.Colour(x, y) != expected(x, y) && ++bad <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << bmp.Colour(x, y)
                      << ", want " << expected(x, y);
      }
    }
  }
  return bad;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Sets the controls through the window, then hides it again.
void Configure(const VirtualDesktop& desktop, Program& program,
               const std::function<void()>& steps) {
  // Off the tray icon first: a synchronous move to where the pointer already is waits in vain.
  desktop.Xdotool("mousemove 960 540");
  program.ShowWindow();
  steps();
  program.HideWindow();
}

TEST(Marks, CursorMarkerOnTheDesktopAndInAWindow) {
  VirtualDesktop desktop;
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  TestCursors cursors(desktop.DisplayName());
  const unsigned long pointer = cursors.Make(0, 0), offset = cursors.Make(5, 7),
                      hidden = cursors.Make(0, 0, true);
  Program program(desktop);
  Configure(desktop, program, [&] {
    program.Click("cb_includecursor");
    program.Check("rdo_cursor_item1");
  });
  const std::vector<uint32_t> root = screen.ReadRoot(0, 0, 1920, 1080);
  auto rootAt = [&](int x, int y) { return root[size_t(y) * 1920 + x]; };

  // The dot: exactly the 3 x 3 pixels from the pointer's hotspot, in the swatch's yellow.
  cursors.ShowAround(500, 300, pointer);
  desktop.Xdotool("mousemove --sync 500 300");
  BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
  ASSERT_EQ(bmp.width, 1920u);
  EXPECT_EQ(ExpectPixels(bmp,
                         [&](int x, int y) {
                           return x >= 500 && x < 503 && y >= 300 && y < 303 ? kYellow
                                                                             : rootAt(x, y);
                         }),
            0u);

  // The image: the shape's top-left corner at the position minus its hotspot (5, 7).
  Configure(desktop, program, [&] { program.Check("rdo_cursor_item0"); });
  cursors.ShowAround(500, 300, offset);
  desktop.Xdotool("mousemove --sync 500 300");
  bmp = ReadBmp(TakeOneShot(desktop, program));
  EXPECT_EQ(
      ExpectPixels(bmp,
                   [&](int x, int y) {
                     const int cx = x - 495, cy = y - 293;
                     if (cx < 0 || cy < 0 || cx >= 16 || cy >= 16 || !TestCursors::InMask(cx, cy))
                       return rootAt(x, y);
                     return TestCursors::IsFore(cx, cy) ? kCursorFore : kCursorBack;
                   }),
      0u);

  // A wholly transparent cursor counts as hidden: no marker.
  cursors.ShowAround(700, 400, hidden);
  desktop.Xdotool("mousemove --sync 700 400");
  bmp = ReadBmp(TakeOneShot(desktop, program));
  EXPECT_EQ(ExpectPixels(bmp, rootAt), 0u);

  // A window shot: the marker lands at the cursor's screen coordinates within the picture.
  const unsigned long window = screen.CreateWindow(100, 50, 400, 300, 0x3366CC, "target");
  cursors.Show(window, pointer);
  desktop.Xdotool("sleep 0.3");
  Configure(desktop, program, [&] {
    program.Check("rdo_cursor_item1");
    program.Click("rdo_window_item2");
  });
  desktop.Xdotool("windowactivate --sync " + std::to_string(window));
  desktop.Xdotool("mousemove --sync 300 200");
  bmp = ReadBmp(TakeOneShot(desktop, program));
  ASSERT_EQ(bmp.width, 400u);
  ASSERT_EQ(bmp.height, 300);
  EXPECT_EQ(ExpectPixels(bmp,
                         [](int x, int y) {
                           return x >= 300 && x < 303 && y >= 200 && y < 203 ? kYellow : 0x3366CCu;
                         }),
            0u);
}

// With "Remove Task Bar" and the panel at the top or left edge the picture starts beside the
// panel; the dot stays on the cursor's screen point, and the rest is the screen beside the panel.
TEST(Marks, DotStaysOnTheCursorWithTheTaskBarOffTheTopOrLeft) {
  for (const std::string edge : {"top", "left"}) {
    SCOPED_TRACE(edge);
    DesktopOptions options;
    options.panelEdge = edge;
    VirtualDesktop desktop(options);
    XReference screen(desktop.DisplayName());
    screen.PaintRootPattern();
    TestCursors cursors(desktop.DisplayName());
    Program program(desktop);
    Configure(desktop, program, [&] {
      program.Click("cb_taskbar");
      program.Click("cb_includecursor");
      program.Check("rdo_cursor_item1");
    });
    cursors.ShowAround(500, 300, cursors.Make(0, 0));
    desktop.Xdotool("mousemove --sync 500 300");
    const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
    const int left = 1920 - int(bmp.width), top = 1080 - bmp.height;
    ASSERT_GT(edge == "top" ? top : left, 0) << "the panel came off its edge";
    ASSERT_EQ(edge == "top" ? left : top, 0);
    const std::vector<uint32_t> root = screen.ReadRoot(0, 0, 1920, 1080);
    EXPECT_EQ(ExpectPixels(bmp,
                           [&](int x, int y) {
                             const int sx = x + left, sy = y + top;
                             return sx >= 500 && sx < 503 && sy >= 300 && sy < 303
                                        ? kYellow
                                        : root[size_t(sy) * 1920 + sx];
                           }),
              0u);
  }
}

// The window stays shown while its fields are set and the first shots taken: the stamps lie in
// the left half of the screen, the window at the top right, and only the left half is compared.
TEST(Marks, StampsOnTheDesktop) {
  VirtualDesktop desktop;
  XReference screen(desktop.DisplayName());
  screen.PaintRootPattern();
  Program program(desktop);
  program.ShowWindow();
  program.Click("cb_includecustomtext");
  program.Click("cb_includedate");
  for (const char* field : {"edt_customtextpositionx", "edt_customtextpositiony",
                            "edt_datepositionx", "edt_timepositionx"}) {
    program.SetText(field, "0");
  }
  program.SetText("edt_datepositiony", "100");
  program.SetText("edt_timepositiony", "100");
  constexpr int kLeft = 960;
  const std::vector<uint32_t> root = screen.ReadRoot(0, 0, kLeft, 1080);
  auto rootAt = [&](int x, int y) { return root[size_t(y) * kLeft + x]; };
  // The bounds of the changes within rows [top, bottom) of the left half.
  auto changed = [&](const BmpFile& bmp, int top, int bottom) {
    Box box{kLeft, bottom, 0, top};
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < kLeft; ++x)
        if (bmp.Colour(x, y) != rootAt(x, y))
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
    return box;
  };
  auto differing = [](const BmpFile& a, const BmpFile& b, const Box& box, int dy) {
    size_t n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) n += a.Colour(x, y + dy) != b.Colour(x, y);
    return n;
  };

  // The custom text at (0, 0): its box's top-left pixel at (3, 3), black text on opaque white.
  // The date alone at (0, 100) for later.
  const BmpFile first = ReadBmp(TakeOneShot(desktop, program));
  const Box box = changed(first, 0, 50);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.top, 3);
  EXPECT_GE(box.Height(), 11);
  EXPECT_LE(box.Height(), 16);
  EXPECT_GT(box.Width(), 30) << "\"ScreenShot\"";
  int black = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const uint32_t c = first.Colour(x, y);
      EXPECT_TRUE(c == kWhite || c == kBlack) << x << ", " << y;
      black += c == kBlack;
    }
  }
  EXPECT_GT(black, 30);
  const Box dateBox = changed(first, 50, 200);
  EXPECT_EQ(dateBox.left, 3);
  EXPECT_EQ(dateBox.top, 103);

  // The custom text at (-20, 5) shows only its part inside the picture, the same text moved.
  // The time joins the date at (0, 100): the date, drawn later, covers it.
  program.Click("cb_includetime");
  program.SetText("edt_customtextpositionx", " -20");  // the typing tool takes "-20" for an option
  program.SetText("edt_customtextpositiony", "5");
  const BmpFile moved = ReadBmp(TakeOneShot(desktop, program));
  const Box inside{0, box.top + 5, box.right - 20, box.bottom + 5};
  size_t bad = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < kLeft; ++x)
      bad +=
          moved.Colour(x, y) != (inside.Inside(x, y) ? first.Colour(x + 20, y - 5) : rootAt(x, y));
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(differing(moved, first, dateBox, 0), 0u) << "the date covers the time";

  // The custom text at the same point as the time and the date covers both.
  program.SetText("edt_customtextpositionx", "0");
  program.SetText("edt_customtextpositiony", "100");
  const BmpFile all = ReadBmp(TakeOneShot(desktop, program));
  EXPECT_EQ(differing(all, first, box, 100), 0u) << "the custom text covers both";

  // A bad y field ends the shot, even with a bad x: no file, the count raised, and the next
  // shot is normal.
  program.SetText("edt_customtextpositiony", "abc");
  program.SetText("edt_customtextpositionx", "def");
  program.HideWindow();  // the report comes up sooner without it
  const size_t files = program.Shots().size();
  desktop.PressPrintScreen();
  const auto report = program.TakeFailureReport();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, "'abc' is not a valid integer value.");
  desktop.Xdotool("sleep 0.3");
  EXPECT_EQ(program.Shots().size(), files);
  const auto widgets = program.Widgets();
  EXPECT_TRUE(widgets.at("btn_screenshot").enabled);
  EXPECT_TRUE(widgets.at("edt_namedatetimenumber").text.ends_with(" 4"))
      << widgets.at("edt_namedatetimenumber").text;
  Configure(desktop, program, [&] {
    program.SetText("edt_customtextpositiony", "0");
    program.SetText("edt_customtextpositionx", "0");
  });
  const fs::path next = TakeOneShot(desktop, program);
  EXPECT_TRUE(next.filename().string().ends_with(" 4 .bmp")) << next.filename();
}

// At 16 bits the dot is the swatch's yellow as the 5-6-5 screen holds it; on a palette display,
// the palette's entry nearest to it.
TEST(Marks, DotAtSixteenAndEightBits) {
  for (const int depth : {16, 8}) {
    SCOPED_TRACE(depth);
    VirtualDesktop desktop({1024, 768, depth});
    XReference screen(desktop.DisplayName());
    screen.PaintRootPattern();
    TestCursors cursors(desktop.DisplayName());
    Program program(desktop);
    Configure(desktop, program, [&] {
      program.Click("cb_includecursor");
      program.Check("rdo_cursor_item1");
    });
    cursors.ShowAround(500, 300, cursors.Make(0, 0));
    desktop.Xdotool("mousemove --sync 500 300");
    const BmpFile bmp = ReadBmp(TakeOneShot(desktop, program));
    ASSERT_EQ(bmp.bitsPerPixel, uint32_t(depth));
    auto inDot = [](int x, int y) { return x >= 500 && x < 503 && y >= 300 && y < 303; };

    const std::vector<uint32_t> raw = screen.ReadRootPixels(0, 0, 1024, 768);
    size_t bad = 0;
    for (int y = 0; y < 768; ++y) {
      for (int x = 0; x < 1024; ++x) {
        if (inDot(x, y)) continue;
        const uint8_t* p = bmp.Pixel(x, y);
        const uint32_t pixel = raw[size_t(y) * 1024 + x];
        const uint32_t stored = depth == 16 ? uint32_t(p[0] | p[1] << 8) : p[0];
        const uint32_t expected = depth == 16 ? ((pixel & 0xFFC0) >> 1) | (pixel & 0x1F) : pixel;
        bad += stored != expected;
      }
    }
    EXPECT_EQ(bad, 0u) << "only the dot changes";

    uint32_t want = kYellow;
    if (depth == 8) {
      // The nearest entry of the colour table the file carries.
      int best = 1 << 30;
      for (size_t i = 0; i < 256; ++i) {
        const uint8_t* q = bmp.bytes.data() + 54 + 4 * i;
        const int dr = q[2] - 255, dg = q[1] - 255, db = q[0];
        if (dr * dr + dg * dg + db * db < best) {
          best = dr * dr + dg * dg + db * db;
          want = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
        }
      }
    }
    for (int y = 300; y < 303; ++y)
      for (int x = 500; x < 503; ++x) EXPECT_EQ(bmp.Colour(x, y), want) << x << ", " << y;
  }
}

}  // namespace
}  // namespace pruvo::test
