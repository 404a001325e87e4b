// SPDX-License-Identifier: MIT
// The marks a shot can carry: the mouse cursor, as its image or as a dot, and text stamps (the
// time, the date, a custom text). They draw straight onto the shot bitmap at the screen's and
// the position fields' coordinates, counted from `origin`, the point of the picture they start
// from (see CaptureScreen); whatever falls outside the bitmap is clipped.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/bitmap.h"
#include "platform/capture_path.h"
#include "platform/text/stamp_font.h"
#include "shot/datetime_texts.h"
#include "shot/shot_controls.h"

namespace pruvo {

// Reads the cursor once and marks the point where its image's top-left corner lies (its
// position minus its hotspot): with the image drawn with its alpha (marker 0), or with the
// 3 x 3 pixels from that point in the dot colour (marker 1). A cursor that cannot be read or is
// hidden gives no marker. Never fails.
void DrawCursorMarker(TBitmap& bitmap, const ShotControls& controls, CapturePath& display,
                      Point origin = {});

// Black text on an opaque white box exactly its character cells, the box's top-left corner at
// (x + 3, y + 3). An empty text draws nothing.
void StampText(TBitmap& bitmap, const StampFont& font, std::string_view text, int32_t x, int32_t y,
               Point origin = {});

// The time text (taken now) as a stamp at the time position; the y field is converted before
// the x field, so a bad y is the one reported. Raises EConvertError before drawing anything.
void StampTime(TBitmap& bitmap, const StampFont& font, const DateTimeTexts& texts,
               const ShotControls& controls, Point origin = {});
// The same with the date text and the date position.
void StampDate(TBitmap& bitmap, const StampFont& font, const DateTimeTexts& texts,
               const ShotControls& controls, Point origin = {});

}  // namespace pruvo
