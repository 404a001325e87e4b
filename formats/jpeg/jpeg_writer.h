// SPDX-License-Identifier: MIT
// The JPEG writer: the shot's pixels as a baseline JFIF file, compressed by libjpeg (interface
// version 62) with the floating-point DCT.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixel_buffer.h"
#include "formats/encoder.h"

namespace pruvo {

enum class TJPEGPixelFormat { jf24Bit, jf8Bit };

// A JPEG picture: its own 24-bit copy of the pixels, the settings, and the encoded stream once it
// has been saved. The quality, grayscale and progressive-encoding settings reach the encoder; the
// pixel format is the one a decoder would give back, and does not change the file.
class TJPEGImage {
 public:
  // The 24-bit pixel format to start with: the writer knows no display, and the shot's object
  // gets its pixel format from BitmapToJpeg.
  TJPEGImage();
  ~TJPEGImage();
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;

  // Stored as given; the encoder counts 0 as 1 and anything above 100 as 100.
  uint8_t CompressionQuality() const { return quality_; }
  void SetCompressionQuality(uint8_t quality) { quality_ = quality; }
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool on) { grayscale_ = on; }
  bool ProgressiveEncoding() const { return progressiveEncoding_; }
  void SetProgressiveEncoding(bool on) { progressiveEncoding_ = on; }
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TJPEGPixelFormat format) { pixelFormat_ = format; }

  // Takes the bitmap's pixels as 24-bit blue-green-red rows, bottom row first, and drops the
  // encoded data. The bitmap may be released afterwards.
  void Assign(const TBitmap& bitmap);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The 24-bit rows, bottom row first, each TBitmap::DibRowBytes(Width(), 24) bytes.
  const uint8_t* Pixels() const { return pixels_.data(); }

  // Encodes the pixels on the caller's thread unless encoded data is held already; settings
  // changed after that do not reach the stream. A picture without pixels gives no data. Raises
  // EJPEG with libjpeg's message code, or EOutOfMemory.
  void Compress();
  // Compresses as above, then hands the whole stream to the sink in one piece.
  void WriteToStream(ByteSink& sink);
  // The encoded stream, from the start-of-image marker to the end-of-image marker.
  const std::vector<uint8_t>& Data() const { return data_; }
  // The size the held stream was encoded at.
  int EncodedWidth() const { return encodedWidth_; }
  int EncodedHeight() const { return encodedHeight_; }

 private:
  uint8_t quality_ = 90;
  bool grayscale_ = false;
  bool progressiveEncoding_ = false;
  TJPEGPixelFormat pixelFormat_ = TJPEGPixelFormat::jf24Bit;

  int width_ = 0;
  int height_ = 0;
  PixelBuffer pixels_;

  bool encoded_ = false;
  std::vector<uint8_t> data_;
  int encodedWidth_ = 0;
  int encodedHeight_ = 0;
};

// The shot's JPEG object: quality as given (the field's value modulo 256), the 8-bit pixel format
// for decoding on a display of any depth (it does not change the file), and its own copy of the
// bitmap's pixels. The caller releases the bitmap.
std::unique_ptr<TJPEGImage> BitmapToJpeg(const TBitmap& bitmap, uint8_t quality);

struct JpegOptions {
  // As a new TJPEGImage has it; the shot always sets its own.
  uint8_t quality = 90;
};

// The bitmap's JPEG object (BitmapToJpeg) at the options' quality, its whole stream handed to
// the sink in one piece. Raises EJPEG, EOutOfMemory and what the sink raises.
void EncodeJpeg(const TBitmap& bitmap, const JpegOptions& options, ByteSink& sink);

}  // namespace pruvo
