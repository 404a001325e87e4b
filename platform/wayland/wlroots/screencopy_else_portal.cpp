// SPDX-License-Identifier: MIT
// The path of wlroots' desktops: screencopy, and the portal where a copy fails.
#include <type_traits>

#include "core/exceptions.h"
#include "platform/wayland/capture_paths.h"
#include "platform/wayland/portal/portal_path.h"
#include "platform/wayland/wlroots/screencopy_path.h"

namespace pruvo {

namespace {

// Screencopy while it gives pictures; the portal for a copy that fails (a turned output, an
// unknown pixel format), and for good once the compositor's connection broke.
class ScreencopyElsePortal final : public WaylandPath {
 public:
  ScreencopyElsePortal(std::shared_ptr<WlrScreencopy> screencopy, std::optional<SwayPlaces> sway,
                       const OutputLayout& layout)
      : WaylandPath(layout),
        screencopy_(std::make_unique<ScreencopyPath>(std::move(screencopy), sway)),
        portal_(layout, std::move(sway)) {}

  CaptureAbilities Abilities() const override {
    return screencopy_ ? screencopy_->Abilities() : portal_.Abilities();
  }

  Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) override {
    if (const auto read =
            ThroughScreencopy([&] { return screencopy_->Take(request, sizer, bitmap); })) {
      return *read;
    }
    return portal_.Take(request, sizer, bitmap);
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

std::unique_ptr<CapturePath> OpenScreencopyPath() {
  std::shared_ptr<WlrScreencopy> screencopy = WlrScreencopy::Open();
  if (!screencopy) return nullptr;
  const OutputLayout layout(screencopy);
  return std::make_unique<ScreencopyElsePortal>(std::move(screencopy),
                                                SwayPlaces::FromEnvironment(layout), layout);
}

}  // namespace pruvo
