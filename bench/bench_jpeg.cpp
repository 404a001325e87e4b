// The JPEG writer against libjpeg's own compression of the same pictures with the same settings
// (float DCT, quality 50, baseline, one row per call) into memory: the floor the writer cannot
// beat. Two floors: from the 24-bit blue-green-red rows the writer hands the library, and straight
// from the 32-bit shot bitmap. At the end the writer's time is printed as a ratio to each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bench/screen_picture.h"
#include "writers/jpeg_writer.h"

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
size_t LibraryCompress(const uint8_t* bits, size_t rowBytes, int width, int height,
                       J_COLOR_SPACE space, int components) {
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
  cinfo.input_components = components;
  cinfo.in_color_space = space;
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

// BitmapToJpeg then WriteJpegFile, as the shot command runs them.
void RunWriter(benchmark::State& state, bool background) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string path = OutputPath();
  TJPEGImage::SetBackgroundEncoding(background);
  for (auto _ : state) {
    auto jpeg = BitmapToJpeg(picture, kQuality);
    WriteJpegFile(*jpeg, path);
    benchmark::DoNotOptimize(jpeg->Data().data());
  }
  TJPEGImage::SetBackgroundEncoding(true);
  std::remove(path.c_str());
}

void BM_WriteJpegFile(benchmark::State& state) {
  RunWriter(state, true);
}
// The same with the conversion and the encoding one after the other on one thread.
void BM_WriteJpegFileOneThread(benchmark::State& state) {
  RunWriter(state, false);
}

void BM_Floor24(benchmark::State& state) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const size_t rowBytes = TBitmap::DibRowBytes(picture.Width(), 24);
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(picture.Height()));
  picture.GetDIBits(24, rows.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        LibraryCompress(rows.data(), rowBytes, picture.Width(), picture.Height(), JCS_EXT_BGR, 3));
  }
}

void BM_Floor32(benchmark::State& state) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LibraryCompress(picture.Bits(), picture.RowBytes(), picture.Width(),
                                             picture.Height(), JCS_EXT_BGRX, 4));
  }
}

// The conversion to 24 bits alone (BitmapToJpeg with the background encoding off).
void BM_BitmapToJpeg(benchmark::State& state) {
  const TBitmap& picture =
      Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TJPEGImage::SetBackgroundEncoding(false);
  for (auto _ : state) benchmark::DoNotOptimize(BitmapToJpeg(picture, kQuality));
  TJPEGImage::SetBackgroundEncoding(true);
}

// The fastest repetition as well: on a shared machine it is the one least disturbed.
double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
#define PRUVO_SIZES                   \
  ->Args({1920, 1080})                \
      ->Args({3840, 2160})            \
      ->Unit(benchmark::kMillisecond) \
      ->ComputeStatistics("min", Fastest)
BENCHMARK(BM_WriteJpegFile) PRUVO_SIZES;
BENCHMARK(BM_WriteJpegFileOneThread) PRUVO_SIZES;
BENCHMARK(BM_Floor24) PRUVO_SIZES;
BENCHMARK(BM_Floor32) PRUVO_SIZES;
BENCHMARK(BM_BitmapToJpeg) PRUVO_SIZES;

// Console output as usual, then the writer's time over each floor's, per picture size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the fastest one counts; without them, the single run.
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.run_type == Run::RT_Aggregate && !fastest) continue;
      const std::string name = run.run_name.str();
      const size_t slash = name.find('/');
      Time& t = times_[name.substr(slash)][name.substr(0, slash)];
      (fastest ? t.fastest : t.single) = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [size, byName] : times_) {
      for (const char* writer : {"BM_WriteJpegFile", "BM_WriteJpegFileOneThread"}) {
        for (const char* floor : {"BM_Floor24", "BM_Floor32"}) {
          const double ours = byName[writer].Get(), base = byName[floor].Get();
          if (ours > 0 && base > 0) {
            std::printf("ratio %s %s/%s = %.3f\n", size.c_str(), writer + 3, floor + 3,
                        ours / base);
          }
        }
      }
    }
  }

 private:
  struct Time {
    double fastest = 0, single = 0;
    double Get() const { return fastest > 0 ? fastest : single; }
  };
  std::map<std::string, std::map<std::string, Time>> times_;
};

}  // namespace
}  // namespace pruvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pruvo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Released while the pixel memory cache they return to still exists.
  pruvo::Pictures().clear();
  return 0;
}
