// SPDX-License-Identifier: MIT
#include "app/display_backend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcessEnvironment>

#include "platform/wayland/capture_paths.h"
#include "platform/wayland/gnome_shell_extension.h"
#include "platform/wayland/portal_print_screen.h"
#include "platform/x11/x11_display.h"

namespace pruvo {

namespace {

// The display and the key share one connection: the key events arrive among the display's
// replies.
DisplayBackend OpenX11Backend() {
  const std::shared_ptr<X11Connection> connection = ConnectX11();
  return {OpenX11Display(connection), OpenX11PrintScreen(connection), nullptr};
}

bool KWinRuns() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface()->isServiceRegistered("org.kde.KWin");
}

bool DesktopIsGnome() {
  const QString desktops = QProcessEnvironment::systemEnvironment().value("XDG_CURRENT_DESKTOP");
  return desktops.split(':').contains("GNOME", Qt::CaseInsensitive);
}

// The first path the session offers, in this order.
std::unique_ptr<Display> OpenWaylandPath() {
  if (auto path = OpenKWinScreenShotPath()) return path;
  if (auto path = OpenScreencopyPath()) return path;
  if (KWinRuns()) return OpenKWinPortalPath();
  if (DesktopIsGnome()) return OpenGnomePortalPath();
  return OpenPortalPath();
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
    // The program's own GNOME Shell extension gives GNOME's Print and top-bar icon as well: they
    // stand in for the portal's shortcut and the toolkit's tray, so that one press is one shot
    // and there is one icon.
    if (DesktopIsGnome()) {
      if (auto shell = GnomeShellExtension::Open()) {
        return {OpenGnomeExtensionPath(shell), OpenGnomeExtensionPrintScreen(shell),
                OpenGnomeExtensionTray(shell)};
      }
    }
    return {OpenWaylandPath(), OpenPortalPrintScreen(), nullptr};
  }
  return early ? std::move(*early) : OpenX11Backend();
}

}  // namespace pruvo
