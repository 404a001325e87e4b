#pragma once

#include "platform/bitmap.h"
#include "platform/display.h"
#include "shot/shot_controls.h"

namespace pruvo {

// Sizes the empty shot bitmap and fills it from the screen: the desktop (optionally without the
// task bar) or the active window with or without its frame, as the controls say.
void CaptureScreen(TBitmap& bitmap, const ShotControls& controls, Display& display);

// The rectangle of the root window a shot covers (root coordinates).
Rect CaptureRect(const ShotControls& controls, Display& display);

}  // namespace pruvo
