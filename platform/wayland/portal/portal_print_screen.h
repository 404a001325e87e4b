// SPDX-License-Identifier: MIT
// The Print Screen key on Wayland desktops whose portal offers global shortcuts
// (org.freedesktop.portal.GlobalShortcuts, as Plasma's and GNOME 48's do): the program asks for a
// shortcut with Print as its preferred key, and the portal says when it fires. The desktop owns
// the key: a user who moves the shortcut elsewhere keeps it there.
#pragma once

#include <memory>

#include "platform/print_screen_source.h"

namespace pruvo {

// The shortcut's source; where the portal offers no global shortcuts, its key is never pressed.
// Needs the toolkit's application object: the portal's answers arrive through its event loop.
std::unique_ptr<PrintScreenSource> OpenPortalPrintScreen();

}  // namespace pruvo
