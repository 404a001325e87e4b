// SPDX-License-Identifier: MIT
// The whole ".Png" shot on a real X server ($DISPLAY): capture, conversion, encoding and file
// (BM_WholePngShot), with the size of the file it wrote. Run through bench/desktop_bench.sh.
//
// Before the benchmarks a child process of its own measures the peak memory of one PNG shot of
// the whole screen (ReportShotMemory) and prints it to the error stream.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/the_display.h"
#include "core/pixel_buffer.h"
#include "platform/x11/x11_path.h"
#include "shot/shot_command.h"
#include "tests/support/fixed_controls.h"

namespace {

using pruvo::FixedShotControls;
using pruvo::ShotCommand;

const std::string kFolder = "/tmp/pruvo-bench-png-shot-" + std::to_string(getpid()) + "/";
// The file the shot command writes: folder, empty prefix, the fixed name middle, empty suffix.
const std::string kShotFile = kFolder + " 00.00.00 01-01-00 0 .png";

double FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0.0 : static_cast<double>(size);
}

void BM_WholePngShot(benchmark::State& state) {
  FixedShotControls controls;
  controls.fileType = pruvo::FileTypeOf(".png");
  ShotCommand command(controls, TheDisplay(), kFolder);
  for (auto _ : state) {
    // A shot never replaces a file: the previous one goes, as a truncation's pages did.
    std::remove(kShotFile.c_str());
    command.NoteLiveStatusRefreshed();
    command.Run();
  }
  state.counters["file_bytes"] = FileBytes(kShotFile);
}
BENCHMARK(BM_WholePngShot)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak memory of one PNG shot of the whole screen. The process is set up as the program
// is after its first shot: display open, capture prepared, one shot taken, so that the capture
// segment shared with the X server is in place as for every later shot. The kept picture memory
// is then dropped, so that the shot allocates its bitmap and the 24-bit copy anew. Prints the
// heap growth at its peak (every allocation counted) and the growth of the resident high water
// mark (reset through clear_refs), each against the shot bitmap plus the 24-bit copy plus 2 MiB,
// and the resident size of the capture segment, which the process holds from its first shot on.
void ReportShotMemory() {
  auto display = pruvo::OpenX11Path(pruvo::ConnectX11());
  display->PrepareCapture();
  FixedShotControls controls;
  controls.fileType = pruvo::FileTypeOf(".png");
  ShotCommand command(controls, *display, kFolder);
  const pruvo::Size size = display->ScreenSize();
  const pruvo::TBitmap probe = display->NewBitmap();
  command.Run();

  const long long heapBefore = gHeapInUse.load();
  gHeapPeak = heapBefore;
  bool hwmReset = false;
  if (std::ofstream clear("/proc/self/clear_refs"); clear) {
    hwmReset = static_cast<bool>(clear << "5");
  }
  const long long rssBefore = StatusKiB("VmRSS");
  std::remove(kShotFile.c_str());
  command.NoteLiveStatusRefreshed();
  command.Run();
  const long long hwm = StatusKiB("VmHWM");
  const long long segment = StatusKiB("RssShmem");

  const double mib = 1 << 20;
  const double bitmap =
      static_cast<double>(pruvo::TBitmap::DibRowBytes(size.width, probe.BitsPerPixel())) *
      size.height / mib;
  const double copy =
      static_cast<double>(pruvo::TBitmap::DibRowBytes(size.width, 24)) * size.height / mib;
  const double bound = bitmap + copy + 2;
  const double heapPeak = static_cast<double>(gHeapPeak.load() - heapBefore) / mib;
  std::fprintf(stderr,
               "memory %dx%d PNG shot: bound = shot bitmap %.2f MiB + 24-bit copy %.2f MiB + "
               "2 MiB = %.2f MiB\n",
               size.width, size.height, bitmap, copy, bound);
  std::fprintf(stderr, "  heap growth at the peak %.2f MiB (bitmap + copy + %.2f MiB): %s\n",
               heapPeak, heapPeak - bitmap - copy, heapPeak <= bound ? "meets" : "MISSES");
  if (hwmReset && hwm >= 0 && rssBefore >= 0) {
    const double grown = static_cast<double>(hwm - rssBefore) / 1024;
    std::fprintf(stderr, "  resident high water mark grew %.2f MiB: %s\n", grown,
                 grown <= bound ? "meets" : "MISSES");
  } else {
    std::fprintf(stderr, "  (the resident high water mark cannot be reset here)\n");
  }
  if (segment >= 0) {
    std::fprintf(stderr, "  capture segment resident throughout: %.2f MiB\n",
                 static_cast<double>(segment) / 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_png_shot needs an X display; run bench/desktop_bench.sh\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::filesystem::create_directories(kFolder);

  // Memory in a child of its own: the parent's benchmarks would leave picture memory and heap
  // behind that a later shot reuses unseen.
  std::fflush(stdout);
  if (const pid_t child = fork(); child == 0) {
    try {
      ReportShotMemory();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "memory measurement failed: %s\n", e.what());
      _exit(1);
    }
    _exit(0);
  } else if (child > 0) {
    waitpid(child, nullptr, 0);
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(kFolder);
  return 0;
}
