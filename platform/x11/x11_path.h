// SPDX-License-Identifier: MIT
// The X11 backend: the display and the Print Screen key over one connection to the X server.
#pragma once

#include <memory>

#include "platform/capture_path.h"
#include "platform/print_screen_source.h"

namespace pruvo {

// One connection to the X server, shared by the display and the key source that are made on it
// and closed when the last of them goes.
class X11Connection;

// Connects to the X server named by $DISPLAY; raises Exception when there is none.
std::shared_ptr<X11Connection> ConnectX11();

// The display over Xlib with MIT-SHM, RandR and XFixes.
std::unique_ptr<CapturePath> OpenX11Path(std::shared_ptr<X11Connection> connection);

// The Print Screen key from XInput 2 raw key events on the root window, which reach the program
// whatever window has the focus and whoever grabs the key. The events arrive on the connection
// among the replies to the display's requests. Without XInput 2.2 the key never shows as down.
std::unique_ptr<PrintScreenSource> OpenX11PrintScreen(std::shared_ptr<X11Connection> connection);

}  // namespace pruvo
