// SPDX-License-Identifier: MIT
// The capture and the BMP shot on a real X server ($DISPLAY), beside their floors: a bare
// XShmGetImage into a kept segment plus one copy, and one plain write of the same bytes. The
// whole shot is compared with the two floors together. Run through bench/desktop_bench.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench/the_display.h"
#include "formats/bmp/bmp_writer.h"
#include "platform/capture_path.h"
#include "platform/text/stamp_font.h"
#include "shot/capture.h"
#include "shot/shot_command.h"
#include "tests/support/fixed_controls.h"
#include "tests/support/format_files.h"
#include "tests/support/text_rendering_application.h"

// Xlib last: its macros must not reach the project's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

using pruvo::CaptureScreen;
using pruvo::FixedShotControls;
using pruvo::ShotCommand;
using pruvo::TBitmap;
using pruvo::WriteBmpFile;

const std::string kFolder = "/tmp/pruvo-bench-shots/";

void BM_CaptureScreen(benchmark::State& state) {
  pruvo::CapturePath& display = TheDisplay();
  FixedShotControls controls;
  for (auto _ : state) {
    TBitmap bitmap = display.NewBitmap();
    CaptureScreen(bitmap, controls, display);
    benchmark::DoNotOptimize(bitmap.Row(0));
  }
}
BENCHMARK(BM_CaptureScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShmGetImageFloor(benchmark::State& state) {
  ::Display* dpy = XOpenDisplay(nullptr);
  const int screen = DefaultScreen(dpy);
  const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  XShmSegmentInfo shm{};
  XImage* image =
      XShmCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)), ZPixmap,
                      nullptr, &shm, unsigned(w), unsigned(h));
  const size_t bytes = size_t(image->bytes_per_line) * size_t(h);
  shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  XShmAttach(dpy, &shm);
  XSync(dpy, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::vector<uint8_t> copy(bytes);
  XShmGetImage(dpy, RootWindow(dpy, screen), image, 0, 0, AllPlanes);  // touch both once
  std::memcpy(copy.data(), image->data, bytes);
  for (auto _ : state) {
    XShmGetImage(dpy, RootWindow(dpy, screen), image, 0, 0, AllPlanes);
    std::memcpy(copy.data(), image->data, bytes);
    benchmark::DoNotOptimize(copy.data());
  }
  XShmDetach(dpy, &shm);
  shmdt(shm.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  XCloseDisplay(dpy);
}
BENCHMARK(BM_ShmGetImageFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A picture of the screen in memory of its own: a captured bitmap holds the display's shared
// segment, and one kept for the whole run would send every later capture the slow way.
TBitmap& CapturedScreen() {
  static TBitmap bitmap = [] {
    TBitmap captured = TheDisplay().NewBitmap();
    FixedShotControls controls;
    CaptureScreen(captured, controls, TheDisplay());
    TBitmap own = TheDisplay().NewBitmap();
    own.SetSizeUnfilled(captured.Width(), captured.Height());
    for (int y = 0; y < captured.Height(); ++y)
      std::memcpy(own.Row(y), captured.Row(y), captured.RowBytes());
    return own;
  }();
  return bitmap;
}

// A shot never replaces a file: the previous shot of the same name goes first, inside the
// timing, as the plain write's truncation does.
void RemoveShots() {
  for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
    if (entry.path().filename().string().starts_with(" ")) std::filesystem::remove(entry.path());
  }
}

void BM_WriteBmpFile(benchmark::State& state) {
  const TBitmap& bitmap = CapturedScreen();
  // The file never replaces another: the previous one goes, as the plain write's truncation.
  for (auto _ : state) {
    std::remove((kFolder + "write.bmp").c_str());
    WriteBmpFile(bitmap, kFolder + "write.bmp");
  }
}
BENCHMARK(BM_WriteBmpFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWrite(benchmark::State& state) {
  const TBitmap& bitmap = CapturedScreen();
  std::vector<uint8_t> bytes(54 + bitmap.ByteSize());
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memcpy(bytes.data() + 54 + bitmap.RowBytes() * size_t(bitmap.Height() - 1 - y),
                bitmap.Row(y), bitmap.RowBytes());
  }
  for (auto _ : state) {
    const int fd = open((kFolder + "plain.bmp").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
      state.SkipWithError("write");
    close(fd);
  }
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeBmpShot(benchmark::State& state) {
  FixedShotControls controls;
  ShotCommand command(controls, TheDisplay(), kFolder);
  for (auto _ : state) {
    RemoveShots();
    command.NoteLiveStatusRefreshed();
    command.Run();
  }
}
BENCHMARK(BM_WholeBmpShot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeJpegShot(benchmark::State& state) {
  FixedShotControls controls;
  controls.fileType = pruvo::FileTypeOf(".jpg");
  ShotCommand command(controls, TheDisplay(), kFolder);
  for (auto _ : state) {
    RemoveShots();
    command.NoteLiveStatusRefreshed();
    command.Run();
  }
}
BENCHMARK(BM_WholeJpegShot)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same shot with all four marks: the cursor's image and the three stamps where the window
// puts them at start.
void BM_WholeBmpShotWithMarks(benchmark::State& state) {
  FixedShotControls controls;
  const pruvo::Size screen = TheDisplay().ScreenSize();
  controls.includeCursor = controls.includeTime = true;
  controls.includeDate = controls.includeCustomText = true;
  controls.timeX = controls.dateX = std::to_string(screen.width - 80);
  controls.timeY = std::to_string(screen.height - 40);
  controls.dateY = std::to_string(screen.height - 20);
  controls.customX = std::to_string(screen.width - 300);
  controls.customY = "10";
  ShotCommand command(controls, TheDisplay(), kFolder);
  for (auto _ : state) {
    RemoveShots();
    command.NoteLiveStatusRefreshed();
    command.Run();
  }
}
BENCHMARK(BM_WholeBmpShotWithMarks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_capture needs an X display; run bench/desktop_bench.sh\n");
    return 0;
  }
  std::filesystem::create_directories(kFolder);
  // The stamps are rendered by the toolkit, which needs its application object.
  pruvo::test::TextRenderingApplication textRendering;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(kFolder);
  return 0;
}
