// SPDX-License-Identifier: MIT
#include "shot/shot_writers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/byte_sink.h"
#include "core/exceptions.h"
#include "core/intconv.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/encoder.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/png/png_writer.h"

namespace pruvo {

namespace {

// Each format's options as the controls give them.
BmpOptions BmpOptionsOf(const ShotControls&) {
  return {};
}

JpegOptions JpegOptionsOf(const ShotControls& controls) {
  // The quality byte is the field's value modulo 256.
  return {.quality =
              static_cast<uint8_t>(static_cast<uint32_t>(StrToInt(controls.JpegQuality())) & 0xFF)};
}

PngOptions PngOptionsOf(const ShotControls&) {
  return {};
}

// The options are read before the file is made, so that a bad quality field is the failure
// reported; the bitmap is encoded straight into the file and released once it is written.
template <typename Options, Options (*optionsOf)(const ShotControls&), Encoder<Options> encode>
void WriteShot(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls& controls,
               const std::function<std::string()>& file) {
  const Options options = optionsOf(controls);
  EncodeToFile(file(), [&](ByteSink& sink) { encode(*ShotBitmap, options, sink); });
  ShotBitmap.reset();
}

constexpr ShotFileType kShotFileTypes[] = {
    {ImageFileType::Bmp, ".bmp", WriteShot<BmpOptions, BmpOptionsOf, EncodeBmp>},
    {ImageFileType::Jpg, ".jpg", WriteShot<JpegOptions, JpegOptionsOf, EncodeJpeg>},
    {ImageFileType::Png, ".png", WriteShot<PngOptions, PngOptionsOf, EncodePng>},
};

}  // namespace

const ShotFileType& ShotFileTypeOf(ImageFileType type) {
  const auto* entry = std::find_if(std::begin(kShotFileTypes), std::end(kShotFileTypes),
                                   [type](const ShotFileType& t) { return t.type == type; });
  if (entry == std::end(kShotFileTypes)) throw Exception("No writer for this file type");
  return *entry;
}

}  // namespace pruvo
