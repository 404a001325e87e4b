// SPDX-License-Identifier: MIT
// The GDI display against the X server under Wine: the root window's picture, as xwd wrote it
// (PRUVO_ROOT_XWD, given by on_xvfb.sh), is what a capture must hold, pixel for pixel, on one
// monitor and on two, the second left of the primary one.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/gdi_path.h"
#include "tests/windows/xwd_picture.h"

namespace pruvo {
namespace {

class GdiPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PRUVO_ROOT_XWD");
    ASSERT_NE(path, nullptr) << "run through on_xvfb.sh";
    root_ = ReadXwd(path);
    ASSERT_GT(root_.width, 0);
    display_ = OpenGdiPath();
    desktop_ = display_->DesktopRect();
    const char* monitors = std::getenv("PRUVO_MONITORS");
    monitors_ = monitors ? std::atoi(monitors) : 1;
  }
  RootPicture root_;
  std::unique_ptr<WindowSystemPath> display_;
  Rect desktop_;
  int monitors_ = 1;
};

TEST_F(GdiPath, MetricsAreTheXServers) {
  ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), monitors_);
  // The primary monitor holds the origin; the desktop, every monitor, is the X server's screen.
  const Rect primary = display_->PrimaryMonitor();
  EXPECT_EQ(primary, (Rect{0, 0, display_->ScreenSize().width, display_->ScreenSize().height}));
  EXPECT_EQ(desktop_.Width(), root_.width);
  EXPECT_EQ(desktop_.Height(), root_.height);
  if (monitors_ == 1) {
    EXPECT_EQ(desktop_, (Rect{0, 0, root_.width, root_.height}));
  } else {
    // The on_xvfb.sh desktop: the second monitor, 800 pixels wide, left of the primary one.
    EXPECT_EQ(desktop_, (Rect{-800, 0, primary.right, primary.bottom}));
  }
  const TBitmap bitmap = display_->NewBitmap();
  EXPECT_EQ(bitmap.BitsPerPixel(), root_.format.bitsPerPixel);
  EXPECT_EQ(display_->BitsPerPixel(), root_.format.bitsPerPixel);
}

TEST_F(GdiPath, DesktopCaptureEqualsTheRootWindow) {
  TBitmap bitmap = display_->NewBitmap();
  ASSERT_EQ(bitmap.Format().redMask, root_.format.redMask);
  ASSERT_EQ(bitmap.Format().greenMask, root_.format.greenMask);
  ASSERT_EQ(bitmap.Format().blueMask, root_.format.blueMask);
  // The tile's first row starts with its foreground and ends with its background.
  ASSERT_NE(root_.At(0, 0), root_.At(15, 0)) << "the root was not painted";
  bitmap.SetSize(root_.width, root_.height);
  EXPECT_EQ(display_->ReadPixels(desktop_, bitmap), (Rect{0, 0, root_.width, root_.height}));
  int wrong = 0;
  for (int y = 0; y < root_.height; ++y) {
    for (int x = 0; x < root_.width; ++x) {
      if (ColourBits(bitmap.GetPixel(x, y), root_.format) !=
          ColourBits(root_.At(x, y), root_.format)) {
        if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A source reaching past the desktop's top-left corner fills only the part of the bitmap it
// covers; the rest keeps its white.
TEST_F(GdiPath, ASourcePastTheDesktopIsClipped) {
  TBitmap bitmap = display_->NewBitmap();
  bitmap.SetSize(40, 25);
  const int left = desktop_.left, top = desktop_.top;
  const Rect written = display_->ReadPixels({left - 10, top - 5, left + 30, top + 20}, bitmap);
  EXPECT_EQ(written, (Rect{10, 5, 40, 25}));
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t expected = x >= 10 && y >= 5 ? root_.At(x - 10, y - 5) : bitmap.WhiteValue();
      ASSERT_EQ(ColourBits(bitmap.GetPixel(x, y), root_.format), ColourBits(expected, root_.format))
          << x << "," << y;
    }
  }
  EXPECT_EQ(display_->ReadPixels({desktop_.right, 0, desktop_.right + 5, 5}, bitmap), Rect{});
}

TEST_F(GdiPath, CursorIsOnTheDesktop) {
  const auto cursor = display_->Cursor();
  ASSERT_TRUE(cursor.has_value());
  EXPECT_GE(cursor->x, desktop_.left);
  EXPECT_LT(cursor->x, desktop_.right);
  EXPECT_EQ(cursor->argb.size(), static_cast<size_t>(cursor->width) * cursor->height);
}

// A window of the test's own, its client area filled with one colour, made the foreground.
class PlainWindow {
 public:
  explicit PlainWindow(COLORREF colour) : brush_(CreateSolidBrush(colour)) {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hbrBackground = brush_;
    type.lpszClassName = L"PruvoPlainWindow";
    RegisterClassW(&type);
    window_ = CreateWindowExW(0, type.lpszClassName, L"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                              30, 160, 120, nullptr, nullptr, type.hInstance, nullptr);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
    // Until the X server has shown and painted it.
    for (int i = 0; i < 50; ++i) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(20);
    }
  }
  ~PlainWindow() {
    DestroyWindow(window_);
    DeleteObject(brush_);
  }
  HWND Get() const { return window_; }

 private:
  HBRUSH brush_;
  HWND window_ = nullptr;
};

TEST_F(GdiPath, ForegroundWindowAndItsAreas) {
  const PlainWindow window(RGB(0x20, 0xC0, 0x60));
  ASSERT_NE(window.Get(), nullptr);
  const auto foreground = display_->ForegroundWindow();
  ASSERT_TRUE(foreground.has_value());
  EXPECT_EQ(*foreground, static_cast<WindowId>(reinterpret_cast<uintptr_t>(window.Get())));

  const auto framed = display_->WindowRect(*foreground, true);
  const auto client = display_->WindowRect(*foreground, false);
  ASSERT_TRUE(framed && client);
  EXPECT_EQ(framed->Width(), 160);
  EXPECT_EQ(framed->Height(), 120);
  // The client area lies inside the frame, below its title bar.
  EXPECT_GE(client->left, framed->left);
  EXPECT_GT(client->top, framed->top);
  EXPECT_LE(client->right, framed->right);
  EXPECT_LE(client->bottom, framed->bottom);

  // A capture of the client area is the window's colour throughout.
  TBitmap bitmap = display_->NewBitmap();
  bitmap.SetSize(client->Width(), client->Height());
  display_->ReadPixels(*client, bitmap);
  const TBitmap reference = display_->NewBitmap();
  const uint32_t green = reference.PixelOf({0x20, 0xC0, 0x60});
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      ASSERT_EQ(ColourBits(bitmap.GetPixel(x, y), root_.format), ColourBits(green, root_.format))
          << x << "," << y;
    }
  }
  EXPECT_FALSE(display_->WindowRect(0, true).has_value());
}

TEST(Win32PrintScreen, NotPressedWhenNobodyPressedIt) {
  EXPECT_FALSE(OpenWin32PrintScreen()->TakePress());
}

}  // namespace
}  // namespace pruvo
