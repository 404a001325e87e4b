// SPDX-License-Identifier: MIT
// Shots on wlroots' desktops: the compositor's screencopy straight into the shot's memory, with
// sway's windows and bars where sway runs.
#pragma once

#include <memory>
#include <optional>

#include "platform/wayland/wayland_path.h"
#include "platform/wayland/wlroots/sway_places.h"
#include "platform/wayland/wlroots/wlr_screencopy.h"

namespace pruvo {

class ScreencopyPath final : public WaylandPath {
 public:
  ScreencopyPath(std::shared_ptr<WlrScreencopy> screencopy, std::optional<SwayPlaces> sway)
      : WaylandPath(OutputLayout(screencopy)),
        screencopy_(std::move(screencopy)),
        sway_(std::move(sway)) {}

  // The compositor draws the pointer's image into a copy when asked (overlay_cursor).
  CaptureAbilities Abilities() const override {
    return WaylandAbilities(sway_.has_value(), sway_.has_value(), PointerInPictures::OnRequest);
  }

  Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) override {
    const Rect source = FitRequest(
        request, DesktopRect(), sizer,
        [this](bool withFrame) { return sway_ ? sway_->FocusedWindow(withFrame) : std::nullopt; },
        [this] { return sway_ ? sway_->PrimaryBar() : std::nullopt; });
    if (bitmap.Empty()) return {};
    return screencopy_->Read(source, bitmap, request.drawPointer);
  }

  void PrepareCapture() override { screencopy_->Prepare(); }

  bool Connected() const { return screencopy_->Connected(); }

 private:
  std::shared_ptr<WlrScreencopy> screencopy_;
  std::optional<SwayPlaces> sway_;
};

}  // namespace pruvo
