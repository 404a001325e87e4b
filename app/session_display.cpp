/*
 * Picks the display backend by the platform the toolkit actually runs on.
 */
#include "app/session_display.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include "platform/wayland/wayland_display.h"

namespace pruvo {

bool WaylandSessionNamed() {
  return QProcessEnvironment::systemEnvironment().contains("WAYLAND_DISPLAY");
}

std::unique_ptr<Display> OpenSessionDisplay(std::unique_ptr<Display> x11) {
  // A prefix match, so wayland-egl counts too; `x11` then goes unused.
  if (QGuiApplication::platformName().startsWith("wayland")) return OpenWaylandDisplay();
  return x11 ? std::move(x11) : Display::Open();
}

}  // namespace pruvo
