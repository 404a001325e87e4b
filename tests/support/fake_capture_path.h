// SPDX-License-Identifier: MIT
// The display the unit tests shoot, a window system's path: a 1920 x 1080 screen whose pixel at
// (x, y) is x + 4096 * y (or what `pixel` says), with an active window, a task bar and a cursor
// when the test sets them, and a read that can fail or see a screen that shrank.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>

#include "core/exceptions.h"
#include "platform/capture_path.h"

namespace pruvo::test {

class FakeCapturePath : public WindowSystemPath {
 public:
  Rect root{0, 0, 1920, 1080};
  std::function<uint32_t(int x, int y)> pixel = [](int x, int y) {
    return uint32_t(x + 4096 * y) & 0xFFFFFF;
  };
  std::optional<WindowId> foreground = 7;
  Rect frame{92, 20, 508, 358}, client{100, 50, 500, 350};
  std::optional<Rect> taskBar;
  std::optional<CursorImage> cursor;
  // The screen as the read sees it; smaller than `root` when it shrank after the shot sized its
  // picture.
  std::optional<Rect> readable;
  bool readFails = false;
  int reads = 0, cursorReads = 0;
  // The rectangle the last read copied: what the shot covers.
  Rect lastSource;

  Size ScreenSize() override { return {root.Width(), root.Height()}; }
  Rect DesktopRect() override { return root; }
  TBitmap NewBitmap() override { return TBitmap(PixelFormat::Rgb32()); }
  int BitsPerPixel() override { return 32; }
  std::optional<WindowId> ForegroundWindow() override { return foreground; }
  std::optional<Rect> WindowRect(WindowId, bool withFrame) override {
    return withFrame ? frame : client;
  }
  std::optional<Rect> TaskBarRect() override { return taskBar; }
  Rect ReadPixels(const Rect& source, TBitmap& bitmap) override {
    ++reads;
    lastSource = source;
    if (readFails) throw Exception("Cannot read the screen");
    const Rect screen = readable.value_or(root);
    Rect written{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = std::max(source.top, screen.top); y < std::min(source.bottom, screen.bottom);
         ++y) {
      for (int x = std::max(source.left, screen.left); x < std::min(source.right, screen.right);
           ++x) {
        const int bx = x - source.left, by = y - source.top;
        if (bx < 0 || by < 0 || bx >= bitmap.Width() || by >= bitmap.Height()) continue;
        bitmap.SetPixel(bx, by, pixel(x, y));
        written = {std::min(written.left, bx), std::min(written.top, by),
                   std::max(written.right, bx + 1), std::max(written.bottom, by + 1)};
      }
    }
    return written.left < written.right ? written : Rect{};
  }
  std::optional<CursorImage> Cursor() override {
    ++cursorReads;
    return cursor;
  }
  void PrepareCapture() override {}
};

}  // namespace pruvo::test
