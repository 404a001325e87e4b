// SPDX-License-Identifier: MIT
// The one place that chooses the display backend, once, at start: the display's capture path and
// the Print Screen key's source. Nothing else asks which desktop the program runs on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/capture_path.h"
#include "platform/desktop_tray.h"
#include "platform/print_screen_source.h"

namespace pruvo {

struct DisplayBackend {
  std::unique_ptr<CapturePath> display;
  // On X11 the key's raw events; on Wayland, where no client may watch the keyboard, the
  // program's GNOME Shell extension's key, else the portal's global shortcut, which fires where
  // the desktop offers one (Plasma, GNOME 48); elsewhere the desktop's own binding runs `--shot`.
  std::unique_ptr<PrintScreenSource> printScreen;
  // Where the desktop shows the program's icon itself (GNOME's top bar through the program's
  // extension), that icon; elsewhere the toolkit's tray icon.
  std::unique_ptr<DesktopTray> tray;
  // What was chosen, in a user's words, for the line the program prints at start.
  std::string chosen;
};

// Before the toolkit's application object exists, since the toolkit ends the process with an
// abort when it finds no display: the X11 backend, opened now, or nothing when there is no X
// display but the environment names a Wayland one. Raises Exception when there is neither.
std::optional<DisplayBackend> OpenBackendBeforeToolkit();

// Once the toolkit has chosen its platform: under `wayland` the capture path the desktop offers
// (the program's GNOME Shell extension, KWin's screenshots, wlroots' screencopy, the portal with
// KWin's script, GNOME's portal, the portal), else the X11 backend, `early` or opened now. Raises
// Exception when the display cannot be opened.
DisplayBackend ChooseDisplayBackend(std::optional<DisplayBackend> early);

}  // namespace pruvo
