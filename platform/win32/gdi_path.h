// SPDX-License-Identifier: MIT
// The Windows backend: the display over GDI and the Print Screen key over the keyboard's
// asynchronous state.
#pragma once

#include <memory>

#include "platform/capture_path.h"
#include "platform/print_screen_source.h"

namespace pruvo {

// The screen of the interactive desktop, read with BitBlt: Windows' one capture path, whose
// window system tells the foreground window, its frame and the task bar.
std::unique_ptr<WindowSystemPath> OpenGdiPath();

// The Print Screen key from GetAsyncKeyState.
std::unique_ptr<PrintScreenSource> OpenWin32PrintScreen();

}  // namespace pruvo
