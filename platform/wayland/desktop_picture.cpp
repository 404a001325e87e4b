// SPDX-License-Identifier: MIT
#include "platform/wayland/desktop_picture.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <cstring>
#include <functional>

#include "core/exceptions.h"
#include "formats/png/png_reader.h"

namespace pruvo {

namespace {

const char* const kUnreadable = "The desktop's screenshot cannot be read: ";

// Reads what the PNG picture `open` gives (its top-left pixel at `origin`'s top-left corner)
// holds of `source` into the bitmap; the toolkit's reader, through `toolkit`, takes the forms of
// PNG (or other formats) that our reader leaves alone.
Rect ReadPicture(const std::function<PngReader()>& open, const std::function<QImage()>& toolkit,
                 const Rect& source, const Rect& origin, TBitmap& bitmap) {
  try {
    PngReader picture = open();
    const Rect area =
        ReadArea(source, PictureAt(origin, picture.Width(), picture.Height()), bitmap);
    if (area.Width() <= 0 || area.Height() <= 0) return {};
    picture.Decode(RelativeTo(area, origin), bitmap,
                   {area.left - source.left, area.top - source.top});
    return RelativeTo(area, source);
  } catch (const EPngNotSupported&) {
    const QImage picture = toolkit();
    if (picture.isNull()) throw Exception(kUnreadable + std::string("not a picture"));
    return CopyPicture(picture, source, origin, bitmap);
  } catch (const EOutOfMemory&) {
    throw;
  } catch (const Exception& e) {
    throw Exception(std::string(kUnreadable) + e.what());
  }
}

}  // namespace

Rect PictureAt(const Rect& origin, int width, int height) {
  return {origin.left, origin.top, origin.left + width, origin.top + height};
}

Rect CopyPicture(QImage picture, const Rect& source, const Rect& origin, TBitmap& bitmap) {
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32 &&
      picture.format() != QImage::Format_ARGB32_Premultiplied) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
  }
  const Rect area = ReadArea(source, PictureAt(origin, picture.width(), picture.height()), bitmap);
  if (area.Width() <= 0 || area.Height() <= 0) return {};
  const size_t bytes = static_cast<size_t>(area.Width()) * 4;
  for (int y = area.top; y < area.bottom; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(picture.constScanLine(y - origin.top)) +
                       (area.left - origin.left);
    auto* to = reinterpret_cast<uint32_t*>(bitmap.Row(y - source.top)) + (area.left - source.left);
    std::memcpy(to, from, bytes);
    // The display's pixels carry no alpha: the top byte is 0, as on X11.
    for (int x = 0; x < area.Width(); ++x) to[x] &= 0x00FFFFFFu;
  }
  return RelativeTo(area, source);
}

Rect ReadPictureFile(const std::string& path, const Rect& source, const Rect& desktop,
                     TBitmap& bitmap) {
  return ReadPicture([&] { return PngReader::Open(path); },
                     [&] {
                       QImageReader reader(QFile::decodeName(path.c_str()));
                       reader.setAutoTransform(false);
                       const QImage picture = reader.read();
                       if (picture.isNull()) {
                         throw Exception(kUnreadable + reader.errorString().toStdString());
                       }
                       return picture;
                     },
                     source, desktop, bitmap);
}

Rect CopyRgbaPicture(std::span<const uint8_t> rgba, int width, int height, const Rect& source,
                     const Rect& origin, TBitmap& bitmap) {
  if (width <= 0 || height <= 0 || rgba.size() / 4 / size_t(width) < size_t(height)) {
    throw Exception(kUnreadable + std::string("the picture is shorter than its size"));
  }
  const Rect area = ReadArea(source, PictureAt(origin, width, height), bitmap);
  if (area.Width() <= 0 || area.Height() <= 0) return {};
  // R, G, B, A in memory, as one little-endian number: red and blue change places, and the
  // display's pixels carry no alpha (the top byte is 0, as on X11).
  const auto pixel = [](uint32_t read) {
    const uint32_t p = qFromLittleEndian(read);
    return (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  };
  const int n = area.Width();
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* from =
        rgba.data() +
        (size_t(y - origin.top) * size_t(width) + size_t(area.left - origin.left)) * 4;
    auto* to = reinterpret_cast<uint32_t*>(bitmap.Row(y - source.top)) + (area.left - source.left);
    int x = 0;
    // Four at a time, which the compiler turns into vector instructions.
    for (; x + 4 <= n; x += 4) {
      uint32_t four[4];
      std::memcpy(four, from + size_t(x) * 4, sizeof four);
      for (int k = 0; k < 4; ++k) to[x + k] = pixel(four[k]);
    }
    for (; x < n; ++x) {
      uint32_t one;
      std::memcpy(&one, from + size_t(x) * 4, sizeof one);
      to[x] = pixel(one);
    }
  }
  return RelativeTo(area, source);
}

}  // namespace pruvo
