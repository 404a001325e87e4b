// SPDX-License-Identifier: MIT
#include "platform/core/display.h"

namespace pruvo {

Rect FrameRequest(const CaptureRequest& request, const Rect& desktop, PictureFrame& frame,
                  const std::function<std::optional<Rect>(bool withFrame)>& window,
                  const std::function<std::optional<Rect>()>& taskBar) {
  if (request.target != CaptureTarget::Desktop) {
    // With no active window the shot takes the whole desktop.
    const auto place = window(request.target == CaptureTarget::WindowWithFrame);
    // A window target never passes on a bar place, even when no window is found and the desktop
    // stands in: withoutTaskBar counts only for a Desktop target.
    return frame.Frame(place.value_or(desktop), std::nullopt);
  }
  return frame.Frame(desktop, request.withoutTaskBar ? taskBar() : std::nullopt);
}

Rect WindowSystemPath::Take(const CaptureRequest& request, PictureFrame& frame, TBitmap& bitmap) {
  const Rect source = FrameRequest(
      request, DesktopRect(), frame,
      [this](bool withFrame) -> std::optional<Rect> {
        // The lookup can come back empty in two ways, with no active window or with no rectangle
        // for it; both reach value_or in FrameRequest and turn into a desktop shot.
        const auto window = ForegroundWindow();
        if (!window) return std::nullopt;
        return WindowRect(*window, withFrame);
      },
      [this] { return TaskBarRect(); });
  if (bitmap.Empty()) return {};
  return ReadPixels(source, bitmap);
}

}  // namespace pruvo
