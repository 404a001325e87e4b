// The display backend for the session the toolkit runs on: X11 under `xcb`, the desktop portal
// under `wayland` (where an X11 client sees a black screen and no keys).
#pragma once

#include <memory>

#include "platform/core/display.h"

namespace pruvo {

// Whether the environment names a Wayland display the toolkit may choose.
bool WaylandSessionNamed();

// Needs the application object. `x11` is the X11 display opened before it, if any, used when
// the toolkit runs on X11. Raises Exception when the display cannot be opened.
std::unique_ptr<Display> OpenSessionDisplay(std::unique_ptr<Display> x11);

}  // namespace pruvo
