// SPDX-License-Identifier: MIT
// The file types of a shot, one row each: the caption of its File Type item, its extension, and
// the writer that turns the shot bitmap into its file with its format's options and encoder. The
// shot's writer and both front ends' File Type items read these rows alone, so a new format
// (a folder in formats/) is one more row here.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "core/bitmap.h"
#include "core/byte_sink.h"
#include "core/intconv.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/encoder.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/png/png_writer.h"
#include "shot/shot_controls.h"

namespace pruvo {

// Writes the shot's file, encoding the bitmap with its format's options (formats/encoder.h), and
// releases the bitmap once the file is written. `file` names the file and is called just before
// the file is created, so that a failure of an earlier step (the JPEG quality field) is the one
// reported.
using ShotWriter = void (*)(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls& controls,
                            const std::function<std::string()>& file);

// The writer of a format: its options as `optionsOf` reads them from the controls, before the
// file is made, and its encoder writing straight into the file.
template <typename Options, Options (*optionsOf)(const ShotControls&), Encoder<Options> encode>
void WriteShot(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls& controls,
               const std::function<std::string()>& file) {
  const Options options = optionsOf(controls);
  EncodeToFile(file(), [&](ByteSink& sink) { encode(*ShotBitmap, options, sink); });
  ShotBitmap.reset();
}

// The options of a format that has nothing to choose.
template <typename Options>
Options NoOptions(const ShotControls&) {
  return {};
}

inline JpegOptions JpegOptionsOf(const ShotControls& controls) {
  // The quality byte is the field's value modulo 256.
  return {.quality =
              static_cast<uint8_t>(static_cast<uint32_t>(StrToInt(controls.JpegQuality())) & 0xFF)};
}

struct ShotFileType {
  std::string_view caption;    // as its File Type item shows it
  std::string_view extension;  // lower case, whatever the caption shows
  ShotWriter write;
};

// In the order of the File Type items, the first chosen at start.
inline constexpr ShotFileType kShotFileTypes[] = {
    {".Bmp", ".bmp", WriteShot<BmpOptions, NoOptions<BmpOptions>, EncodeBmp>},
    {".Jpg", ".jpg", WriteShot<JpegOptions, JpegOptionsOf, EncodeJpeg>},
    {".Png", ".png", WriteShot<PngOptions, NoOptions<PngOptions>, EncodePng>},
};
inline constexpr int kShotFileTypeCount = static_cast<int>(std::size(kShotFileTypes));

// The file type of that extension, named at compile time: one no row has does not build.
consteval ImageFileType FileTypeOf(std::string_view extension) {
  for (int i = 0; i < kShotFileTypeCount; ++i) {
    if (kShotFileTypes[i].extension == extension) return static_cast<ImageFileType>(i);
  }
  throw "no file type has this extension";
}

// The row of a file type; none (no item chosen) fails the shot.
const ShotFileType& ShotFileTypeOf(ImageFileType type);

}  // namespace pruvo
