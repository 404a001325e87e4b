#include "platform/wayland/wayland_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/wayland/screenshot_portal.h"
#include "platform/wayland/sway_ipc.h"

namespace pruvo {

namespace {

// A screen's place in device pixels, as the compositor's pictures have it.
Rect DevicePixels(const QScreen* screen) {
  const QRect g = screen->geometry();
  const qreal ratio = screen->devicePixelRatio();
  const auto scale = [ratio](int v) { return static_cast<int>(v * ratio + (v < 0 ? -0.5 : 0.5)); };
  return {scale(g.left()), scale(g.top()), scale(g.left() + g.width()), scale(g.top() + g.height())};
}

class WaylandDisplay : public Display {
 public:
  WaylandDisplay() : sway_(SwayIpc::FromEnvironment()) {}

  Size ScreenSize() override {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const Rect r = DevicePixels(primary);
    return {r.Width(), r.Height()};
  }

  // Every output at its place in the layout: the portal's picture covers exactly this.
  Rect DesktopRect() override {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return {};
    Rect desktop = DevicePixels(screens.front());
    for (const QScreen* screen : screens) {
      const Rect r = DevicePixels(screen);
      desktop.left = std::min(desktop.left, r.left);
      desktop.top = std::min(desktop.top, r.top);
      desktop.right = std::max(desktop.right, r.right);
      desktop.bottom = std::max(desktop.bottom, r.bottom);
    }
    return desktop;
  }

  TBitmap NewBitmap() override { return TBitmap(PixelFormat::Rgb32()); }
  int BitsPerPixel() override { return 32; }

  // Only sway says which window has the focus; elsewhere there is none to a client, and the
  // shot takes the desktop.
  std::optional<WindowId> ForegroundWindow() override {
    if (!sway_) return std::nullopt;
    try {
      return sway_->FocusedWindow();
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

  std::optional<Rect> WindowRect(WindowId window, bool withFrame) override {
    if (!sway_) return std::nullopt;
    try {
      return sway_->WindowRect(window, withFrame);
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

  std::optional<Rect> TaskBarRect() override {
    if (!sway_) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    try {
      return sway_->BarRect(primary ? primary->name().toStdString() : std::string());
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

  Rect ReadPixels(const Rect& source, TBitmap& bitmap) override {
    const QImage picture = portal_.Take();
    // The picture's top-left pixel is the desktop's top-left corner.
    const Rect desktop = DesktopRect();
    const Rect onScreen{desktop.left, desktop.top, desktop.left + picture.width(),
                        desktop.top + picture.height()};
    const int left = std::max(source.left, onScreen.left);
    const int top = std::max(source.top, onScreen.top);
    const int right = std::min({source.right, onScreen.right, source.left + bitmap.Width()});
    const int bottom = std::min({source.bottom, onScreen.bottom, source.top + bitmap.Height()});
    if (left >= right || top >= bottom) return {};
    const size_t bytes = static_cast<size_t>(right - left) * 4;
    for (int y = top; y < bottom; ++y) {
      const auto* from = reinterpret_cast<const uint32_t*>(picture.constScanLine(y - onScreen.top)) +
                         (left - onScreen.left);
      auto* to = reinterpret_cast<uint32_t*>(bitmap.Row(y - source.top)) + (left - source.left);
      std::memcpy(to, from, bytes);
      // The display's pixels carry no alpha: the top byte is 0, as on X11.
      for (int x = 0; x < right - left; ++x) to[x] &= 0x00FFFFFFu;
    }
    return {left - source.left, top - source.top, right - source.left, bottom - source.top};
  }

  // Wayland gives no client the pointer's position or image.
  std::optional<CursorImage> Cursor() override { return std::nullopt; }
  bool ReadsPointer() const override { return false; }

  // Nor may a client watch the keyboard: the desktop's own binding runs the shot.
  uint16_t PrintScreenKeyState() override { return 0; }
  bool WatchesPrintScreen() const override { return false; }

  void PrepareCapture() override { portal_.Wake(); }

 private:
  std::optional<SwayIpc> sway_;
  ScreenshotPortal portal_;
};

}  // namespace

std::unique_ptr<Display> OpenWaylandDisplay() {
  return std::make_unique<WaylandDisplay>();
}

}  // namespace pruvo
