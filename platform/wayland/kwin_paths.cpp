// SPDX-License-Identifier: MIT
// Shots on KDE Plasma: KWin's own screenshots where KWin lets the program use them, else the
// portal's picture cropped to the place KWin's script tells.
#include "platform/core/exceptions.h"
#include "platform/wayland/capture_paths.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/kwin_active_window.h"
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/portal_path.h"

namespace pruvo {

namespace {

class KWinScreenShotPath final : public WaylandDisplay {
 public:
  explicit KWinScreenShotPath(std::unique_ptr<KWinScreenShot> kwin)
      : WaylandDisplay(OutputLayout()), kwin_(std::move(kwin)) {}

  // KWin tells no client the panel's place, nor the pointer's: it draws its image on request.
  CaptureAbilities Abilities() const override {
    return WaylandAbilities(true, false, PointerInPictures::OnRequest);
  }

  Rect Take(const CaptureRequest& request, PictureFrame& frame, TBitmap& bitmap) override {
    if (request.target != CaptureTarget::Desktop) {
      // KWin gives the window's picture, not its place: the picture lies at the desktop's
      // corner. With no active window the shot takes the whole desktop.
      const QImage window = kwin_->ActiveWindow(request.target == CaptureTarget::WindowWithFrame,
                                                request.drawPointer);
      if (!window.isNull()) {
        const Rect place = PictureAt(DesktopRect(), window.width(), window.height());
        const Rect source = frame.Frame(place, std::nullopt);
        if (bitmap.Empty()) return {};
        return CopyPicture(window, source, place, bitmap);
      }
    }
    const Rect source = frame.Frame(DesktopRect(), std::nullopt);
    if (bitmap.Empty()) return {};
    return CopyPicture(kwin_->Workspace(request.drawPointer), source, DesktopRect(), bitmap);
  }

  // KWin answers at once: there is nothing to start.
  void PrepareCapture() override {}

 private:
  std::unique_ptr<KWinScreenShot> kwin_;
};

class KWinPortalPath final : public PortalPath {
 public:
  KWinPortalPath() : PortalPath(OutputLayout(), std::nullopt) {}

  // Plasma's portal draws the pointer into every picture it gives.
  CaptureAbilities Abilities() const override {
    return WaylandAbilities(true, false, PointerInPictures::InEveryPicture);
  }

 protected:
  std::optional<Rect> WindowPlace(bool withFrame) override {
    const auto place = KWinActiveWindow();
    if (!place) return std::nullopt;
    return withFrame ? place->frame : place->client;
  }
};

}  // namespace

std::unique_ptr<Display> OpenKWinScreenShotPath() {
  auto kwin = KWinScreenShot::Open();
  if (!kwin) return nullptr;
  return std::make_unique<KWinScreenShotPath>(std::move(kwin));
}

std::unique_ptr<Display> OpenKWinPortalPath() {
  return std::make_unique<KWinPortalPath>();
}

}  // namespace pruvo
