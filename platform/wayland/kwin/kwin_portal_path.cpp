// SPDX-License-Identifier: MIT
// Shots on KDE Plasma where KWin's own screenshots are not to be had: the portal's picture,
// cropped to the active window's place that KWin's script tells.
#include "platform/wayland/capture_paths.h"
#include "platform/wayland/kwin/kwin_active_window.h"
#include "platform/wayland/portal/portal_path.h"

namespace pruvo {

namespace {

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

std::unique_ptr<CapturePath> OpenKWinPortalPath() {
  return std::make_unique<KWinPortalPath>();
}

}  // namespace pruvo
