// SPDX-License-Identifier: MIT
#include "app/display_backend.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include "platform/wayland/portal_print_screen.h"
#include "platform/wayland/wayland_display.h"
#include "platform/x11/x11_display.h"

namespace pruvo {

namespace {

// The display and the key share one connection: the key events arrive among the display's
// replies.
DisplayBackend OpenX11Backend() {
  const std::shared_ptr<X11Connection> connection = ConnectX11();
  return {OpenX11Display(connection), OpenX11PrintScreen(connection)};
}

}  // namespace

std::optional<DisplayBackend> OpenBackendBeforeToolkit() {
  try {
    return OpenX11Backend();
  } catch (const std::exception&) {
    if (!QProcessEnvironment::systemEnvironment().contains("WAYLAND_DISPLAY")) throw;
  }
  return std::nullopt;
}

DisplayBackend ChooseDisplayBackend(std::optional<DisplayBackend> early) {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    return {OpenWaylandDisplay(), OpenPortalPrintScreen()};
  }
  return early ? std::move(*early) : OpenX11Backend();
}

}  // namespace pruvo
