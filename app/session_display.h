// The display backend for the session the toolkit runs on: X11 under `xcb`, the desktop portal
// under `wayland` (where an X11 client sees a black screen and no keys).
#pragma once

#include <memory>

#include "platform/display.h"

namespace pruvo {

// Needs the application object; raises Exception when the display cannot be opened.
std::unique_ptr<Display> OpenSessionDisplay();

}  // namespace pruvo
