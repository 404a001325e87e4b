// SPDX-License-Identifier: MIT
// Rectangles, sizes and points in desktop or picture pixels.
#pragma once

#include <algorithm>

#include "core/bitmap.h"

namespace pruvo {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle that holds both.
inline Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// What both hold; of no width or height where they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// `r` measured from `origin`'s top-left corner.
inline Rect RelativeTo(const Rect& r, const Rect& origin) {
  return {r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

// What a read of `source` into `bitmap` (the source's top-left at the bitmap's) can take from a
// picture lying at `picture`: within all three, in the source's coordinates.
inline Rect ReadArea(const Rect& source, const Rect& picture, const TBitmap& bitmap) {
  return Intersect(
      Intersect(source, picture),
      {source.left, source.top, source.left + bitmap.Width(), source.top + bitmap.Height()});
}

struct Size {
  int width = 0, height = 0;
};

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace pruvo
