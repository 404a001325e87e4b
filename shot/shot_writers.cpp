// SPDX-License-Identifier: MIT
#include "shot/shot_writers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "formats/bmp/bmp_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/png/png_writer.h"
#include "platform/core/exceptions.h"
#include "platform/core/intconv.h"

namespace pruvo {

namespace {

void WriteBmpShot(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls&,
                  const std::function<std::string()>& file) {
  WriteBmpFile(*ShotBitmap, file());
}

// The JPEG and PNG objects hold their own copy of the pixels: the bitmap goes before the file
// is written.
void WriteJpegShot(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls& controls,
                   const std::function<std::string()>& file) {
  // The quality byte is the field's value modulo 256.
  const auto quality =
      static_cast<uint8_t>(static_cast<uint32_t>(StrToInt(controls.JpegQuality())) & 0xFF);
  auto ShotJpeg = BitmapToJpeg(*ShotBitmap, quality);
  ShotBitmap.reset();
  WriteJpegFile(*ShotJpeg, file());
}

void WritePngShot(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls&,
                  const std::function<std::string()>& file) {
  auto ShotPng = BitmapToPng(*ShotBitmap);
  ShotBitmap.reset();
  WritePngFile(*ShotPng, file());
}

constexpr ShotFileType kShotFileTypes[] = {
    {ImageFileType::Bmp, ".bmp", WriteBmpShot},
    {ImageFileType::Jpg, ".jpg", WriteJpegShot},
    {ImageFileType::Png, ".png", WritePngShot},
};

}  // namespace

const ShotFileType& ShotFileTypeOf(ImageFileType type) {
  const auto* entry = std::find_if(std::begin(kShotFileTypes), std::end(kShotFileTypes),
                                   [type](const ShotFileType& t) { return t.type == type; });
  if (entry == std::end(kShotFileTypes)) throw Exception("No writer for this file type");
  return *entry;
}

}  // namespace pruvo
