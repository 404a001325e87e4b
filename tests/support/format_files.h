// SPDX-License-Identifier: MIT
// Each format's file written from its image object, as the tests and benchmarks make them: the
// shot writes through its table of file types, and these give the same bytes from an object a
// test has set up itself. Each makes the file before anything else (EncodeToFile: unnamed until
// it is complete, then given its name, which must be free); after a failure there is no file.
#pragma once

#include <string>

#include "core/byte_sink.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/png/png_writer.h"

namespace pruvo {

inline void WriteBmpFile(const TBitmap& bitmap, const std::string& path) {
  EncodeToFile(path, [&bitmap](ByteSink& sink) { EncodeBmp(bitmap, BmpOptions{}, sink); });
}

inline void WriteJpegFile(TJPEGImage& jpeg, const std::string& path) {
  EncodeToFile(path, [&jpeg](ByteSink& sink) { jpeg.WriteToStream(sink); });
}

inline void WritePngFile(const TPNGObject& png, const std::string& path) {
  EncodeToFile(path, [&png](ByteSink& sink) { png.WriteToStream(sink); });
}

}  // namespace pruvo
