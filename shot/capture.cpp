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
  const int source = controls.CaptureSource();
  if (source == 1 || source == 2) {
    // With no active window the shot takes the whole desktop.
    if (const auto window = display.ForegroundWindow()) {
      if (const auto rect = display.WindowRect(*window, source == 1)) return *rect;
    }
    return desktop;
  }
  if (controls.RemoveTaskBar()) {
    if (const auto bar = display.TaskBarRect()) return WithoutTaskBar(desktop, *bar);
  }
  return desktop;
}

void CaptureScreen(TBitmap& bitmap, const ShotControls& controls, Display& display) {
  const Size screen = display.ScreenSize();
  if (screen.width == 0 || screen.height == 0) return;
  const Rect rect = CaptureRect(controls, display);
  const Rect desktop = display.DesktopRect();
  const bool inside = rect.left >= desktop.left && rect.top >= desktop.top &&
                      rect.right <= desktop.right && rect.bottom <= desktop.bottom;
  // Every pixel is copied when the rectangle lies on the screen; otherwise the rest stays white.
  if (inside) {
    bitmap.SetSizeUnfilled(rect.Width(), rect.Height());
  } else {
    bitmap.SetWidth(rect.Width());
    bitmap.SetHeight(rect.Height());
  }
  if (bitmap.Empty()) return;
  display.ReadPixels(rect, bitmap, 0, 0);
}

}  // namespace pruvo
