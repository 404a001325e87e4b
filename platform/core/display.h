// SPDX-License-Identifier: MIT
// The display: screen metrics, windows, the task bar, pixels and the cursor. Each backend in
// platform/ has its own factory; nothing outside platform/ sees an X11 header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/bitmap.h"

namespace pruvo {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle that holds both.
inline Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// What both hold; of no width or height where they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// `r` measured from `origin`'s top-left corner.
inline Rect RelativeTo(const Rect& r, const Rect& origin) {
  return {r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

// What a read of `source` into `bitmap` (the source's top-left at the bitmap's) can take from a
// picture lying at `picture`: within all three, in the source's coordinates.
inline Rect ReadArea(const Rect& source, const Rect& picture, const TBitmap& bitmap) {
  return Intersect(
      Intersect(source, picture),
      {source.left, source.top, source.left + bitmap.Width(), source.top + bitmap.Height()});
}

struct Size {
  int width = 0, height = 0;
};

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The mouse cursor as the server shows it: position, hotspot and premultiplied ARGB image.
struct CursorImage {
  int x = 0, y = 0;
  int xhot = 0, yhot = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // width * height, rows top-down
  // X11 has no "hidden" flag: a wholly transparent image counts as hidden.
  bool Hidden() const {
    return std::all_of(argb.begin(), argb.end(), [](uint32_t p) { return (p >> 24) == 0; });
  }
};

using WindowId = unsigned long;

class Display {
 public:
  Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  virtual ~Display() = default;

  // The primary monitor's size.
  virtual Size ScreenSize() = 0;
  // The primary monitor in root coordinates: the monitor the desktop marks primary, else its
  // first monitor, else the whole root window.
  virtual Rect PrimaryMonitor() {
    const Size size = ScreenSize();
    return {0, 0, size.width, size.height};
  }
  // The desktop's logical pixels per inch, the resolution its fonts are sized for: the one the
  // desktop sets (X11's Xft.dpi resource), else the toolkit's (SetToolkitPixelsPerInch), else
  // the common 96.
  virtual int PixelsPerInchY() { return toolkitPixelsPerInch_ > 0 ? toolkitPixelsPerInch_ : 96; }
  // The toolkit's logical pixels per inch, for when the desktop sets none; 0 when it has none.
  void SetToolkitPixelsPerInch(int pixelsPerInch) { toolkitPixelsPerInch_ = pixelsPerInch; }
  // The root window: every monitor at its true place.
  virtual Rect DesktopRect() = 0;

  // An empty bitmap in the display's own format, with the colormap as palette on a palette
  // display.
  virtual TBitmap NewBitmap() = 0;
  virtual int BitsPerPixel() = 0;

  // The active window (_NET_ACTIVE_WINDOW), if any.
  virtual std::optional<WindowId> ForegroundWindow() = 0;
  // A window's rectangle in root coordinates, with its frame or only its own (client) area.
  virtual std::optional<Rect> WindowRect(WindowId window, bool withFrame) = 0;
  // The task bar: the largest viewable dock window, in root coordinates.
  virtual std::optional<Rect> TaskBarRect() = 0;

  // Copies the root window's pixels of `source` (root coordinates) into `bitmap` with the
  // source's top-left corner at the bitmap's. Whatever lies outside the root window or the
  // bitmap is not touched. Returns the part of the bitmap written; raises Exception when the
  // screen cannot be read.
  virtual Rect ReadPixels(const Rect& source, TBitmap& bitmap) = 0;

  virtual std::optional<CursorImage> Cursor() = 0;
  // Whether the display tells the pointer's position at all (Wayland does not).
  virtual bool ReadsPointer() const { return true; }
  // Where it does not: whether the compositor draws the pointer into the pictures itself.
  enum class PointerInPictures { Never, OnRequest, InEveryPicture };
  virtual PointerInPictures PointerDrawn() const { return PointerInPictures::Never; }
  // Asks for the pointer's image in the pictures that follow, where it is drawn on request.
  virtual void DrawPointer(bool) {}

  // What the user must do before shots can work on this desktop (answer its question whether
  // programs may take screenshots), for the window to show; empty when nothing. Asked at start
  // and again after each shot.
  virtual std::string PermissionNote() { return {}; }

  // Makes the first shot as fast as the later ones: sets up the pixel transfer and touches its
  // memory once.
  virtual void PrepareCapture() = 0;

 private:
  int toolkitPixelsPerInch_ = 0;
};

}  // namespace pruvo
