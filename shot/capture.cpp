// SPDX-License-Identifier: MIT
#include "shot/capture.h"

namespace pruvo {

namespace {

// Takes the task bar off the edge it is docked at. A bar at least as wide as high lies along
// the top or bottom edge, otherwise along the left or right one.
Rect WithoutTaskBar(Rect desktop, const Rect& bar) {
  if (bar.Width() >= bar.Height()) {
    if (bar.top + bar.bottom < desktop.top + desktop.bottom) {
      desktop.top += bar.Height();
    } else {
      desktop.bottom -= bar.Height();
    }
  } else if (bar.left + bar.right < desktop.left + desktop.right) {
    desktop.left += bar.Width();
  } else {
    desktop.right -= bar.Width();
  }
  return desktop;
}

}  // namespace

Rect CaptureRect(const ShotControls& controls, Display& display) {
  const Rect desktop = display.DesktopRect();
  const Source source = controls.CaptureSource();
  if (source != Source::Desktop) {
    // With no active window the shot takes the whole desktop.
    if (const auto window = display.ForegroundWindow()) {
      if (const auto rect = display.WindowRect(*window, source == Source::WindowWithFrame))
        return *rect;
    }
    return desktop;
  }
  if (controls.RemoveTaskBar()) {
    if (const auto bar = display.TaskBarRect()) return WithoutTaskBar(desktop, *bar);
  }
  return desktop;
}

Point CaptureScreen(TBitmap& bitmap, const ShotControls& controls, Display& display) {
  const Size screen = display.ScreenSize();
  if (screen.width == 0 || screen.height == 0) return {};
  // A compositor that draws the pointer itself draws it when the marker asks for its image.
  display.DrawPointer(controls.IncludeCursor() && controls.Marker() == MarkerKind::Cursor);
  const Rect rect = CaptureRect(controls, display);
  const Rect desktop = display.DesktopRect();
  // A desktop picture starts at its rectangle's corner, which lies left of or above the screen's
  // origin where a monitor does: the marks' screen positions move with it.
  const Point origin =
      controls.CaptureSource() == Source::Desktop ? Point{-rect.left, -rect.top} : Point{};
  const bool inside = rect.left >= desktop.left && rect.top >= desktop.top &&
                      rect.right <= desktop.right && rect.bottom <= desktop.bottom;
  // Every pixel is copied when the rectangle lies on the screen; otherwise the rest stays white.
  if (inside) {
    bitmap.SetSizeUnfilled(rect.Width(), rect.Height());
  } else {
    bitmap.SetWidth(rect.Width());
    bitmap.SetHeight(rect.Height());
  }
  if (bitmap.Empty()) return origin;
  const Rect read = display.ReadPixels(rect, bitmap);
  // The screen can shrink between sizing the picture and reading it: what the read did not
  // reach is white, as beyond the screen's edge.
  if (inside && !(read == Rect{0, 0, bitmap.Width(), bitmap.Height()})) {
    const uint32_t white = bitmap.WhiteValue();
    for (int y = 0; y < bitmap.Height(); ++y) {
      if (y < read.top || y >= read.bottom) {
        bitmap.FillRow(y, 0, bitmap.Width(), white);
      } else {
        bitmap.FillRow(y, 0, read.left, white);
        bitmap.FillRow(y, read.right, bitmap.Width(), white);
      }
    }
  }
  return origin;
}

}  // namespace pruvo
