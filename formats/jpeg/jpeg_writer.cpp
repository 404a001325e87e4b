// SPDX-License-Identifier: MIT
#include "formats/jpeg/jpeg_writer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <utility>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h comes after it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/exceptions.h"

static_assert(JPEG_LIB_VERSION == 62, "the writer is built for libjpeg's interface version 62");
#ifndef JCS_EXTENSIONS
#error "libjpeg's blue-green-red input colour space (JCS_EXT_BGR) is needed"
#endif

namespace pruvo {

namespace {

// The compressor hands over its output in pieces of this size.
constexpr size_t kDestinationBytes = 4096;

// libjpeg's error manager with the jump back to RunCompressor.
struct ErrorManager {
  jpeg_error_mgr pub;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
};

// Called by libjpeg for a fatal error; must not return. Leaves the library by a jump: a C++
// exception must never unwind its C frames.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings and trace messages are dropped: the writer shows nothing itself.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

// A destination that appends the compressed stream to a byte vector.
struct Destination {
  jpeg_destination_mgr pub;  // first, as for the error manager
  std::vector<uint8_t>* out;
  JOCTET buffer[kDestinationBytes];
};

Destination* DestinationOf(j_compress_ptr cinfo) {
  return reinterpret_cast<Destination*>(cinfo->dest);
}

// Appends without letting an exception reach libjpeg; false when memory ran out.
bool Append(Destination* dest, size_t count) noexcept {
  try {
    dest->out->insert(dest->out->end(), dest->buffer, dest->buffer + count);
    return true;
  } catch (...) {
    return false;
  }
}

// Called by jpeg_start_compress before the first byte is written.
void InitDestination(j_compress_ptr cinfo) {
  Destination* dest = DestinationOf(cinfo);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kDestinationBytes;
}

// Called whenever the buffer is full. It must hand over the whole buffer, whatever
// free_in_buffer says, and make room again; it leaves through the error exit, never by throwing.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Destination* dest = DestinationOf(cinfo);
  if (!Append(dest, kDestinationBytes)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kDestinationBytes;
  return TRUE;
}

// Called by jpeg_finish_compress after the last marker, to hand over what remains; not called
// when the compression is abandoned.
void TermDestination(j_compress_ptr cinfo) {
  Destination* dest = DestinationOf(cinfo);
  if (!Append(dest, kDestinationBytes - dest->pub.free_in_buffer)) {
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
}

struct EncodeJob {
  const uint8_t* pixels;  // 24-bit blue-green-red rows, bottom row first
  size_t rowBytes;
  int width;
  int height;
  int quality;
  bool grayscale;
  bool progressive;
};

// Runs libjpeg from the creation of the compressor to the end of the stream. The error exit
// jumps back into this function, so it holds no object with a destructor, and it leaves the
// release of the compressor to its caller. Returns 0, or libjpeg's message code.
int RunCompressor(jpeg_compress_struct* cinfo, ErrorManager* err, Destination* dest,
                  const EncodeJob* job) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = OutputMessage;
  if (setjmp(err->jump) != 0) return err->pub.msg_code;

  jpeg_CreateCompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  cinfo->dest = &dest->pub;

  cinfo->image_width = static_cast<JDIMENSION>(job->width);
  cinfo->image_height = static_cast<JDIMENSION>(job->height);
  cinfo->input_components = 3;
  // The rows hold blue, green, red: the library reads them in that order, so that the colour
  // conversion takes each channel from its true byte.
  cinfo->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  if (job->grayscale) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  if (job->progressive) jpeg_simple_progression(cinfo);
  cinfo->dct_method = JDCT_FLOAT;

  jpeg_start_compress(cinfo, TRUE);
  // The top row first: it is the last one stored.
  for (int y = 0; y < job->height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(job->pixels) +
                   job->rowBytes * static_cast<size_t>(job->height - 1 - y);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return 0;
}

// Releases the compressor on every path; harmless when it was never created.
class CompressorGuard {
 public:
  explicit CompressorGuard(jpeg_compress_struct* cinfo) : cinfo_(cinfo) {}
  CompressorGuard(const CompressorGuard&) = delete;
  CompressorGuard& operator=(const CompressorGuard&) = delete;
  ~CompressorGuard() { jpeg_destroy_compress(cinfo_); }

 private:
  jpeg_compress_struct* cinfo_;
};

// One compression into `out`, the compressor released whatever happens. Returns 0 or libjpeg's
// message code.
int Encode(const EncodeJob& job, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  Destination dest{};
  dest.out = &out;
  CompressorGuard guard(&cinfo);
  return RunCompressor(&cinfo, &err, &dest, &job);
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TBitmap& bitmap) {
  data_ = {};
  encoded_ = false;
  encodedWidth_ = encodedHeight_ = 0;
  pixels_ = PixelBuffer();
  width_ = height_ = 0;
  if (bitmap.Empty()) {
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    return;
  }

  // The size is taken only once the copy is whole, so that a failed one leaves no pixels.
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const size_t rowBytes = TBitmap::DibRowBytes(width, 24);
  PixelBuffer pixels(CheckedMul(rowBytes, static_cast<size_t>(height)));
  for (int row = 0; row < height; ++row) {
    bitmap.ConvertRow(row, 24, pixels.data() + rowBytes * static_cast<size_t>(row));
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
}

void TJPEGImage::Compress() {
  if (encoded_) return;
  data_.clear();
  encodedWidth_ = width_;
  encodedHeight_ = height_;
  if (width_ == 0 || height_ == 0) return;

  const EncodeJob job = {.pixels = pixels_.data(),
                         .rowBytes = TBitmap::DibRowBytes(width_, 24),
                         .width = width_,
                         .height = height_,
                         .quality = quality_,
                         .grayscale = grayscale_,
                         .progressive = progressiveEncoding_};
  data_ = {};
  const int code = Encode(job, data_);
  if (code != 0) {
    data_.clear();
    if (code == JERR_OUT_OF_MEMORY) throw EOutOfMemory();
    throw EJPEG(code);
  }
  encoded_ = true;
}

void TJPEGImage::WriteToStream(ByteSink& sink) {
  Compress();
  sink.Write(std::as_bytes(std::span(data_)));
}

std::unique_ptr<TJPEGImage> BitmapToJpeg(const TBitmap& bitmap, uint8_t quality) {
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->SetCompressionQuality(quality);
  jpeg->SetPixelFormat(TJPEGPixelFormat::jf8Bit);
  jpeg->Assign(bitmap);
  return jpeg;
}

void EncodeJpeg(const TBitmap& bitmap, const JpegOptions& options, ByteSink& sink) {
  BitmapToJpeg(bitmap, options.quality)->WriteToStream(sink);
}

}  // namespace pruvo
