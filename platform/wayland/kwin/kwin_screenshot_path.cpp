// SPDX-License-Identifier: MIT
// Shots on KDE Plasma through KWin's own screenshots, where KWin lets the program use them.
#include "core/exceptions.h"
#include "platform/wayland/capture_paths.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/kwin/kwin_screenshot.h"
#include "platform/wayland/wayland_path.h"

namespace pruvo {

namespace {

class KWinScreenShotPath final : public WaylandPath {
 public:
  explicit KWinScreenShotPath(std::unique_ptr<KWinScreenShot> kwin)
      : WaylandPath(OutputLayout()), kwin_(std::move(kwin)) {}

  // KWin tells no client the panel's place, nor the pointer's: it draws its image on request.
  CaptureAbilities Abilities() const override {
    return WaylandAbilities(true, false, PointerInPictures::OnRequest);
  }

  Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) override {
    if (request.target != CaptureTarget::Desktop) {
      // KWin gives the window's picture, not its place: the picture lies at the desktop's
      // corner. With no active window the shot takes the whole desktop.
      const QImage window = kwin_->ActiveWindow(request.target == CaptureTarget::WindowWithFrame,
                                                request.drawPointer);
      if (!window.isNull()) {
        const Rect place = PictureAt(DesktopRect(), window.width(), window.height());
        const Rect source = sizer.Fit(place, std::nullopt);
        if (bitmap.Empty()) return {};
        return CopyPicture(window, source, place, bitmap);
      }
    }
    const Rect source = sizer.Fit(DesktopRect(), std::nullopt);
    if (bitmap.Empty()) return {};
    return CopyPicture(kwin_->Workspace(request.drawPointer), source, DesktopRect(), bitmap);
  }

  // KWin answers at once: there is nothing to start.
  void PrepareCapture() override {}

 private:
  std::unique_ptr<KWinScreenShot> kwin_;
};

}  // namespace

std::unique_ptr<CapturePath> OpenKWinScreenShotPath() {
  auto kwin = KWinScreenShot::Open();
  if (!kwin) return nullptr;
  return std::make_unique<KWinScreenShotPath>(std::move(kwin));
}

}  // namespace pruvo
