// SPDX-License-Identifier: MIT
// What every capture path of a Wayland session shares: the screens as the toolkit has them (its
// application object must exist), or as screencopy has them where it is the path.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/capture_path.h"
#include "platform/wayland/wlroots/wlr_screencopy.h"

namespace pruvo {

// The outputs' places in device pixels, as the desktop's pictures have them: screencopy's while
// its connection stands (their fractional scales too), else the toolkit's screens (whose scales
// are whole numbers).
class OutputLayout {
 public:
  explicit OutputLayout(std::shared_ptr<WlrScreencopy> screencopy = nullptr)
      : screencopy_(std::move(screencopy)) {}

  Size PrimarySize();
  // Every output at its place: the portal's picture covers exactly this.
  Rect Desktop();
  // A rectangle in layout units brought to device pixels as the output it lies on is, so that it
  // lines up with the picture on a scaled output.
  Rect LayoutToDevice(const Rect& r);

 private:
  std::vector<WlrScreencopy::Place> CopiedOutputs();

  std::shared_ptr<WlrScreencopy> screencopy_;
};

// What a Wayland path can do: the active window (and its frame) and the task bar where the
// desktop tells their places; never the pointer's position, its image drawn as `pointerImage`
// says.
inline CaptureAbilities WaylandAbilities(bool window, bool taskBar,
                                         PointerInPictures pointerImage) {
  CaptureAbilities can;
  can.window = can.frame = window;
  can.taskBar = taskBar;
  can.pointerPosition = false;
  can.pointerImage = pointerImage;
  return can;
}

// A Wayland session's display: its screens, 32-bit pictures, and no pointer to read (Wayland
// tells no client where it is). Each capture path derives from it.
class WaylandPath : public CapturePath {
 public:
  explicit WaylandPath(OutputLayout layout) : layout_(std::move(layout)) {}

  Size ScreenSize() override { return layout_.PrimarySize(); }
  Rect DesktopRect() override { return layout_.Desktop(); }
  TBitmap NewBitmap() override { return TBitmap(PixelFormat::Rgb32()); }
  int BitsPerPixel() override { return 32; }
  std::optional<CursorImage> Cursor() override { return std::nullopt; }

 protected:
  OutputLayout& Layout() { return layout_; }

 private:
  OutputLayout layout_;
};

}  // namespace pruvo
