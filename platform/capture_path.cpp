// SPDX-License-Identifier: MIT
#include "platform/capture_path.h"

namespace pruvo {

// At most one of the two queries runs: window for a window target, taskBar for a desktop shot that
// asks the bar off. A plain desktop shot runs neither, and the sizer is called exactly once on
// each path.
Rect FitRequest(const CaptureRequest& request, const Rect& desktop, PictureSizer& sizer,
                const std::function<std::optional<Rect>(bool withFrame)>& window,
                const std::function<std::optional<Rect>()>& taskBar) {
  if (request.target != CaptureTarget::Desktop) {
    // With no active window the shot takes the whole desktop.
    const auto place = window(request.target == CaptureTarget::WindowWithFrame);
    return sizer.Fit(place.value_or(desktop), std::nullopt);
  }
  return sizer.Fit(desktop, request.withoutTaskBar ? taskBar() : std::nullopt);
}

Rect WindowSystemPath::Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) {
  const Rect source = FitRequest(
      request, DesktopRect(), sizer,
      [this](bool withFrame) -> std::optional<Rect> {
        const auto window = ForegroundWindow();
        if (!window) return std::nullopt;
        return WindowRect(*window, withFrame);
      },
      [this] { return TaskBarRect(); });
  // The sizer runs inside FitRequest, so the bitmap has its size only from here on; testing it
  // earlier would see the state before the fit.
  if (bitmap.Empty()) return {};
  return ReadPixels(source, bitmap);
}

}  // namespace pruvo
