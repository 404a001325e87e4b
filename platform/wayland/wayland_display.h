// SPDX-License-Identifier: MIT
// The display of a Wayland session.
#pragma once

#include <memory>

#include "platform/core/display.h"

namespace pruvo {

// Pictures come from wlroots' screencopy where the compositor offers it, from KWin's own
// screenshots where KWin lets the program use them, else from the desktop's Screenshot portal; the
// screens are the toolkit's (its application object must exist); the focused window is KWin's or
// sway's, and the bars are sway's. The pointer and the keyboard are not a client's to read on
// Wayland.
std::unique_ptr<Display> OpenWaylandDisplay();

}  // namespace pruvo
