// SPDX-License-Identifier: MIT
// Reading the portal's picture into the shot bitmap: our reader against the toolkit's, on a
// desktop-like picture written as the wlroots portal's grabber writes it (RGB, 8 bits, filter Up
// on every row, zlib level 6), from a file in memory-backed storage, as the portal leaves it.
//   BM_OursToBitmap      our reader: open, inflate, unfilter and convert into the bitmap
//   BM_ToolkitToBitmap   QImageReader into a QImage, then the copy into the bitmap with the top
//                        byte cleared (the display's path before our reader)
// and in detail:
//   BM_Inflate           zlib alone on the file's image data into a row buffer: the floor
//   BM_IdatCrc           zlib's CRC-32 over the file's IDAT chunks, which our reader checks
//   BM_OursWindow        our reader for a window-sized part (800 x 600 at 400, 200)
//   BM_ToolkitRead       QImageReader alone
//   BM_Ours/Toolkit...Sub, ...Paeth, ...Rgba: the same with other filters and with alpha
// At the end the ratios of processor time (the fastest repetition of each) are printed.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/picture_sizes.h"
#include "bench/ratio_reporter.h"
#include "bench/screen_picture.h"
#include "core/bitmap.h"
#include "formats/png/png_reader.h"
#include "tests/support/png_files.h"

namespace pruvo {
namespace {

using test::Bytes;

enum Form { kUp, kSub, kPaeth, kRgbaUp };
const char* const kFormNames[] = {"up", "sub", "paeth", "rgba-up"};

// The picture's rows filtered as `form` has them, each led by its filter type.
Bytes FilteredRows(const TBitmap& picture, Form form) {
  const size_t stride = form == kRgbaUp ? 4 : 3;
  Bytes samples;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Rgb c = picture.ColourOf(picture.GetPixel(x, y));
      samples.insert(samples.end(), {c.red, c.green, c.blue});
      if (stride == 4) samples.push_back(255);
    }
  }
  const uint8_t type = form == kSub ? 1 : form == kPaeth ? 4 : 2;
  return test::FilterRows(samples, stride * static_cast<size_t>(picture.Width()), stride,
                          [type](int) { return type; });
}

struct Sample {
  std::string path;
  Bytes idat;  // the zlib stream
  size_t fileBytes = 0;
  int width = 0, height = 0;
};

std::map<std::tuple<int, int, int>, Sample> gSamples;

// The file, written once.
const Sample& SampleOf(int width, int height, Form form) {
  Sample& s = gSamples[{width, height, form}];
  if (!s.path.empty()) return s;
  TBitmap picture(PixelFormat::Rgb32());
  picture.SetSize(width, height);
  bench::PaintDesktop(picture);
  const Bytes raw = FilteredRows(picture, form);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  s.idat.resize(size);
  if (compress2(s.idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    std::abort();
  }
  s.idat.resize(size);
  // IDAT chunks of 8 KiB, as a writer over the reference library cuts them.
  const auto chunks =
      test::PngFileChunks(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                          form == kRgbaUp ? 6 : 2, s.idat, 8192);
  const Bytes file = test::Serialize(chunks);
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  s.path = std::string(folder) + "/bench-png-read-" + kFormNames[form] + "-" +
           std::to_string(width) + "x" + std::to_string(height) + "-" + std::to_string(getpid()) +
           ".png";
  std::ofstream(s.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  s.fileBytes = file.size();
  s.width = width;
  s.height = height;
  return s;
}

void RemoveSamples() {
  for (auto& [key, s] : gSamples) std::remove(s.path.c_str());
  gSamples.clear();
}

const Sample& SampleOf(const benchmark::State& state, Form form) {
  return SampleOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), form);
}

void Ours(const Sample& s, TBitmap& bitmap, const Rect& part) {
  PngReader picture = PngReader::Open(s.path);
  picture.Decode(part, bitmap, {0, 0});
}

void Toolkit(const Sample& s, TBitmap& bitmap) {
  QImageReader reader(QString::fromStdString(s.path));
  reader.setAutoTransform(false);
  QImage image = reader.read();
  if (image.isNull()) std::abort();
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    auto* to = reinterpret_cast<uint32_t*>(bitmap.Row(y));
    std::memcpy(to, from, static_cast<size_t>(image.width()) * 4);
    for (int x = 0; x < image.width(); ++x) to[x] &= 0x00FFFFFFu;
  }
}

void RunOurs(benchmark::State& state, Form form) {
  const Sample& s = SampleOf(state, form);
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(s.width, s.height);
  for (auto _ : state) Ours(s, bitmap, {0, 0, s.width, s.height});
  state.counters["file_MiB"] = static_cast<double>(s.fileBytes) / (1 << 20);
}

void RunToolkit(benchmark::State& state, Form form) {
  const Sample& s = SampleOf(state, form);
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(s.width, s.height);
  for (auto _ : state) Toolkit(s, bitmap);
}

void BM_OursToBitmap(benchmark::State& state) {
  RunOurs(state, kUp);
}
void BM_ToolkitToBitmap(benchmark::State& state) {
  RunToolkit(state, kUp);
}
void BM_OursToBitmapSub(benchmark::State& state) {
  RunOurs(state, kSub);
}
void BM_ToolkitToBitmapSub(benchmark::State& state) {
  RunToolkit(state, kSub);
}
void BM_OursToBitmapPaeth(benchmark::State& state) {
  RunOurs(state, kPaeth);
}
void BM_ToolkitToBitmapPaeth(benchmark::State& state) {
  RunToolkit(state, kPaeth);
}
void BM_OursToBitmapRgba(benchmark::State& state) {
  RunOurs(state, kRgbaUp);
}
void BM_ToolkitToBitmapRgba(benchmark::State& state) {
  RunToolkit(state, kRgbaUp);
}

void BM_Inflate(benchmark::State& state) {
  const Sample& s = SampleOf(state, kUp);
  Bytes row(static_cast<size_t>(s.width) * 3 + 1);
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(s.idat.data());
    z.avail_in = static_cast<uInt>(s.idat.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = row.data();
      z.avail_out = static_cast<uInt>(row.size());
      rc = inflate(&z, Z_NO_FLUSH);
    }
    if (rc != Z_STREAM_END) std::abort();
    inflateEnd(&z);
  }
}

void BM_IdatCrc(benchmark::State& state) {
  const Sample& s = SampleOf(state, kUp);
  for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, s.idat.data(), s.idat.size()));
}

void BM_OursWindow(benchmark::State& state) {
  const Sample& s = SampleOf(state, kUp);
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(800, 600);
  for (auto _ : state) Ours(s, bitmap, {400, 200, 1200, 800});
}

void BM_ToolkitRead(benchmark::State& state) {
  const Sample& s = SampleOf(state, kUp);
  for (auto _ : state) {
    QImageReader reader(QString::fromStdString(s.path));
    benchmark::DoNotOptimize(reader.read());
  }
}

#define PRUVO_SCREEN                  \
  ->Args({1920, 1080})                \
      ->Unit(benchmark::kMillisecond) \
      ->Repetitions(5)                \
      ->ComputeStatistics("min", Fastest)

BENCHMARK(BM_OursToBitmap) PRUVO_SCREEN;
BENCHMARK(BM_ToolkitToBitmap) PRUVO_SCREEN;
BENCHMARK(BM_Inflate) PRUVO_SCREEN;
BENCHMARK(BM_IdatCrc) PRUVO_SCREEN;
BENCHMARK(BM_OursWindow) PRUVO_SCREEN;
BENCHMARK(BM_ToolkitRead) PRUVO_SCREEN;
BENCHMARK(BM_OursToBitmapSub) PRUVO_SCREEN;
BENCHMARK(BM_ToolkitToBitmapSub) PRUVO_SCREEN;
BENCHMARK(BM_OursToBitmapPaeth) PRUVO_SCREEN;
BENCHMARK(BM_ToolkitToBitmapPaeth) PRUVO_SCREEN;
BENCHMARK(BM_OursToBitmapRgba) PRUVO_SCREEN;
BENCHMARK(BM_ToolkitToBitmapRgba) PRUVO_SCREEN;

// Console output as usual, then the ratios.
class RatioReporter : public bench::TimesReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    const struct {
      const char *ours, *other;
    } ratios[] = {
        {"BM_OursToBitmap", "BM_ToolkitToBitmap"},
        {"BM_OursToBitmap", "BM_Inflate"},
        {"BM_IdatCrc", "BM_OursToBitmap"},
        {"BM_OursWindow", "BM_OursToBitmap"},
        {"BM_OursToBitmapSub", "BM_ToolkitToBitmapSub"},
        {"BM_OursToBitmapPaeth", "BM_ToolkitToBitmapPaeth"},
        {"BM_OursToBitmapRgba", "BM_ToolkitToBitmapRgba"},
    };
    for (const std::string& size : Sizes()) {
      for (const auto& r : ratios) {
        const double ours = Of(size, r.ours).cpu, other = Of(size, r.other).cpu;
        if (ours > 0 && other > 0) {
          std::printf("ratio %s %s/%s = %.3f\n", size.c_str(), r.ours + 3, r.other + 3,
                      ours / other);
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
  pruvo::RemoveSamples();
  return 0;
}
