#include "app/session_display.h"

#include <QGuiApplication>

#include "platform/wayland/wayland_display.h"

namespace pruvo {

std::unique_ptr<Display> OpenSessionDisplay() {
  if (QGuiApplication::platformName().startsWith("wayland")) return OpenWaylandDisplay();
  return Display::Open();
}

}  // namespace pruvo
