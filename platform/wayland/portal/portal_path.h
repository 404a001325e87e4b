// SPDX-License-Identifier: MIT
// Shots through the desktop's Screenshot portal: the portal's picture of the whole desktop,
// cropped to the part a request covers. The desktops whose portal needs a helper (KWin's script
// for the active window, GNOME's permission) derive their own paths from this one.
#pragma once

#include <optional>

#include "platform/wayland/portal/screenshot_portal.h"
#include "platform/wayland/wayland_path.h"
#include "platform/wayland/wlroots/sway_places.h"

namespace pruvo {

class PortalPath : public WaylandPath {
 public:
  // With sway's windows and bars where `sway` is given.
  PortalPath(OutputLayout layout, std::optional<SwayPlaces> sway)
      : WaylandPath(std::move(layout)), sway_(std::move(sway)) {}

  CaptureAbilities Abilities() const override;
  Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) override;
  void PrepareCapture() override { portal_.Wake(); }

 protected:
  // The active window's place in device pixels; none where the desktop does not tell it.
  virtual std::optional<Rect> WindowPlace(bool withFrame);
  // The portal's picture of the desktop.
  virtual PortalFile TakePicture() { return portal_.Take(); }

  ScreenshotPortal& Portal() { return portal_; }

 private:
  std::optional<SwayPlaces> sway_;
  ScreenshotPortal portal_;
};

}  // namespace pruvo
