// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_path.h"

#include <QGuiApplication>
#include <QScreen>
#include <string>

#include "core/exceptions.h"
#include "formats/png/png_reader.h"

namespace pruvo {

namespace {

// A rectangle in layout units brought to device pixels at `ratio` pixels a unit.
Rect Scaled(const Rect& r, qreal ratio) {
  // The cast drops the fraction, so half a unit is added away from zero first: at ratio 1.5, 3
  // becomes 5 and -3 becomes -5. Edges are scaled rather than sizes, so rectangles that share an
  // edge still share it.
  const auto scale = [ratio](int v) { return static_cast<int>(v * ratio + (v < 0 ? -0.5 : 0.5)); };
  return {scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
}

// A screen's place in device pixels, as the compositor's pictures have it.
Rect DevicePixels(const QScreen* screen) {
  const QRect g = screen->geometry();
  // QRect's right() is left + width - 1, so the exclusive edges are summed here.
  return Scaled({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                screen->devicePixelRatio());
}

}  // namespace

std::vector<WlrScreencopy::Place> OutputLayout::CopiedOutputs() {
  // Asked at each call, since the connection can break later; the empty list sends callers to the
  // toolkit's screens.
  if (!screencopy_ || !screencopy_->Connected()) return {};
  return screencopy_->Outputs();
}

Size OutputLayout::PrimarySize() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return {};
  Rect r = DevicePixels(primary);
  const QPoint corner = primary->geometry().topLeft();
  for (const auto& output : CopiedOutputs()) {
    // The layout corner pairs the two lists; without a match the toolkit's size stands.
    if (output.layout.left == corner.x() && output.layout.top == corner.y()) r = output.device;
  }
  return {r.Width(), r.Height()};
}

Rect OutputLayout::Desktop() {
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

Rect OutputLayout::LayoutToDevice(const Rect& r) {
  // The centre picks one output, whose ratio scales the whole rectangle even where it spans two.
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  for (const auto& output : CopiedOutputs()) {
    const Rect& l = output.layout;
    if (x >= l.left && x < l.right && y >= l.top && y < l.bottom && l.Width() > 0) {
      // An output 1920 units wide with 2880 pixels gives 1.5.
      return Scaled(r, static_cast<qreal>(output.device.Width()) / l.Width());
    }
  }
  const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  // A centre outside every screen takes the primary's ratio.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return Scaled(r, screen ? screen->devicePixelRatio() : 1.0);
}

}  // namespace pruvo
