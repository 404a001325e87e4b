// SPDX-License-Identifier: MIT
// The GDI display against the X server under Wine: the root window's picture, as xwd wrote it
// (PRUVO_ROOT_XWD, given by on_xvfb.sh), is what a capture must hold, pixel for pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/win32_display.h"

namespace pruvo {
namespace {

// An xwd file of a true-colour root window: the header's fields are big-endian, the pixels in
// the byte order the header names.
struct RootPicture {
  int width = 0, height = 0, bitsPerPixel = 0;
  PixelFormat format;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

RootPicture ReadXwd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  EXPECT_GE(b.size(), 100u) << path;
  if (b.size() < 100) return {};
  const auto field = [&](int i) {
    const uint8_t* p = &b[static_cast<size_t>(i) * 4];
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  RootPicture root;
  root.width = static_cast<int>(field(4));
  root.height = static_cast<int>(field(5));
  const bool msbFirst = field(7) != 0;
  root.bitsPerPixel = static_cast<int>(field(11));
  const size_t rowBytes = field(12);
  root.format = {root.bitsPerPixel == 16 ? 16 : 32, field(14), field(15), field(16)};
  const size_t data = field(0) + static_cast<size_t>(field(19)) * 12;
  const size_t bytes = static_cast<size_t>(root.bitsPerPixel) / 8;
  EXPECT_GE(b.size(), data + rowBytes * root.height);
  for (int y = 0; y < root.height; ++y) {
    for (int x = 0; x < root.width; ++x) {
      const uint8_t* p = &b[data + rowBytes * y + bytes * x];
      uint32_t v = 0;
      for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t{p[msbFirst ? i : bytes - 1 - i]} << (8 * (bytes - 1 - i));
      root.pixels.push_back(v);
    }
  }
  return root;
}

// The pixel's colour bits, without the unused byte of a 32-bit pixel.
uint32_t ColourBits(uint32_t pixel, const PixelFormat& f) {
  return pixel & (f.redMask | f.greenMask | f.blueMask);
}

class Win32Display : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PRUVO_ROOT_XWD");
    ASSERT_NE(path, nullptr) << "run through on_xvfb.sh";
    root_ = ReadXwd(path);
    ASSERT_GT(root_.width, 0);
    display_ = OpenWin32Display();
  }
  RootPicture root_;
  std::unique_ptr<WindowSystemPath> display_;
};

TEST_F(Win32Display, MetricsAreTheXServers) {
  EXPECT_EQ(display_->ScreenSize().width, root_.width);
  EXPECT_EQ(display_->ScreenSize().height, root_.height);
  EXPECT_EQ(display_->DesktopRect(), (Rect{0, 0, root_.width, root_.height}));
  const TBitmap bitmap = display_->NewBitmap();
  EXPECT_EQ(bitmap.BitsPerPixel(), root_.format.bitsPerPixel);
  EXPECT_EQ(display_->BitsPerPixel(), root_.format.bitsPerPixel);
}

TEST_F(Win32Display, DesktopCaptureEqualsTheRootWindow) {
  TBitmap bitmap = display_->NewBitmap();
  ASSERT_EQ(bitmap.Format().redMask, root_.format.redMask);
  ASSERT_EQ(bitmap.Format().greenMask, root_.format.greenMask);
  ASSERT_EQ(bitmap.Format().blueMask, root_.format.blueMask);
  // The tile's first row starts with its foreground and ends with its background.
  ASSERT_NE(root_.At(0, 0), root_.At(15, 0)) << "the root was not painted";
  bitmap.SetSize(root_.width, root_.height);
  EXPECT_EQ(display_->ReadPixels(display_->DesktopRect(), bitmap),
            (Rect{0, 0, root_.width, root_.height}));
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
TEST_F(Win32Display, ASourcePastTheDesktopIsClipped) {
  TBitmap bitmap = display_->NewBitmap();
  bitmap.SetSize(40, 25);
  const Rect written = display_->ReadPixels({-10, -5, 30, 20}, bitmap);
  EXPECT_EQ(written, (Rect{10, 5, 40, 25}));
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t expected = x >= 10 && y >= 5 ? root_.At(x - 10, y - 5) : bitmap.WhiteValue();
      ASSERT_EQ(ColourBits(bitmap.GetPixel(x, y), root_.format), ColourBits(expected, root_.format))
          << x << "," << y;
    }
  }
  EXPECT_EQ(display_->ReadPixels({root_.width, 0, root_.width + 5, 5}, bitmap), Rect{});
}

TEST_F(Win32Display, CursorIsOnTheDesktop) {
  const auto cursor = display_->Cursor();
  ASSERT_TRUE(cursor.has_value());
  EXPECT_GE(cursor->x, 0);
  EXPECT_LT(cursor->x, root_.width);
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

TEST_F(Win32Display, ForegroundWindowAndItsAreas) {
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
  EXPECT_EQ(OpenWin32PrintScreen()->KeyState(), 0);
}

}  // namespace
}  // namespace pruvo
