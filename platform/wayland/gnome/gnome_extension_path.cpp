// SPDX-License-Identifier: MIT
// Shots on GNOME through the program's own GNOME Shell extension: the shell's picture of the
// desktop or of the focused window, with or without its frame, the pointer's image drawn in on
// request and its place told, and the top bar's place. No question is asked: the extension
// answers the installed program alone.
#include "platform/wayland/capture_paths.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/gnome/gnome_shell_extension.h"
#include "platform/wayland/wayland_path.h"

namespace pruvo {

namespace {

// The shell's places count from the desktop's top-left corner.
Rect OnDesktop(const Rect& r, const Rect& desktop) {
  return {r.left + desktop.left, r.top + desktop.top, r.right + desktop.left,
          r.bottom + desktop.top};
}

class GnomeExtensionPath final : public WaylandPath {
 public:
  explicit GnomeExtensionPath(std::shared_ptr<GnomeShellExtension> shell)
      : WaylandPath(OutputLayout()), shell_(std::move(shell)) {}

  Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) override {
    pointer_.reset();
    const Rect desktop = DesktopRect();
    std::optional<GnomeShellExtension::Picture> picture;
    const Rect source = FitRequest(
        request, desktop, sizer,
        [&](bool withFrame) -> std::optional<Rect> {
          picture = shell_->Capture(true, withFrame, request.drawPointer);
          if (!picture) return std::nullopt;
          return OnDesktop(picture->place, desktop);
        },
        [&]() -> std::optional<Rect> {
          const auto bar = shell_->TopBar();
          if (!bar) return std::nullopt;
          return OnDesktop(*bar, desktop);
        });
    if (bitmap.Empty()) return {};
    // With no focused window the shot takes the whole desktop.
    if (!picture) picture = shell_->Capture(false, false, request.drawPointer);
    pointer_ = CursorImage{};
    pointer_->positionOnly = true;
    pointer_->x = picture->pointer.x + desktop.left;
    pointer_->y = picture->pointer.y + desktop.top;
    const std::span<const uint8_t> rows(
        picture->rgba.get(), size_t(picture->place.Width()) * size_t(picture->place.Height()) * 4);
    return CopyRgbaPicture(rows, picture->place.Width(), picture->place.Height(), source,
                           OnDesktop(picture->place, desktop), bitmap);
  }

  // The pointer's place when the last picture was taken, for the dot; its image is the shell's
  // to draw, so there is none.
  std::optional<CursorImage> Cursor() override { return pointer_; }

  // The shell tells the pointer's place but shows no program its image: it draws it on request.
  CaptureAbilities Abilities() const override {
    CaptureAbilities can;
    can.pointerImage = PointerInPictures::OnRequest;
    return can;
  }

  // The shell answers at once: there is nothing to start.
  void PrepareCapture() override {}

 private:
  std::shared_ptr<GnomeShellExtension> shell_;
  std::optional<CursorImage> pointer_;
};

}  // namespace

std::unique_ptr<CapturePath> OpenGnomeExtensionPath(std::shared_ptr<GnomeShellExtension> shell) {
  return std::make_unique<GnomeExtensionPath>(std::move(shell));
}

}  // namespace pruvo
