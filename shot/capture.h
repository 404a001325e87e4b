// SPDX-License-Identifier: MIT
#pragma once

#include "core/bitmap.h"
#include "platform/capture_path.h"
#include "shot/shot_controls.h"

namespace pruvo {

// Sizes the empty shot bitmap and fills it from the display's capture path: the desktop
// (optionally without the task bar) or the active window with or without its frame, as the
// controls say. What the read does not reach is white. Returns the origin of the marks'
// coordinates in the picture: the desktop's top-left corner, which lies off the picture when the
// task bar came off the top or left edge; (0, 0) for a window shot, whose marks count from its
// own corner. Raises Exception when the screen cannot be read.
Point CaptureScreen(TBitmap& bitmap, const ShotControls& controls, CapturePath& display);

}  // namespace pruvo
