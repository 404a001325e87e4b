// SPDX-License-Identifier: MIT
// The JPEG writer against libjpeg's own compression of the same 24-bit blue-green-red rows with
// the same settings (float DCT, quality 50, baseline, one row per call) into memory: the floor the
// writer cannot beat. WriteJpegFile (the encoding and the one write of the file) is measured
// against that floor; BitmapToJpeg (the 24-bit copy) is measured on its own. At the end each is
// printed as a ratio to the floor. On a shared machine, run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true: the ratios then come from the fastest repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bench/picture_sizes.h"
#include "bench/ratio_reporter.h"
#include "bench/screen_picture.h"
#include "formats/jpeg/jpeg_writer.h"
#include "tests/support/format_files.h"

namespace pruvo {
namespace {

constexpr int kQuality = 50;

std::map<std::pair<int, int>, TBitmap>& Pictures() {
  static std::map<std::pair<int, int>, TBitmap> pictures;
  return pictures;
}

const TBitmap& Desktop(int width, int height) {
  auto [it, added] = Pictures().try_emplace({width, height}, PixelFormat::Rgb32());
  if (added) {
    it->second.SetSize(width, height);
    bench::PaintDesktop(it->second);
  }
  return it->second;
}

std::string OutputPath() {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/bench-jpeg-" + std::to_string(getpid()) + ".jpg";
}

// libjpeg alone: rows given as they lie in `bits` (bottom row first), output into one reused
// memory buffer. Returns the stream's size.
size_t LibraryCompress(const uint8_t* bits, size_t rowBytes, int width, int height) {
  static unsigned long capacity = 64u << 20;
  static unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity));
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned long size = capacity;
  unsigned char* out = buffer;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(bits) + rowBytes * static_cast<size_t>(height - 1 - y);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (out != buffer) std::free(out);  // grew past the reused buffer
  return size;
}

// WriteJpegFile alone: each object is made, and the previous one released, outside the timing.
void BM_WriteJpegFile(benchmark::State& state) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string path = OutputPath();
  std::unique_ptr<TJPEGImage> jpeg;
  for (auto _ : state) {
    state.PauseTiming();
    jpeg.reset();
    jpeg = BitmapToJpeg(picture, kQuality);
    state.ResumeTiming();
    // The file never replaces another: the previous one goes, as a truncation's pages did.
    std::remove(path.c_str());
    WriteJpegFile(*jpeg, path);
    benchmark::DoNotOptimize(jpeg->Data().data());
  }
  jpeg.reset();
  std::remove(path.c_str());
}

void BM_Floor24(benchmark::State& state) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const size_t rowBytes = TBitmap::DibRowBytes(picture.Width(), 24);
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(picture.Height()));
  picture.GetDIBits(24, rows.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        LibraryCompress(rows.data(), rowBytes, picture.Width(), picture.Height()));
  }
}

// The 24-bit copy alone, with the object's release.
void BM_BitmapToJpeg(benchmark::State& state) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(BitmapToJpeg(picture, kQuality));
}

BENCHMARK(BM_WriteJpegFile) PRUVO_SIZES;
BENCHMARK(BM_Floor24) PRUVO_SIZES;
BENCHMARK(BM_BitmapToJpeg) PRUVO_SIZES;

// Console output as usual, then each measured step's time over the floor's, per picture size: the
// wall-clock ratio, and the ratio of the thread's CPU time, which a busy shared machine disturbs
// less.
class RatioReporter : public bench::TimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const std::string& size : Sizes()) {
      const Times floor = Of(size, "BM_Floor24");
      for (const char* step : {"BM_WriteJpegFile", "BM_BitmapToJpeg"}) {
        const Times ours = Of(size, step);
        if (ours.real > 0 && floor.real > 0 && floor.cpu > 0) {
          std::printf("ratio %s %s/Floor24 = %.3f (CPU time %.3f)\n", size.c_str(), step + 3,
                      ours.real / floor.real, ours.cpu / floor.cpu);
        }
      }
    }
  }
};

}  // namespace
}  // namespace pruvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pruvo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The pictures go before the process's other static objects.
  pruvo::Pictures().clear();
  return 0;
}
