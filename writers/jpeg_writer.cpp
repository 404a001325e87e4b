#include "writers/jpeg_writer.h"

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h comes after it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/exceptions.h"
#include "platform/files.h"

static_assert(JPEG_LIB_VERSION == 62, "the writer is built for libjpeg's interface version 62");
#ifndef JCS_EXTENSIONS
#error "libjpeg's blue-green-red input colour space (JCS_EXT_BGR) is needed"
#endif

namespace pruvo {

namespace {

int displayBitsPerPixel = 32;
std::atomic<bool> backgroundAllowed{true};

// Below this many pixels starting a thread costs more than the overlap gains.
constexpr int64_t kBackgroundMinPixels = 64 * 1024;
// Converted rows are announced to the background encoder in groups of this many.
constexpr int kRowsPerAnnouncement = 32;
// RunCompressor's result when the rows stopped coming.
constexpr int kCalledOff = -1;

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
  // While the rows are still being converted: how many top rows are there, or -1 once the
  // encoding is called off. Null when every row is there from the start.
  const std::atomic<int>* rowsReady;
};

// The top row y, once it has been converted; null when the encoding was called off.
JSAMPROW WaitForRow(const EncodeJob* job, int y) {
  if (job->rowsReady != nullptr) {
    int ready = job->rowsReady->load(std::memory_order_acquire);
    while (ready <= y) {
      if (ready < 0) return nullptr;
      job->rowsReady->wait(ready, std::memory_order_acquire);
      ready = job->rowsReady->load(std::memory_order_acquire);
    }
  }
  return const_cast<JSAMPROW>(job->pixels) +
         job->rowBytes * static_cast<size_t>(job->height - 1 - y);
}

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
  for (int y = 0; y < job->height; ++y) {
    JSAMPROW row = WaitForRow(job, y);
    if (row == nullptr) return kCalledOff;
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

// One compression into `out`, the compressor released whatever happens. Returns 0, libjpeg's
// message code, or kCalledOff.
int Encode(const EncodeJob& job, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  Destination dest{};
  dest.out = &out;
  CompressorGuard guard(&cinfo);
  return RunCompressor(&cinfo, &err, &dest, &job);
}

// The memory of the last stream released, kept for the next one: growing a fresh buffer page by
// page costs as much as a third of the compression.
struct SpareStream {
  std::mutex mutex;
  std::vector<uint8_t> bytes;
};

SpareStream& Spare() {
  static SpareStream spare;
  return spare;
}

std::vector<uint8_t> TakeSpareStream() {
  SpareStream& spare = Spare();
  std::lock_guard lock(spare.mutex);
  std::vector<uint8_t> bytes = std::move(spare.bytes);
  spare.bytes = {};
  bytes.clear();
  return bytes;
}

void KeepSpareStream(std::vector<uint8_t>&& bytes) {
  SpareStream& spare = Spare();
  std::lock_guard lock(spare.mutex);
  if (bytes.capacity() > spare.bytes.capacity()) spare.bytes = std::move(bytes);
}

bool SeveralCores() {
  static const bool several = std::thread::hardware_concurrency() > 1;
  return several;
}

}  // namespace

// An encoding that runs on its own thread while the rows are still being converted, so that the
// copy of the pixels costs no time of its own. Going away calls it off and waits for the thread.
struct TJPEGImage::Encoding {
  explicit Encoding(const EncodeJob& settings) : job(settings) { job.rowsReady = &rowsReady; }
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
  ~Encoding() {
    if (!worker.joinable()) return;
    rowsReady.store(-1, std::memory_order_release);
    rowsReady.notify_all();
    worker.join();
  }

  void Start() {
    worker = std::thread([this] {
      data = TakeSpareStream();
      code = Encode(job, data);
    });
  }
  void Announce(int rows) {
    rowsReady.store(rows, std::memory_order_release);
    rowsReady.notify_all();
  }
  bool SameSettings(int quality, bool grayscale, bool progressive) const {
    return job.quality == quality && job.grayscale == grayscale && job.progressive == progressive;
  }
  // Waits for the end; the result is then in `code` and `data`.
  void Finish() { worker.join(); }

  EncodeJob job;
  std::atomic<int> rowsReady{0};
  std::vector<uint8_t> data;
  int code = 0;
  std::thread worker;
};

TJPEGImage::TJPEGImage()
    : pixelFormat_(displayBitsPerPixel <= 8 ? TJPEGPixelFormat::jf8Bit
                                            : TJPEGPixelFormat::jf24Bit) {}

void TJPEGImage::SetDisplayBitsPerPixel(int bits) {
  displayBitsPerPixel = bits;
}

void TJPEGImage::SetBackgroundEncoding(bool allowed) {
  backgroundAllowed = allowed;
}

TJPEGImage::~TJPEGImage() {
  encoding_.reset();
  KeepSpareStream(std::move(data_));
}

void TJPEGImage::Assign(const TBitmap& bitmap) {
  encoding_.reset();
  KeepSpareStream(std::move(data_));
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

  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const size_t rowBytes = TBitmap::DibRowBytes(width, 24);
  PixelBuffer pixels(CheckedMul(rowBytes, static_cast<size_t>(height)));
  // Declared after the pixels, so that a failed conversion stops the thread before they go.
  std::unique_ptr<Encoding> encoding;
  if (backgroundAllowed && SeveralCores() && int64_t{width} * height >= kBackgroundMinPixels) {
    encoding =
        std::make_unique<Encoding>(EncodeJob{pixels.data(), rowBytes, width, height, quality_,
                                             grayscale_, progressiveEncoding_, nullptr});
    try {
      encoding->Start();
    } catch (const std::system_error&) {
      encoding.reset();  // no thread to be had: Compress encodes in the foreground
    }
  }
  // The conversion of GetDIBits, row by row from the top, as the encoder takes the rows.
  for (int y = 0; y < height; ++y) {
    const int dibRow = height - 1 - y;
    bitmap.ConvertRow(dibRow, 24, pixels.data() + rowBytes * static_cast<size_t>(dibRow));
    if (encoding && ((y + 1) % kRowsPerAnnouncement == 0 || y + 1 == height)) {
      encoding->Announce(y + 1);
    }
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  encoding_ = std::move(encoding);
}

void TJPEGImage::Compress() {
  if (encoded_) return;
  data_.clear();
  encodedWidth_ = width_;
  encodedHeight_ = height_;
  if (width_ == 0 || height_ == 0) return;

  int code = 0;
  if (encoding_ && encoding_->SameSettings(quality_, grayscale_, progressiveEncoding_)) {
    encoding_->Finish();
    code = encoding_->code;
    data_ = std::move(encoding_->data);
  } else {
    const EncodeJob job = {pixels_.data(),
                           TBitmap::DibRowBytes(width_, 24),
                           width_,
                           height_,
                           quality_,
                           grayscale_,
                           progressiveEncoding_,
                           nullptr};
    encoding_.reset();
    data_ = TakeSpareStream();
    code = Encode(job, data_);
  }
  encoding_.reset();
  if (code != 0) {
    data_.clear();
    if (code == JERR_OUT_OF_MEMORY) throw EOutOfMemory();
    throw EJPEG(code);
  }
  encoded_ = true;
}

void WriteJpegFile(TJPEGImage& jpeg, const std::string& path) {
  OutputFile file = OutputFile::CreateAlways(path);
  jpeg.Compress();
  if (!jpeg.Data().empty()) file.Write(jpeg.Data().data(), jpeg.Data().size());
  file.Close();
}

std::unique_ptr<TJPEGImage> BitmapToJpeg(const TBitmap& bitmap, uint8_t quality) {
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->SetCompressionQuality(quality);
  jpeg->SetPixelFormat(TJPEGPixelFormat::jf8Bit);
  jpeg->Assign(bitmap);
  return jpeg;
}

}  // namespace pruvo
