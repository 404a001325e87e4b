// The whole ".Png" shot on a real X server ($DISPLAY) beside other tools that write a PNG file
// of the same screen, each as a whole process. Run through bench/desktop_bench.sh.
//   BM_WholePngShot        the shot command at file type 2: capture, conversion, encoding, file
//   BM_Scrot               scrot -o -q 75: its default quality, whose streams carry the zlib
//                          level class "fast" (levels 2 to 5) with rows filtered adaptively
//   BM_ScrotQuality20      scrot -o -q 20: streams of the class "maximum" (7 to 9), as ours
//   BM_Maim                maim -u (no cursor, as our default): its default compression
//   BM_PairedPngShotScrot  our shot and the scrot run alternately, each iteration starting with
//                          the other one; its counter BM_WholePngShot/BM_Scrot is the median of
//                          the per-iteration ratios of elapsed time
// Every benchmark reports the size of the file it wrote (file_bytes).
//
// Before the benchmarks a child process of its own measures the peak memory of one PNG shot of
// the whole screen (ReportShotMemory) and prints it to the error stream.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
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

#include "bench/screen_picture.h"
#include "platform/display.h"
#include "platform/pixel_buffer.h"
#include "shot/fixed_controls.h"
#include "shot/shot_command.h"

// Xlib last: its macros must not reach the project's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

// ---- Heap accounting: every allocation of the process goes through here. ----

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long long> gHeapInUse{0};
std::atomic<long long> gHeapPeak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const long long now = gHeapInUse += static_cast<long long>(malloc_usable_size(p));
  long long peak = gHeapPeak.load(std::memory_order_relaxed);
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}

void Uncount(void* p) {
  if (p != nullptr) gHeapInUse -= static_cast<long long>(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  Count(p);
  return p;
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  Count(p);
  return p;
}
void* realloc(void* old, size_t size) {
  Uncount(old);
  void* p = __libc_realloc(old, size);
  Count(p != nullptr ? p : (size != 0 ? old : nullptr));
  return p;
}
void free(void* p) {
  Uncount(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  Count(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

using pruvo::FixedShotControls;
using pruvo::ShotCommand;

const std::string kFolder = "/tmp/pruvo-bench-png-shot-" + std::to_string(getpid()) + "/";
// The file the shot command writes: folder, empty prefix, the fixed name middle, empty suffix.
const std::string kShotFile = kFolder + " 00.00.00 01-01-00 0 .png";

pruvo::Display& TheDisplay() {
  static std::unique_ptr<pruvo::Display> display = [] {
    auto d = pruvo::Display::Open();
    d->PrepareCapture();
    return d;
  }();
  return *display;
}

double FileBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0.0 : static_cast<double>(size);
}

// Runs a tool as a whole process, from its start to its file on disk; false when it failed.
bool RunTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::string> kScrot = {"scrot", "-o", "-q", "75", kFolder + "scrot.png"};
const std::vector<std::string> kScrot20 = {"scrot", "-o", "-q", "20", kFolder + "scrot20.png"};
const std::vector<std::string> kMaim = {"maim", "-u", kFolder + "maim.png"};

void BM_WholePngShot(benchmark::State& state) {
  FixedShotControls controls;
  controls.fileType = 2;
  ShotCommand command(controls, TheDisplay(), kFolder);
  for (auto _ : state) {
    command.NoteLiveStatusRefreshed();
    command.btn_screenshotClick();
  }
  state.counters["file_bytes"] = FileBytes(kShotFile);
}
BENCHMARK(BM_WholePngShot)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunToolBenchmark(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    if (!RunTool(argv)) {
      state.SkipWithError(("cannot run " + argv[0]).c_str());
      return;
    }
  }
  state.counters["file_bytes"] = FileBytes(argv.back());
}

void BM_Scrot(benchmark::State& state) {
  RunToolBenchmark(state, kScrot);
}
BENCHMARK(BM_Scrot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrotQuality20(benchmark::State& state) {
  RunToolBenchmark(state, kScrot20);
}
BENCHMARK(BM_ScrotQuality20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Maim(benchmark::State& state) {
  RunToolBenchmark(state, kMaim);
}
BENCHMARK(BM_Maim)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Both runs in every iteration, in turn first, so that they meet the same load from the rest
// of the machine; on a shared machine the per-iteration ratio is the steadiest figure.
void BM_PairedPngShotScrot(benchmark::State& state) {
  FixedShotControls controls;
  controls.fileType = 2;
  ShotCommand command(controls, TheDisplay(), kFolder);
  std::vector<double> ours, scrot, ratios;
  int turn = 0;
  for (auto _ : state) {
    double seconds[2] = {};
    for (int k = 0; k < 2; ++k) {
      const int which = (turn + k) % 2;
      const auto start = std::chrono::steady_clock::now();
      if (which == 0) {
        command.NoteLiveStatusRefreshed();
        command.btn_screenshotClick();
      } else if (!RunTool(kScrot)) {
        state.SkipWithError("cannot run scrot");
        return;
      }
      seconds[which] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ++turn;
    ours.push_back(seconds[0]);
    scrot.push_back(seconds[1]);
    ratios.push_back(seconds[0] / seconds[1]);
  }
  state.counters["png_shot_ms"] = Median(ours) * 1e3;
  state.counters["scrot_ms"] = Median(scrot) * 1e3;
  state.counters["BM_WholePngShot/BM_Scrot"] = Median(ratios);
}
BENCHMARK(BM_PairedPngShotScrot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The desktop-like picture as the root window's background, painted over this process's own
// connection, which stays open: a server whose last client leaves resets its screen to black,
// so a picture painted by a process that has ended may be gone.
::Display* PaintScreen() {
  ::Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  const int screen = DefaultScreen(dpy);
  const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  const int depth = DefaultDepth(dpy, screen);
  if (depth != 24) {
    std::fprintf(stderr, "bench_png_shot: the picture needs a 24-bit display\n");
    return dpy;
  }
  pruvo::TBitmap picture(pruvo::PixelFormat::Rgb32());
  picture.SetSize(w, h);
  pruvo::bench::PaintDesktop(picture);
  XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(depth), ZPixmap, 0,
                               nullptr, unsigned(w), unsigned(h), 32, 0);
  image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(h)));
  for (int y = 0; y < h; ++y) {
    std::memcpy(image->data + size_t(image->bytes_per_line) * size_t(y), picture.Row(y),
                size_t(w) * 4);
  }
  const Window root = RootWindow(dpy, screen);
  Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(w), unsigned(h), unsigned(depth));
  GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
  XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XSetWindowBackgroundPixmap(dpy, root, pixmap);
  XClearWindow(dpy, root);
  XFreeGC(dpy, gc);
  XFreePixmap(dpy, pixmap);
  XDestroyImage(image);
  XSync(dpy, False);
  return dpy;
}

long long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atoll(line.c_str() + n + 1);
    }
  }
  return -1;
}

// The peak memory of one PNG shot of the whole screen. The process is set up as the program
// is after its first shot: display open, capture prepared, one shot taken, so that the capture
// segment shared with the X server is in place as for every later shot. The kept picture memory
// is then dropped, so that the shot allocates its bitmap and the 24-bit copy anew. Prints the
// heap growth at its peak (every allocation counted) and the growth of the resident high water
// mark (reset through clear_refs), each against the shot bitmap plus the 24-bit copy plus 2 MiB,
// and the resident size of the capture segment, which the process holds from its first shot on.
void ReportShotMemory() {
  auto display = pruvo::Display::Open();
  display->PrepareCapture();
  FixedShotControls controls;
  controls.fileType = 2;
  ShotCommand command(controls, *display, kFolder);
  const pruvo::Size size = display->ScreenSize();
  const pruvo::TBitmap probe = display->NewBitmap();
  command.btn_screenshotClick();
  pruvo::PixelBuffer::ReleaseCache();

  const long long heapBefore = gHeapInUse.load();
  gHeapPeak = heapBefore;
  bool hwmReset = false;
  if (std::ofstream clear("/proc/self/clear_refs"); clear) {
    hwmReset = static_cast<bool>(clear << "5");
  }
  const long long rssBefore = StatusKiB("VmRSS");
  command.NoteLiveStatusRefreshed();
  command.btn_screenshotClick();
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
  ::Display* painter = PaintScreen();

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
  if (painter) XCloseDisplay(painter);
  return 0;
}
