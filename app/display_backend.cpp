// SPDX-License-Identifier: MIT
#include "app/display_backend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <utility>

#include "platform/wayland/capture_paths.h"
#include "platform/wayland/gnome/gnome_shell_extension.h"
#include "platform/wayland/portal/portal_print_screen.h"
#include "platform/x11/x11_path.h"

namespace pruvo {

namespace {

// The display and the key share one connection: the key events arrive among the display's
// replies.
DisplayBackend OpenX11Backend() {
  const std::shared_ptr<X11Connection> connection = ConnectX11();
  return {OpenX11Path(connection), OpenX11PrintScreen(connection), nullptr,
          "capture path X11; Print Screen from the X server's key events"};
}

bool KWinRuns() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface()->isServiceRegistered("org.kde.KWin");
}

bool DesktopIsGnome() {
  const QString desktops = QProcessEnvironment::systemEnvironment().value("XDG_CURRENT_DESKTOP");
  return desktops.split(':').contains("GNOME", Qt::CaseInsensitive);
}

// The first path the session offers, in this order, and its name.
std::pair<std::unique_ptr<CapturePath>, std::string> OpenWaylandPath() {
  if (auto path = OpenKWinScreenShotPath()) return {std::move(path), "KWin's screenshots"};
  if (auto path = OpenScreencopyPath()) {
    return {std::move(path), "wlroots' screencopy (the portal where a copy fails)"};
  }
  if (KWinRuns()) return {OpenKWinPortalPath(), "the portal, with KWin's active window"};
  if (DesktopIsGnome()) return {OpenGnomePortalPath(), "the portal, with GNOME's permission"};
  return {OpenPortalPath(), "the portal"};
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
                OpenGnomeExtensionTray(shell),
                "capture path the GNOME Shell extension; Print Screen from the extension's key"};
      }
    }
    auto [path, name] = OpenWaylandPath();
    return {std::move(path), OpenPortalPrintScreen(), nullptr,
            "capture path " + name +
                "; Print Screen from the portal's global shortcut where the desktop offers one, "
                "else the desktop's own binding running --shot"};
  }
  return early ? std::move(*early) : OpenX11Backend();
}

}  // namespace pruvo
