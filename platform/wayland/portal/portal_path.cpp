// SPDX-License-Identifier: MIT
#include "platform/wayland/portal/portal_path.h"

#include "platform/wayland/capture_paths.h"
#include "platform/wayland/desktop_picture.h"

namespace pruvo {

// Window and panel are both offered exactly when sway's places are held.
CaptureAbilities PortalPath::Abilities() const {
  return WaylandAbilities(sway_.has_value(), sway_.has_value(), PointerInPictures::Never);
}

std::optional<Rect> PortalPath::WindowPlace(bool withFrame) {
  return sway_ ? sway_->FocusedWindow(withFrame) : std::nullopt;
}

Rect PortalPath::Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) {
  // The lambda calls the virtual WindowPlace, so a derived path's own lookup decides the crop.
  const Rect source = FitRequest(
      request, DesktopRect(), sizer, [this](bool withFrame) { return WindowPlace(withFrame); },
      [this] { return sway_ ? sway_->PrimaryBar() : std::nullopt; });
  // Leaving here, before TakePicture, spares the portal a request whose picture would have nowhere
  // to go.
  if (bitmap.Empty()) return {};
  // Must outlive the read below: its destructor removes the portal's file, also when reading
  // throws.
  const PortalFile file = TakePicture();
  // The picture's top-left pixel is the desktop's top-left corner.
  return ReadPictureFile(file.Path(), source, DesktopRect(), bitmap);
}

std::unique_ptr<CapturePath> OpenPortalPath() {
  OutputLayout layout;
  return std::make_unique<PortalPath>(layout, SwayPlaces::FromEnvironment(layout));
}

}  // namespace pruvo
