// SPDX-License-Identifier: MIT
// The capture path: the desktop's screens, and one way of taking the picture a shot asks for.
// Each path in platform/ is its own class, in a file named after it; this interface holds no
// system or toolkit header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/geometry.h"

namespace pruvo {

// The mouse cursor as the desktop shows it: position, hotspot and premultiplied ARGB image.
struct CursorImage {
  int x = 0, y = 0;
  int xhot = 0, yhot = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // width * height, rows top-down
  // Only the position is known, with no image: the desktop draws the image into its pictures.
  bool positionOnly = false;
  // There is no "hidden" flag (X11 has none): a wholly transparent image counts as hidden.
  bool Hidden() const {
    return !positionOnly &&
           std::all_of(argb.begin(), argb.end(), [](uint32_t p) { return (p >> 24) == 0; });
  }
};

// What a shot asks of the desktop.
enum class CaptureTarget { Desktop, Window, WindowWithFrame };

struct CaptureRequest {
  // The desktop, or the active window with or without its frame (the desktop when no window is
  // active).
  CaptureTarget target = CaptureTarget::Desktop;
  // A desktop shot without the task bar, where the path knows the bar's place.
  bool withoutTaskBar = false;
  // The pointer's image drawn into the picture, where the desktop draws it on request.
  bool drawPointer = false;
};

// Where the desktop draws the pointer into its pictures itself.
enum class PointerInPictures { Never, OnRequest, InEveryPicture };

// What a capture path can do, for the window to offer what works and say why in its tips.
struct CaptureAbilities {
  bool window = true;   // Active Window finds the active window
  bool frame = true;    // and tells its frame from its own area
  bool taskBar = true;  // Remove Task Bar finds the bar
  // The pointer's position and image can be read (the cursor and dot marks, the preview).
  bool pointerPosition = true;
  // Where they cannot: whether the desktop draws the pointer into the pictures.
  PointerInPictures pointerImage = PointerInPictures::Never;
  // The desktop asks the user before programs may take pictures: PermissionNote says what to do.
  bool asksPermission = false;
};

// The shot's side of a capture: where the picture goes.
class PictureSizer {
 public:
  virtual ~PictureSizer() = default;
  // Told where the requested picture lies (desktop coordinates) and, for a desktop shot without
  // the task bar, the bar's place where known: sizes the bitmap and answers the part of the
  // desktop to copy into it, its top-left corner at the bitmap's. Nothing is to be copied when
  // the bitmap stays empty.
  virtual Rect Fit(const Rect& place, const std::optional<Rect>& taskBar) = 0;
};

// The desktop a shot is taken of: its screens, and one way of taking pictures of it (a capture
// path). The chooser in app/ picks the path once, at start; every path is its own class.
class CapturePath {
 public:
  CapturePath() = default;
  CapturePath(const CapturePath&) = delete;
  CapturePath& operator=(const CapturePath&) = delete;
  virtual ~CapturePath() = default;

  // The primary monitor's size.
  virtual Size ScreenSize() = 0;
  // The primary monitor in desktop coordinates: the monitor the desktop marks primary, else its
  // first monitor, else the whole desktop.
  virtual Rect PrimaryMonitor() {
    const Size size = ScreenSize();
    return {0, 0, size.width, size.height};
  }
  // The desktop's logical pixels per inch, the resolution its fonts are sized for: the one the
  // desktop sets (X11's Xft.dpi resource, Windows' own), else the toolkit's
  // (SetToolkitPixelsPerInch), else the common 96.
  virtual int PixelsPerInchY() { return toolkitPixelsPerInch_ > 0 ? toolkitPixelsPerInch_ : 96; }
  // The toolkit's logical pixels per inch, for when the desktop sets none; 0 when it has none.
  void SetToolkitPixelsPerInch(int pixelsPerInch) { toolkitPixelsPerInch_ = pixelsPerInch; }
  // Every monitor at its true place, in the pictures' (device) pixels.
  virtual Rect DesktopRect() = 0;
  // Whether a tray that starts after the program is found then (X11's tray is watched for);
  // elsewhere the tray is looked for once, at start.
  virtual bool TrayFoundLater() const { return false; }

  // An empty bitmap in the display's own format, with the colormap as palette on a palette
  // display.
  virtual TBitmap NewBitmap() = 0;
  virtual int BitsPerPixel() = 0;

  virtual CaptureAbilities Abilities() const = 0;
  // Takes what `request` asks for: tells `sizer` where it lies and copies the part the sizer
  // answers into `bitmap`, which the sizer sized. Whatever lies outside the desktop is not
  // touched. Returns the part of the bitmap written; raises Exception when the desktop gives no
  // picture. Nothing is kept between calls.
  virtual Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) = 0;
  // The pointer's position and image, where the path can read them.
  virtual std::optional<CursorImage> Cursor() = 0;

  // What the user must do before shots can work on this desktop (answer its question whether
  // programs may take screenshots), for the window to show; empty when nothing. Asked at start
  // and again after each shot.
  virtual std::string PermissionNote() { return {}; }

  // Makes the first shot as fast as the later ones: sets up the pixel transfer and touches its
  // memory once, or starts the service that takes the pictures.
  virtual void PrepareCapture() = 0;

 private:
  int toolkitPixelsPerInch_ = 0;
};

// Where a request's picture lies, told to `sizer`: the active window's place (from `window`,
// given whether with its frame) where the request asks for a window and one is found, else the
// desktop, with the task bar (from `taskBar`) where the request asks it off. Returns the part
// of the desktop the sizer answers.
Rect FitRequest(const CaptureRequest& request, const Rect& desktop, PictureSizer& sizer,
                const std::function<std::optional<Rect>(bool withFrame)>& window,
                const std::function<std::optional<Rect>()>& taskBar);

using WindowId = unsigned long;

// The path of a window system that tells the active window, its frame and the task bar, and
// reads any part of the screen (X11, GDI): one class adapts its queries to the request.
class WindowSystemPath : public CapturePath {
 public:
  CaptureAbilities Abilities() const override { return {}; }
  Rect Take(const CaptureRequest& request, PictureSizer& sizer, TBitmap& bitmap) override;

  // The active window (_NET_ACTIVE_WINDOW, the foreground window), if any.
  virtual std::optional<WindowId> ForegroundWindow() = 0;
  // A window's rectangle in desktop coordinates, with its frame or only its own (client) area.
  virtual std::optional<Rect> WindowRect(WindowId window, bool withFrame) = 0;
  // The task bar: the largest viewable dock window, in desktop coordinates.
  virtual std::optional<Rect> TaskBarRect() = 0;
  // Copies the screen's pixels of `source` (desktop coordinates) into `bitmap` with the
  // source's top-left corner at the bitmap's. Whatever lies outside the desktop or the bitmap
  // is not touched. Returns the part of the bitmap written; raises Exception when the screen
  // cannot be read.
  virtual Rect ReadPixels(const Rect& source, TBitmap& bitmap) = 0;
};

}  // namespace pruvo
