// SPDX-License-Identifier: MIT
// The PNG writer against what it is made of and against the reference PNG library, on the same
// desktop-like pictures:
//   BM_WritePngFile       our file write of an image object already built from the bitmap
//   BM_DeflateFloor       zlib alone at level 7 on the already filtered rows, into memory: the
//                         floor the writer cannot beat
//   BM_LibpngSame         libpng writing the same 24-bit rows with the same settings (level 7,
//                         Sub only, window bits 15, memory level 8, default strategy)
//   BM_LibpngDefaults     libpng writing the same rows at its defaults
//   BM_BitmapToPngAndWrite / BM_LibpngSameFrom32: the same from the 32-bit shot bitmap, copy
//                         included, for the whole of a shot's PNG step
// At the end the ratios of processor time are printed per picture size, and the peak memory of one
// write beyond the image copy (heap, counted at every allocation, and resident set).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/picture_sizes.h"
#include "bench/ratio_reporter.h"
#include "bench/screen_picture.h"
#include "formats/png/png_writer.h"
#include "tests/support/format_files.h"

namespace pruvo {
namespace {

// The pictures and what is made from them, built once; main releases them before it returns.
std::map<std::pair<int, int>, TBitmap> gPictures;
std::map<const TBitmap*, std::unique_ptr<TPNGObject>> gObjects;

void ReleasePictures() {
  gObjects.clear();
  gPictures.clear();
}

const TBitmap& Desktop(int width, int height) {
  auto [it, added] = gPictures.try_emplace({width, height}, PixelFormat::Rgb32());
  if (added) {
    it->second.SetSize(width, height);
    bench::PaintDesktop(it->second);
  }
  return it->second;
}

const TBitmap& DesktopOf(const benchmark::State& state) {
  return Desktop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

// The image object of a picture, built once.
const TPNGObject& PngOf(const TBitmap& picture) {
  auto& png = gObjects[&picture];
  if (!png) png = BitmapToPng(picture);
  return *png;
}

// The picture as the image object holds it: 24-bit blue, green, red rows, bottom row first.
struct Rows24 {
  size_t rowBytes = 0;
  std::vector<uint8_t> bits;
  std::vector<png_bytep> topFirst;  // row pointers for the reference library
};

const Rows24& Rows24Of(const TBitmap& picture) {
  static std::map<const TBitmap*, Rows24> cache;
  Rows24& r = cache[&picture];
  if (r.bits.empty()) {
    r.rowBytes = TBitmap::DibRowBytes(picture.Width(), 24);
    r.bits.resize(r.rowBytes * static_cast<size_t>(picture.Height()));
    picture.GetDIBits(24, r.bits.data());
    for (int y = 0; y < picture.Height(); ++y) {
      r.topFirst.push_back(r.bits.data() +
                           r.rowBytes * static_cast<size_t>(picture.Height() - 1 - y));
    }
  }
  return r;
}

// The uncompressed image data: each row top first, its filter byte 1, then red, green, blue
// minus the pixel to the left.
const std::vector<uint8_t>& FilteredOf(const TBitmap& picture) {
  static std::map<const TBitmap*, std::vector<uint8_t>> cache;
  std::vector<uint8_t>& out = cache[&picture];
  if (out.empty()) {
    const Rows24& rows = Rows24Of(picture);
    for (const png_bytep row : rows.topFirst) {
      out.push_back(1);
      uint8_t left[3] = {0, 0, 0};
      for (int x = 0; x < picture.Width(); ++x) {
        const uint8_t rgb[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        for (int c = 0; c < 3; ++c) {
          out.push_back(static_cast<uint8_t>(rgb[c] - left[c]));
          left[c] = rgb[c];
        }
      }
    }
  }
  return out;
}

std::string OutputPath(const char* what) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/bench-png-" + what + "-" + std::to_string(getpid()) + ".png";
}

// zlib alone, started as the writer's stream is, all input at once, output through one reused
// 64 KiB buffer (as any writer streams it). Returns the stream's size.
size_t DeflateFloor(const std::vector<uint8_t>& raw) {
  static uint8_t out[65536];
  z_stream s{};
  deflateInit2(&s, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  s.next_in = const_cast<Bytef*>(raw.data());
  s.avail_in = static_cast<uInt>(raw.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    s.next_out = out;
    s.avail_out = sizeof out;
    rc = deflate(&s, Z_FINISH);
  }
  if (rc != Z_STREAM_END) std::abort();
  const size_t size = s.total_out;
  deflateEnd(&s);
  return size;
}

struct LibpngJob {
  png_uint_32 width, height;
  png_bytepp rows;
  bool sameSettings;
  bool filler;  // rows of 4 bytes a pixel, the fourth dropped
};

// The reference library reports errors by a long jump, so this frame holds no C++ object.
bool LibpngWrite(FILE* file, const LibpngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, job.width, job.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job.sameSettings) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
  }
  png_write_info(png, info);
  png_set_bgr(png);
  if (job.filler) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, job.rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool LibpngWriteFile(const std::string& path, const LibpngJob& job) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = LibpngWrite(file, job);
  return std::fclose(file) == 0 && written;
}

LibpngJob Job24(const TBitmap& picture, bool sameSettings) {
  auto& rows = const_cast<Rows24&>(Rows24Of(picture));
  return {static_cast<png_uint_32>(picture.Width()), static_cast<png_uint_32>(picture.Height()),
          rows.topFirst.data(), sameSettings, false};
}

void RunLibpng(benchmark::State& state, const LibpngJob& job, const char* what) {
  const std::string path = OutputPath(what);
  for (auto _ : state) {
    if (!LibpngWriteFile(path, job)) state.SkipWithError("libpng write failed");
  }
  std::remove(path.c_str());
}

void BM_WritePngFile(benchmark::State& state) {
  const TPNGObject& png = PngOf(DesktopOf(state));
  const std::string path = OutputPath("ours");
  // The file never replaces another: the previous one goes first, as libpng's truncation does.
  for (auto _ : state) {
    std::remove(path.c_str());
    WritePngFile(png, path);
  }
  std::remove(path.c_str());
}

void BM_DeflateFloor(benchmark::State& state) {
  const std::vector<uint8_t>& raw = FilteredOf(DesktopOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(DeflateFloor(raw));
}

void BM_LibpngSame(benchmark::State& state) {
  RunLibpng(state, Job24(DesktopOf(state), true), "same");
}

void BM_LibpngDefaults(benchmark::State& state) {
  RunLibpng(state, Job24(DesktopOf(state), false), "defaults");
}

void BM_BitmapToPngAndWrite(benchmark::State& state) {
  const TBitmap& picture = DesktopOf(state);
  const std::string path = OutputPath("ours32");
  for (auto _ : state) {
    std::remove(path.c_str());
    WritePngFile(*BitmapToPng(picture), path);
  }
  std::remove(path.c_str());
}

void BM_LibpngSameFrom32(benchmark::State& state) {
  const TBitmap& picture = DesktopOf(state);
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.Height(); ++y) rows.push_back(const_cast<uint8_t*>(picture.Row(y)));
  RunLibpng(state,
            {static_cast<png_uint_32>(picture.Width()), static_cast<png_uint_32>(picture.Height()),
             rows.data(), true, true},
            "same32");
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Ours, the floor and the reference library one after the other in every iteration, in turn
// first, so that all three meet the same load from the rest of the machine; the counters are the
// medians of the per-iteration ratios of processor time. On a shared machine these are the
// steadiest figures.
void BM_Paired(benchmark::State& state) {
  const TBitmap& picture = DesktopOf(state);
  const TPNGObject& png = PngOf(picture);
  const std::vector<uint8_t>& raw = FilteredOf(picture);
  const LibpngJob same = Job24(picture, true);
  const std::string ours = OutputPath("paired-ours"), theirs = OutputPath("paired-same");
  std::vector<double> vsFloor, vsSame;
  int turn = 0;
  for (auto _ : state) {
    double seconds[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int which = (turn + k) % 3;
      const double start = CpuSeconds();
      if (which == 0) {
        std::remove(ours.c_str());
        WritePngFile(png, ours);
      }
      if (which == 1) benchmark::DoNotOptimize(DeflateFloor(raw));
      if (which == 2 && !LibpngWriteFile(theirs, same)) state.SkipWithError("libpng write failed");
      seconds[which] = CpuSeconds() - start;
    }
    ++turn;
    vsFloor.push_back(seconds[0] / seconds[1]);
    vsSame.push_back(seconds[0] / seconds[2]);
  }
  state.counters["ours/floor"] = Median(vsFloor);
  state.counters["ours/libpng_same"] = Median(vsSame);
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
}

BENCHMARK(BM_WritePngFile) PRUVO_SIZES;
BENCHMARK(BM_DeflateFloor) PRUVO_SIZES;
BENCHMARK(BM_LibpngSame) PRUVO_SIZES;
BENCHMARK(BM_LibpngDefaults) PRUVO_SIZES;
BENCHMARK(BM_BitmapToPngAndWrite) PRUVO_SIZES;
BENCHMARK(BM_LibpngSameFrom32) PRUVO_SIZES;
BENCHMARK(BM_Paired)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->Repetitions(1);

// Console output as usual, then the ratios of processor time per picture size, and the paired
// ratios BM_Paired measures.
class RatioReporter : public bench::TimesReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto [benchmark, size] = NameAndSize(run.run_name.str());
      if (benchmark != "BM_Paired") continue;
      for (const auto& [counter, value] : run.counters) paired_[size][counter] = value;
    }
    TimesReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const struct {
      const char *ours, *other, *goal;
    } ratios[] = {
        {"BM_WritePngFile", "BM_DeflateFloor", "goal <= 1.05"},
        {"BM_WritePngFile", "BM_LibpngSame", "goal <= 0.95"},
        {"BM_WritePngFile", "BM_LibpngDefaults", ""},
        {"BM_BitmapToPngAndWrite", "BM_LibpngSameFrom32", ""},
    };
    for (const std::string& size : Sizes()) {
      for (const auto& r : ratios) {
        // Processor time of the process, which other programs on the machine do not add to.
        const double ours = Of(size, r.ours).cpu, other = Of(size, r.other).cpu;
        if (ours > 0 && other > 0) {
          std::printf("ratio %s %s/%s = %.3f %s\n", size.c_str(), r.ours + 3, r.other + 3,
                      ours / other, r.goal);
        }
      }
    }
    for (auto& [size, counters] : paired_) {
      for (auto& [counter, value] : counters) {
        std::printf("paired ratio %s %s = %.3f (median of %s)\n", size.c_str(), counter.c_str(),
                    value, "per-iteration ratios");
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> paired_;
};

// Peak memory of one write beyond what exists before it (the image object with its copy of the
// picture): heap bytes counted at every allocation, and the growth of the resident set's high
// water mark (reset through clear_refs where the kernel allows it).
void ReportWriteMemory(int width, int height) {
  const TPNGObject& png = PngOf(Desktop(width, height));
  const std::string path = OutputPath("memory");
  const long long heapBefore = gHeapInUse.load();
  gHeapPeak = heapBefore;
  bool hwmReset = false;
  if (std::ofstream clear("/proc/self/clear_refs"); clear)
    hwmReset = static_cast<bool>(clear << "5");
  const long long rssBefore = StatusKiB("VmRSS");
  WritePngFile(png, path);
  const long long hwm = StatusKiB("VmHWM");
  std::remove(path.c_str());
  std::printf("memory %dx%d write: image copy %.1f MiB; peak heap beyond it %.1f KiB", width,
              height, static_cast<double>(png.Header()->DibRowBytes()) * height / (1 << 20),
              static_cast<double>(gHeapPeak.load() - heapBefore) / 1024.0);
  if (hwmReset && hwm >= 0 && rssBefore >= 0) {
    std::printf("; resident high water mark grew by %lld KiB", hwm - rssBefore);
  }
  std::printf("\n");
}

}  // namespace
}  // namespace pruvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Memory first, while the process has no freed heap that a write could reuse unseen.
  pruvo::ReportWriteMemory(3840, 2160);
  pruvo::ReportWriteMemory(1920, 1080);
  pruvo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  pruvo::ReleasePictures();
  return 0;
}
