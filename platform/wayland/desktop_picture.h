// SPDX-License-Identifier: MIT
// Pictures the desktop hands over whole (KWin's over a pipe, the portal's as a file, the GNOME
// Shell extension's rows in memory), copied into the part of the shot a request covers.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>
#include <string>

#include "platform/capture_path.h"

namespace pruvo {

// A picture of `width` x `height` pixels with its top-left pixel at `origin`'s top-left corner.
Rect PictureAt(const Rect& origin, int width, int height);

// Copies what `picture` (its top-left pixel at `origin`'s top-left) holds of `source` into the
// bitmap; gives the part of the bitmap written.
Rect CopyPicture(QImage picture, const Rect& source, const Rect& origin, TBitmap& bitmap);

// Reads what the picture file at `path` (its top-left pixel at the desktop's top-left corner)
// holds of `source` into the bitmap; gives the part of the bitmap written. Raises Exception when
// the file cannot be read.
Rect ReadPictureFile(const std::string& path, const Rect& source, const Rect& desktop,
                     TBitmap& bitmap);

// Copies what the picture `rgba` (rows of RGBA pixels, 8 bits each, `width` x 4 bytes a row, its
// top-left pixel at `origin`'s top-left corner) holds of `source` into the bitmap; gives the
// part of the bitmap written.
Rect CopyRgbaPicture(std::span<const uint8_t> rgba, int width, int height, const Rect& source,
                     const Rect& origin, TBitmap& bitmap);

}  // namespace pruvo
