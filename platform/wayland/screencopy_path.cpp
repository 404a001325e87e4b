// SPDX-License-Identifier: MIT
// Shots on wlroots' desktops: the compositor's screencopy straight into the shot's memory, with
// sway's windows and bars; the portal where a copy fails.
#include <type_traits>

#include "platform/core/exceptions.h"
#include "platform/wayland/capture_paths.h"
#include "platform/wayland/portal_path.h"

namespace pruvo {

namespace {

class ScreencopyPath final : public WaylandDisplay {
 public:
  ScreencopyPath(std::shared_ptr<WlrScreencopy> screencopy, std::optional<SwayPlaces> sway)
      : WaylandDisplay(OutputLayout(screencopy)),
        screencopy_(std::move(screencopy)),
        sway_(std::move(sway)) {}

  // The compositor draws the pointer's image into a copy when asked (overlay_cursor).
  CaptureAbilities Abilities() const override {
    return WaylandAbilities(sway_.has_value(), sway_.has_value(), PointerInPictures::OnRequest);
  }

  Rect Take(const CaptureRequest& request, PictureFrame& frame, TBitmap& bitmap) override {
    const Rect source = FrameRequest(
        request, DesktopRect(), frame,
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

// Screencopy while it gives pictures; the portal for a copy that fails (a turned output, an
// unknown pixel format), and for good once the compositor's connection broke.
class ScreencopyElsePortal final : public WaylandDisplay {
 public:
  ScreencopyElsePortal(std::shared_ptr<WlrScreencopy> screencopy, std::optional<SwayPlaces> sway,
                       const OutputLayout& layout)
      : WaylandDisplay(layout),
        screencopy_(std::make_unique<ScreencopyPath>(std::move(screencopy), sway)),
        portal_(layout, std::move(sway)) {}

  CaptureAbilities Abilities() const override {
    return screencopy_ ? screencopy_->Abilities() : portal_.Abilities();
  }

  Rect Take(const CaptureRequest& request, PictureFrame& frame, TBitmap& bitmap) override {
    if (const auto read =
            ThroughScreencopy([&] { return screencopy_->Take(request, frame, bitmap); })) {
      return *read;
    }
    return portal_.Take(request, frame, bitmap);
  }

  void PrepareCapture() override {
    if (ThroughScreencopy([&] {
          screencopy_->PrepareCapture();
          return true;
        })) {
      return;
    }
    portal_.PrepareCapture();
  }

 private:
  // What `copy` gives through screencopy; none where the copy fails, and then the portal takes
  // over. A connection that broke is not tried again.
  template <typename Copy>
  std::optional<std::invoke_result_t<Copy>> ThroughScreencopy(Copy copy) {
    if (!screencopy_) return std::nullopt;
    try {
      return copy();
    } catch (const EOutOfMemory&) {
      throw;
    } catch (const Exception&) {
      if (!screencopy_->Connected()) screencopy_.reset();
      return std::nullopt;
    }
  }

  std::unique_ptr<ScreencopyPath> screencopy_;
  PortalPath portal_;
};

}  // namespace

std::unique_ptr<Display> OpenScreencopyPath() {
  std::shared_ptr<WlrScreencopy> screencopy = WlrScreencopy::Open();
  if (!screencopy) return nullptr;
  const OutputLayout layout(screencopy);
  return std::make_unique<ScreencopyElsePortal>(std::move(screencopy),
                                                SwayPlaces::FromEnvironment(layout), layout);
}

}  // namespace pruvo
