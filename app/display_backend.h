// SPDX-License-Identifier: MIT
// The one place that chooses the display backend: X11 under the toolkit's `xcb` platform, the
// desktop portal under `wayland` (where an X11 client sees a black screen and no keys).
#pragma once

#include <memory>
#include <optional>

#include "platform/core/display.h"
#include "platform/core/print_screen_source.h"

namespace pruvo {

struct DisplayBackend {
  std::unique_ptr<Display> display;
  // On Wayland no client may watch the keyboard: the portal's global shortcut, which fires
  // where the desktop offers one (Plasma); elsewhere the desktop's binding runs `--shot`.
  std::unique_ptr<PrintScreenSource> printScreen;
};

// Before the toolkit's application object exists, since the toolkit ends the process with an
// abort when it finds no display: the X11 backend, opened now, or nothing when there is no X
// display but the environment names a Wayland one. Raises Exception when there is neither.
std::optional<DisplayBackend> OpenBackendBeforeToolkit();

// Once the toolkit has chosen its platform: the Wayland backend under `wayland`, else the X11
// one, `early` or opened now. Raises Exception when the display cannot be opened.
DisplayBackend ChooseDisplayBackend(std::optional<DisplayBackend> early);

}  // namespace pruvo
