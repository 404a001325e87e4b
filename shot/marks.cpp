// SPDX-License-Identifier: MIT
#include "shot/marks.h"

#include <utility>

#include "core/canvas.h"
#include "core/intconv.h"
#include "shot/datetime_texts.h"

namespace pruvo {

namespace {

// Draws the cursor marker and the text stamps onto a shot bitmap. StampTime and StampDate take
// their text, convert their two position fields and pass both to StampText, which adds the offset
// and the origin. Positions are added up in 64 bits, so extreme field values cannot overflow
// before the bounds are compared.
constexpr int kDotSize = 3;
constexpr int kStampOffset = 3;

}  // namespace

void DrawCursorMarker(TBitmap& bitmap, const ShotControls& controls, CapturePath& display,
                      Point origin) {
  std::optional<CursorImage> cursor = display.Cursor();
  if (!cursor || cursor->Hidden()) return;
  // With the cursor at x 100, a hotspot 4 pixels in and an origin of 0, the marker starts at 96.
  const int64_t x = int64_t{cursor->x} - cursor->xhot + origin.x;
  const int64_t y = int64_t{cursor->y} - cursor->yhot + origin.y;
  if (controls.Marker() == MarkerKind::Cursor) {
    // Both sides must be positive before they are cast to size_t, where a negative one would turn
    // huge. A pixel count other than width times height gives no marker.
    if (cursor->width <= 0 || cursor->height <= 0 ||
        cursor->argb.size() !=
            static_cast<size_t>(cursor->width) * static_cast<size_t>(cursor->height)) {
      return;
    }
    const ArgbImage image{cursor->width, cursor->height, std::move(cursor->argb)};
    DrawArgbImage(bitmap, image, x, y);
    return;
  }
  const Rgb colour = controls.DotColour();
  DrawRectangle(bitmap, x, y, x + kDotSize, y + kDotSize, colour, colour);
}

void StampText(TBitmap& bitmap, const StampFont& font, std::string_view text, int32_t x, int32_t y,
               Point origin) {
  if (text.empty()) return;
  // A box wholly outside the bitmap is not rendered at all; its width is known only after.
  const int64_t left = int64_t{x} + kStampOffset + origin.x;
  const int64_t top = int64_t{y} + kStampOffset + origin.y;
  // A negative left or top goes on, because the box may still reach into the bitmap.
  if (left >= bitmap.Width() || top >= bitmap.Height()) return;
  DrawArgbImage(bitmap, font.TextBox(text), left, top);
}

void StampTime(TBitmap& bitmap, const StampFont& font, const DateTimeTexts& texts,
               const ShotControls& controls, Point origin) {
  const std::string text = texts.TimeText();
  const int32_t y = StrToInt(controls.TimeY());
  const int32_t x = StrToInt(controls.TimeX());
  StampText(bitmap, font, text, x, y, origin);
}

void StampDate(TBitmap& bitmap, const StampFont& font, const DateTimeTexts& texts,
               const ShotControls& controls, Point origin) {
  const std::string text = texts.DateText();
  const int32_t y = StrToInt(controls.DateY());
  const int32_t x = StrToInt(controls.DateX());
  StampText(bitmap, font, text, x, y, origin);
}

}  // namespace pruvo
