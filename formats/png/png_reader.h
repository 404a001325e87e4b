// SPDX-License-Identifier: MIT
// The reader of the PNG pictures a desktop's screenshot portal writes: 8-bit RGB or RGBA, not
// interlaced. The pixels go straight into the shot's bitmap as they are inflated, a row at a
// time, so no picture of the whole screen is ever made beside it. Other forms of PNG are
// reported as not supported here, for the caller to read them another way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/bitmap.h"
#include "core/exceptions.h"
#include "core/geometry.h"

namespace pruvo {

// A PNG file that is sound but in a form this reader does not decode (another bit depth or
// colour type, interlacing, an unknown critical chunk).
class EPngNotSupported : public Exception {
 public:
  using Exception::Exception;
};

// Where the file's bytes come from (a file read in blocks, or memory).
class PngInput;

class PngReader {
 public:
  // Reads the signature and the header. Raises Exception when the file cannot be read or is not
  // a sound PNG file, EPngNotSupported when it is in a form this reader does not decode.
  static PngReader Open(const std::string& path);
  // The same over bytes in memory, which must outlive the reader.
  static PngReader FromBytes(std::span<const uint8_t> bytes);

  PngReader(PngReader&&) noexcept;
  PngReader& operator=(PngReader&&) noexcept;
  ~PngReader();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool HasAlpha() const { return hasAlpha_; }

  // Decodes `part` of the picture (picture coordinates, within the picture) into the 32-bit
  // `bitmap` with its top-left pixel at `at`: 0x00RRGGBB, alpha dropped. The rest of the bitmap
  // is left as it is. The whole image data is read and checked, also below the part. Once per
  // picture. Raises Exception for a part that is not within both the picture and the bitmap
  // (before writing anything) and for a corrupt or truncated file (with the rows decoded so far
  // written), EPngNotSupported for an unknown critical chunk.
  void Decode(const Rect& part, TBitmap& bitmap, Point at);

 private:
  explicit PngReader(std::unique_ptr<PngInput> input);
  void ReadHeader();

  std::unique_ptr<PngInput> input_;
  int width_ = 0;
  int height_ = 0;
  bool hasAlpha_ = false;
  bool decoded_ = false;
};

}  // namespace pruvo
