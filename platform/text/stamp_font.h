// SPDX-License-Identifier: MIT
// The stamp font: what the time, date and custom text stamps are written in, and the boxes it
// renders. Builds with the display parts render the text with the toolkit, in the face that
// fontconfig puts in place of "MS Shell Dlg 2"; the display-free build renders no text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/canvas.h"

namespace pruvo {

class StampFont {
 public:
  StampFont(std::string face, int pixelSize) : face_(std::move(face)), pixelSize_(pixelSize) {}
  virtual ~StampFont() = default;

  // `text` (UTF-8) left to right in black on an opaque white box that is exactly its character
  // cells: as wide as its advance width and as high as the font's cell (ascent + descent). An
  // empty text gives an empty image.
  virtual ArgbImage TextBox(std::string_view text) const = 0;

  const std::string& Face() const { return face_; }
  int PixelSize() const { return pixelSize_; }

 private:
  std::string face_;
  int pixelSize_;
};

// A character height of 8 points at `pixelsPerInch`, rounded to the nearest pixel: 11 at 96
// dots per inch, 13 at 120, 16 at 144.
constexpr int StampFontPixelSize(int pixelsPerInch) {
  const int64_t scaled = int64_t{8} * pixelsPerInch;
  return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

// The face a substitute names, as a font's face field holds it: cut to at most 31 characters
// (never inside a multi-byte character); "MS Sans Serif" when there is no substitute.
std::string StampFaceName(std::string_view substitute);

// The stamp font at the screen's vertical resolution. The face is looked up once per process
// and kept. Null in a build that renders no text.
std::unique_ptr<StampFont> LoadStampFont(int pixelsPerInchY);

}  // namespace pruvo
