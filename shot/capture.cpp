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

// Sizes the shot's bitmap for the rectangle it covers: the place the path tells, without the
// task bar where it tells one.
class ShotSizer final : public PictureSizer {
 public:
  ShotSizer(TBitmap& bitmap, const Rect& desktop) : bitmap_(bitmap), desktop_(desktop) {}

  Rect Fit(const Rect& place, const std::optional<Rect>& taskBar) override {
    covered_ = taskBar ? WithoutTaskBar(place, *taskBar) : place;
    // Every pixel is copied when the rectangle lies on the screen; otherwise the rest stays
    // white.
    if (Inside()) {
      bitmap_.SetSizeUnfilled(covered_.Width(), covered_.Height());
    } else {
      bitmap_.SetWidth(covered_.Width());
      bitmap_.SetHeight(covered_.Height());
    }
    return covered_;
  }

  const Rect& Covered() const { return covered_; }
  bool Inside() const {
    return covered_.left >= desktop_.left && covered_.top >= desktop_.top &&
           covered_.right <= desktop_.right && covered_.bottom <= desktop_.bottom;
  }

 private:
  TBitmap& bitmap_;
  Rect desktop_;
  Rect covered_;
};

CaptureRequest RequestOf(const ShotControls& controls) {
  CaptureRequest request;
  switch (controls.CaptureSource()) {
    case Source::Desktop:
      request.target = CaptureTarget::Desktop;
      break;
    case Source::WindowWithFrame:
      request.target = CaptureTarget::WindowWithFrame;
      break;
    case Source::WindowWithoutFrame:
      request.target = CaptureTarget::Window;
      break;
  }
  request.withoutTaskBar = controls.RemoveTaskBar();
  // A desktop that draws the pointer itself draws it when the marker asks for its image.
  request.drawPointer = controls.IncludeCursor() && controls.Marker() == MarkerKind::Cursor;
  return request;
}

}  // namespace

Point CaptureScreen(TBitmap& bitmap, const ShotControls& controls, CapturePath& display) {
  const Size screen = display.ScreenSize();
  if (screen.width == 0 || screen.height == 0) return {};
  const Rect desktop = display.DesktopRect();
  ShotSizer sizer(bitmap, desktop);
  const Rect read = display.Take(RequestOf(controls), sizer, bitmap);
  const Rect& rect = sizer.Covered();
  // A desktop picture starts at its rectangle's corner, which lies left of or above the screen's
  // origin where a monitor does: the marks' screen positions move with it.
  const Point origin =
      controls.CaptureSource() == Source::Desktop ? Point{-rect.left, -rect.top} : Point{};
  if (bitmap.Empty()) return origin;
  // The screen can shrink between sizing the picture and reading it: what the read did not
  // reach is white, as beyond the screen's edge.
  if (sizer.Inside() && !(read == Rect{0, 0, bitmap.Width(), bitmap.Height()})) {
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
