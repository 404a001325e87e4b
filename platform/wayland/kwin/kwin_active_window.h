// SPDX-License-Identifier: MIT
// The active window's place as KWin tells it to any client that asks through its scripting
// interface (org.kde.kwin.Scripting): a small script reads it and calls the program back.
#pragma once

#include <optional>

#include "platform/capture_path.h"

namespace pruvo {

struct WindowPlace {
  Rect frame;   // with its title bar and border
  Rect client;  // its own area
};

// The active window's place in layout coordinates, or none when no window is active or KWin
// does not answer.
std::optional<WindowPlace> KWinActiveWindow();

}  // namespace pruvo
