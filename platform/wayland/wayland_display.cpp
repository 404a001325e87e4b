// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/png/png_reader.h"
#include "platform/wayland/kwin_active_window.h"
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/screenshot_permission.h"
#include "platform/wayland/screenshot_portal.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wlr_screencopy.h"

namespace pruvo {

namespace {

// A rectangle in layout units brought to device pixels at `ratio` pixels a unit.
Rect Scaled(const Rect& r, qreal ratio) {
  const auto scale = [ratio](int v) { return static_cast<int>(v * ratio + (v < 0 ? -0.5 : 0.5)); };
  return {scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
}

// A screen's place in device pixels, as the compositor's pictures have it.
Rect DevicePixels(const QScreen* screen) {
  const QRect g = screen->geometry();
  return Scaled({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                screen->devicePixelRatio());
}

const char* const kUnreadable = "The desktop's screenshot cannot be read: ";

// While GNOME's question is open the portal sends no answer at all: the shot waits only long
// enough for a quick answer, then says what to do.
constexpr std::chrono::seconds kQuestionWait{3};

// A picture of `width` x `height` pixels with its top-left pixel at `origin`'s top-left corner.
Rect PictureAt(const Rect& origin, int width, int height) {
  return {origin.left, origin.top, origin.left + width, origin.top + height};
}

// Copies what `picture` (its top-left pixel at `origin`'s top-left) holds of `source` into the
// bitmap; gives the part of the bitmap written.
Rect CopyPicture(QImage picture, const Rect& source, const Rect& origin, TBitmap& bitmap) {
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32 &&
      picture.format() != QImage::Format_ARGB32_Premultiplied) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
  }
  const Rect area = ReadArea(source, PictureAt(origin, picture.width(), picture.height()), bitmap);
  if (area.Width() <= 0 || area.Height() <= 0) return {};
  const size_t bytes = static_cast<size_t>(area.Width()) * 4;
  for (int y = area.top; y < area.bottom; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(picture.constScanLine(y - origin.top)) +
                       (area.left - origin.left);
    auto* to = reinterpret_cast<uint32_t*>(bitmap.Row(y - source.top)) + (area.left - source.left);
    std::memcpy(to, from, bytes);
    // The display's pixels carry no alpha: the top byte is 0, as on X11.
    for (int x = 0; x < area.Width(); ++x) to[x] &= 0x00FFFFFFu;
  }
  return RelativeTo(area, source);
}

// The toolkit's reader, for the forms of PNG (or other formats) that our reader leaves alone.
Rect ReadWithToolkit(const std::string& path, const Rect& source, const Rect& desktop,
                     TBitmap& bitmap) {
  QImageReader reader(QFile::decodeName(path.c_str()));
  reader.setAutoTransform(false);
  const QImage picture = reader.read();
  if (picture.isNull()) throw Exception(kUnreadable + reader.errorString().toStdString());
  return CopyPicture(picture, source, desktop, bitmap);
}

// KWin's own screenshots stand in for a window id: the window is the one active at the shot.
constexpr WindowId kActiveWindow = 1;

class WaylandDisplay : public Display {
 public:
  WaylandDisplay()
      : sway_(SwayIpc::FromEnvironment()),
        kwin_(KWinScreenShot::Open()),
        asksPermission_(DesktopAsksScreenshotPermission()) {
    // wlroots' compositors copy their outputs straight into the program's memory; the portal
    // stays for the others and for a copy that fails.
    if (!kwin_) screencopy_ = WlrScreencopy::Open();
    if (!kwin_ && !screencopy_) {
      // Plasma's portal draws the pointer into every picture it gives.
      const QDBusConnection bus = QDBusConnection::sessionBus();
      kwinPortal_ = bus.isConnected() && bus.interface()->isServiceRegistered("org.kde.KWin");
    }
  }

  Size ScreenSize() override {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    Rect r = DevicePixels(primary);
    const QPoint corner = primary->geometry().topLeft();
    for (const auto& output : CopiedOutputs()) {
      if (output.layout.left == corner.x() && output.layout.top == corner.y()) r = output.device;
    }
    return {r.Width(), r.Height()};
  }

  // Every output at its place in the layout: the portal's picture covers exactly this.
  Rect DesktopRect() override {
    if (const auto outputs = CopiedOutputs(); !outputs.empty()) {
      Rect desktop = outputs.front().device;
      for (const auto& output : outputs) desktop = Union(desktop, output.device);
      return desktop;
    }
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return {};
    Rect desktop = DevicePixels(screens.front());
    for (const QScreen* screen : screens) desktop = Union(desktop, DevicePixels(screen));
    return desktop;
  }

  TBitmap NewBitmap() override { return TBitmap(PixelFormat::Rgb32()); }
  int BitsPerPixel() override { return 32; }

  // Only sway and KWin say which window has the focus; elsewhere there is none to a client, and
  // the shot takes the desktop.
  std::optional<WindowId> ForegroundWindow() override {
    if (kwin_) return kActiveWindow;
    if (kwinPortal_) {
      // The portal's picture is cropped to the place KWin's script tells.
      windowPlace_ = KWinActiveWindow();
      if (windowPlace_) return kActiveWindow;
      return std::nullopt;
    }
    if (!sway_) return std::nullopt;
    try {
      return sway_->FocusedWindow();
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

  std::optional<Rect> WindowRect(WindowId window, bool withFrame) override {
    if (kwin_ && window == kActiveWindow) {
      // KWin gives the window's picture, not its place: it is taken now, and the read that
      // follows copies it.
      windowPicture_ = kwin_->ActiveWindow(withFrame, pointer_);
      if (windowPicture_.isNull()) return std::nullopt;
      windowRect_ = PictureAt(DesktopRect(), windowPicture_.width(), windowPicture_.height());
      return windowRect_;
    }
    if (windowPlace_ && window == kActiveWindow) {
      return withFrame ? windowPlace_->frame : windowPlace_->client;
    }
    if (!sway_) return std::nullopt;
    try {
      const auto rect = sway_->WindowRect(window, withFrame);
      if (!rect) return std::nullopt;
      return LayoutToDevice(*rect);
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

  std::optional<Rect> TaskBarRect() override {
    if (!sway_) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    try {
      const auto bar = sway_->BarRect(primary ? primary->name().toStdString() : std::string());
      if (!bar) return std::nullopt;
      return LayoutToDevice(*bar);
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

  Rect ReadPixels(const Rect& source, TBitmap& bitmap) override {
    if (kwin_) {
      const QImage window = std::exchange(windowPicture_, QImage());
      if (!window.isNull() && source == windowRect_) {
        return CopyPicture(window, source, windowRect_, bitmap);
      }
      return CopyPicture(kwin_->Workspace(pointer_), source, DesktopRect(), bitmap);
    }
    if (const auto read =
            ThroughScreencopy([&] { return screencopy_->Read(source, bitmap, pointer_); })) {
      return *read;
    }
    const PortalFile file = TakePortalPicture();
    // The picture's top-left pixel is the desktop's top-left corner.
    const Rect desktop = DesktopRect();
    try {
      PngReader picture = PngReader::Open(file.Path());
      const Rect area =
          ReadArea(source, PictureAt(desktop, picture.Width(), picture.Height()), bitmap);
      if (area.Width() <= 0 || area.Height() <= 0) return {};
      picture.Decode(RelativeTo(area, desktop), bitmap,
                     {area.left - source.left, area.top - source.top});
      return RelativeTo(area, source);
    } catch (const EPngNotSupported&) {
      return ReadWithToolkit(file.Path(), source, desktop, bitmap);
    } catch (const EOutOfMemory&) {
      throw;
    } catch (const Exception& e) {
      throw Exception(std::string(kUnreadable) + e.what());
    }
  }

  // Wayland gives no client the pointer's position or image.
  std::optional<CursorImage> Cursor() override { return std::nullopt; }
  bool ReadsPointer() const override { return false; }
  PointerInPictures PointerDrawn() const override {
    if (kwin_ || screencopy_) return PointerInPictures::OnRequest;
    return kwinPortal_ ? PointerInPictures::InEveryPicture : PointerInPictures::Never;
  }
  void DrawPointer(bool draw) override { pointer_ = draw; }

  void PrepareCapture() override {
    if (ThroughScreencopy([&] {
          screencopy_->Prepare();
          return true;
        })) {
      return;
    }
    if (!kwin_) portal_.Wake();
  }

  std::string PermissionNote() override {
    return asksPermission_ ? ScreenshotPermissionNote(ReadScreenshotPermission()) : std::string();
  }

 private:
  // The outputs as screencopy has them, where it is the path: their pixels per layout unit are
  // the pictures' own, fractional ones too, where the toolkit's are whole numbers.
  std::vector<WlrScreencopy::Place> CopiedOutputs() {
    return screencopy_ ? screencopy_->Outputs() : std::vector<WlrScreencopy::Place>();
  }

  // sway tells its windows' and bars' places in layout units: brought to device pixels as the
  // output they are on is, so that they line up with the picture on a scaled output.
  Rect LayoutToDevice(const Rect& r) {
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    for (const auto& output : CopiedOutputs()) {
      const Rect& l = output.layout;
      if (x >= l.left && x < l.right && y >= l.top && y < l.bottom && l.Width() > 0) {
        return Scaled(r, static_cast<qreal>(output.device.Width()) / l.Width());
      }
    }
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    return Scaled(r, screen ? screen->devicePixelRatio() : 1.0);
  }

  // What `copy` gives through screencopy; none where the compositor offers none or the copy
  // fails, and then the portal takes over. A connection that broke is not tried again.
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

  // The portal's picture; where the desktop asks first, a refusal or a question left open is
  // reported with what to do about it.
  PortalFile TakePortalPicture() {
    if (!asksPermission_) return portal_.Take();
    const bool asking = ReadScreenshotPermission() == ScreenshotPermission::NotAnswered;
    try {
      return portal_.Take(asking ? kQuestionWait : ScreenshotPortal::kAnswerTimeout);
    } catch (const EPortalRefused&) {
      const ScreenshotPermission now = ReadScreenshotPermission();
      if (now == ScreenshotPermission::Refused) throw Exception(GnomeRefusalReport());
      // GNOME 48 refuses a request at once while its question from an earlier one is still
      // open, where GNOME 43 leaves it unanswered: the question is still what to answer.
      if (now == ScreenshotPermission::NotAnswered) throw Exception(GnomeQuestionReport());
      throw;
    } catch (const EPortalNoAnswer&) {
      if (asking || ReadScreenshotPermission() == ScreenshotPermission::NotAnswered) {
        throw Exception(GnomeQuestionReport());
      }
      throw;
    }
  }

  std::optional<SwayIpc> sway_;
  std::unique_ptr<KWinScreenShot> kwin_;
  std::unique_ptr<WlrScreencopy> screencopy_;
  bool asksPermission_;
  bool kwinPortal_ = false;
  std::optional<WindowPlace> windowPlace_;
  bool pointer_ = false;
  // The active window's picture KWin gave for the shot under way, and its rectangle.
  QImage windowPicture_;
  Rect windowRect_;
  ScreenshotPortal portal_;
};

}  // namespace

std::unique_ptr<Display> OpenWaylandDisplay() {
  return std::make_unique<WaylandDisplay>();
}

}  // namespace pruvo
