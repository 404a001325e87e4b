// SPDX-License-Identifier: MIT
#include "platform/wayland/wlroots/wlr_screencopy.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace pruvo {

namespace {

// Copies the compositor's outputs into a bitmap through shared memory. Open connects and binds the
// globals; the listeners fill in Output and Capture records as events are dispatched. Read and
// Prepare both begin with StartFrames, which drops removed outputs, requests a frame for each one
// left, waits for the descriptions and makes fitting buffers. Read then requests the copies, waits
// for them and converts the rows. State owns the connection and the outputs, whose buffers outlive
// a shot, while captures last for one call and point into those outputs.
const char* const kFailed = "The compositor's screencopy gave no picture: ";

// A compositor that neither copies nor fails within this long is taken to have failed.
constexpr std::chrono::seconds kCopyWait{5};

// The 32-bit shm formats in their little-endian words: 0xAARRGGBB for (A|X)RGB8888,
// 0xAABBGGRR for (A|X)BGR8888.
bool RedInLowByte(uint32_t format) {
  return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}
bool Supported(uint32_t format) {
  return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
         RedInLowByte(format);
}

// One shared-memory buffer the compositor copies an output into; kept from shot to shot while
// the output's size and format stay.
struct ShmBuffer {
  uint32_t format = 0, width = 0, height = 0, stride = 0;
  size_t size = 0;
  void* data = MAP_FAILED;
  wl_buffer* buffer = nullptr;

  bool Fits(uint32_t f, uint32_t w, uint32_t h, uint32_t s) const {
    // The buffer test matters after a Make that threw: the old format and size are still recorded
    // then, but no buffer stands behind them.
    return buffer && format == f && width == w && height == h && stride == s;
  }
  void Release() {
    if (buffer) wl_buffer_destroy(buffer);
    if (data != MAP_FAILED) munmap(data, size);
    buffer = nullptr;
    data = MAP_FAILED;
  }
  void Make(wl_shm* shm, uint32_t f, uint32_t w, uint32_t h, uint32_t s) {
    // The old mapping goes before size changes, because munmap needs the size it was mapped with.
    Release();
    size = static_cast<size_t>(s) * h;
    const int fd = memfd_create("pruvo-screencopy", MFD_CLOEXEC);
    if (fd < 0) throw Exception(std::string(kFailed) + "no shared memory");
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      throw EOutOfMemory();
    }
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
      close(fd);
      throw EOutOfMemory();
    }
    // libwayland sends its own duplicate of fd, and the wl_buffer keeps the pool's memory alive,
    // so both the pool and fd can go once the buffer exists. The mapping also stays valid after
    // the close.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(w), static_cast<int32_t>(h),
                                       static_cast<int32_t>(s), f);
    wl_shm_pool_destroy(pool);
    close(fd);
    format = f, width = w, height = h, stride = s;
  }
};

struct Output {
  uint32_t name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  // The place in the layout: xdg-output's logical position and size where the compositor
  // offers it, else the output's own geometry and scale.
  int x = 0, y = 0, scale = 1, transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
  bool logical = false;
  // The current mode: the output's size in device pixels.
  int modeWidth = 0, modeHeight = 0;
  // Taken away by the compositor; dropped before the next shot, not while frames point at it.
  bool gone = false;
  ShmBuffer buffer;

  Rect Layout() const {
    if (logical) return {logicalX, logicalY, logicalX + logicalWidth, logicalY + logicalHeight};
    // A 3840x2160 mode at scale 2 takes 1920x1080 layout units; max keeps a scale of 0 out of the
    // division.
    const int s = std::max(scale, 1);
    return {x, y, x + modeWidth / s, y + modeHeight / s};
  }
  // Where a picture of the output `width` x `height` pixels lies in the layout in device pixels:
  // at the logical position times the output's pixels per layout unit, as the toolkit places
  // the screens.
  Rect Device(int width, int height) const {
    const Rect layout = Layout();
    // A picture 2880 pixels wide of an output 1920 units wide gives a ratio of 1.5, so a layout
    // left of 1920 becomes 2880. Without a layout width the integer scale stands in. The ratio
    // moves just the corner; the size is the picture's own, so rounding cannot stretch it.
    const double ratio =
        layout.Width() > 0 ? static_cast<double>(width) / layout.Width() : std::max(scale, 1);
    const int left = static_cast<int>(std::lround(layout.left * ratio));
    const int top = static_cast<int>(std::lround(layout.top * ratio));
    return {left, top, left + width, top + height};
  }

  ~Output() {
    buffer.Release();
    if (xdg) zxdg_output_v1_destroy(xdg);
    if (output) wl_output_release(output);
  }
};

// One output's frame under way.
struct Capture {
  Output* output = nullptr;
  zwlr_screencopy_frame_v1* frame = nullptr;
  bool shm = false, described = false, ready = false, failed = false;
  uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;

  ~Capture() {
    if (frame) zwlr_screencopy_frame_v1_destroy(frame);
  }
  bool Done() const { return ready || failed; }
  Rect Place() const { return output->Device(static_cast<int>(width), static_cast<int>(height)); }
};

// The unnamed arguments are the physical size, subpixel order, maker and model, which nothing here
// uses. The transform is kept because StartFrames refuses a turned output and Outputs swaps its
// sides.
void OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                const char*, const char*, int32_t transform) {
  auto* o = static_cast<Output*>(data);
  o->x = x, o->y = y, o->transform = transform;
}
void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<Output*>(data);
  o->modeWidth = width, o->modeHeight = height;
}
// libwayland aborts when an event arrives whose listener entry is null, so events of no interest
// get empty handlers.
void OnOutputDone(void*, wl_output*) {}
void OnScale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->scale = factor;
}
void OnOutputName(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {.geometry = OnGeometry,
                                            .mode = OnMode,
                                            .done = OnOutputDone,
                                            .scale = OnScale,
                                            .name = OnOutputName,
                                            .description = OnOutputName};

void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* o = static_cast<Output*>(data);
  o->logicalX = x, o->logicalY = y, o->logical = true;
}
void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* o = static_cast<Output*>(data);
  o->logicalWidth = width, o->logicalHeight = height;
}
void OnXdgDone(void*, zxdg_output_v1*) {}
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {.logical_position = OnLogicalPosition,
                                                    .logical_size = OnLogicalSize,
                                                    .done = OnXdgDone,
                                                    .name = OnXdgName,
                                                    .description = OnXdgName};

void OnBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
              uint32_t height, uint32_t stride) {
  auto* c = static_cast<Capture*>(data);
  // Of several shm formats the first the conversion knows is taken.
  if (c->shm && Supported(c->format)) return;
  // Until a supported format is held, a later offer replaces an earlier one; if none is supported,
  // StartFrames raises.
  c->shm = true;
  c->format = format, c->width = width, c->height = height, c->stride = stride;
  // Before version 3 this is the only description the frame gets.
  if (zwlr_screencopy_frame_v1_get_version(c->frame) < 3) c->described = true;
}
// The flags come after the copy is asked for, so Read looks at them once the frame is ready.
void OnFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<Capture*>(data)->flags = flags;
}
void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<Capture*>(data)->ready = true;
}
void OnFailed(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<Capture*>(data)->failed = true;
}
void OnDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
// From version 3 on this ends the list of buffer offers, so the choice made in OnBuffer is final.
void OnBufferDone(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<Capture*>(data)->described = true;
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {.buffer = OnBuffer,
                                                          .flags = OnFlags,
                                                          .ready = OnReady,
                                                          .failed = OnFailed,
                                                          .damage = OnDamage,
                                                          .linux_dmabuf = OnDmabuf,
                                                          .buffer_done = OnBufferDone};

}  // namespace

struct WlrScreencopy::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  zwlr_screencopy_manager_v1* manager = nullptr;
  zxdg_output_manager_v1* xdgManager = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;

  // The outputs go first, since their destructors send requests over this connection; the display
  // is closed last.
  ~State() {
    outputs.clear();
    if (xdgManager) zxdg_output_manager_v1_destroy(xdgManager);
    if (manager) zwlr_screencopy_manager_v1_destroy(manager);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  void Describe(Output& o) {
    // The registry may announce the manager before or after an output, so OnGlobal calls this in
    // both cases, and the xdg test keeps a second call from making another object. The listener
    // keeps the address of o, which holds because outputs stores pointers: growing the vector does
    // not move an Output.
    if (xdgManager && !o.xdg) {
      o.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager, o.output);
      zxdg_output_v1_add_listener(o.xdg, &kXdgOutputListener, &o);
    }
  }

  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
    auto* s = static_cast<State*>(data);
    const std::string what = interface;
    if (what == wl_shm_interface.name) {
      s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (what == zwlr_screencopy_manager_v1_interface.name) {
      // Binding above the version the listener covers could bring events it has no entry for,
      // hence the cap.
      s->manager = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
          registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, 3u)));
    } else if (what == zxdg_output_manager_v1_interface.name) {
      s->xdgManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
          registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
      for (auto& o : s->outputs) s->Describe(*o);
    } else if (what == wl_output_interface.name && version >= 3) {
      // wl_output_release, which ~Output calls, exists from version 3 on, so older outputs are
      // left out.
      auto o = std::make_unique<Output>();
      o->name = name;
      o->output =
          static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 3));
      wl_output_add_listener(o->output, &kOutputListener, o.get());
      s->Describe(*o);
      s->outputs.push_back(std::move(o));
    }
  }
  static void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
    for (auto& o : static_cast<State*>(data)->outputs) {
      if (o->name == name) o->gone = true;
    }
  }

  void CheckConnection() const {
    if (wl_display_get_error(display) != 0) {
      throw Exception(std::string(kFailed) + "the connection to the compositor is lost");
    }
  }

  // Dispatches the compositor's events until `done` holds; raises when the compositor says
  // nothing more for too long or the connection breaks.
  template <typename Done>
  void DispatchUntil(Done done, std::chrono::steady_clock::time_point deadline) {
    while (!done()) {
      // An earlier read may have queued events already, and poll would not report those.
      // Dispatching first keeps the loop from waiting for news that has come.
      if (wl_display_dispatch_pending(display) < 0) CheckConnection();
      if (done()) break;
      // prepare_read refuses while events are queued. Once it succeeds, the read must be either
      // carried out or cancelled, which is why the exits below call cancel_read.
      while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) CheckConnection();
      }
      // Requests sit in a local buffer until flushed, so without this the compositor might not see
      // what the wait is for. EAGAIN means the socket is full for now and does not count as a
      // failure.
      if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        CheckConnection();
        throw Exception(std::string(kFailed) + "the compositor does not read");
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{wl_display_get_fd(display), POLLIN, 0};
      // Past the deadline poll is skipped and 0 stands for its timeout, which raises below. An
      // interrupted poll starts over with the time left worked out anew.
      const int polled = left.count() > 0 ? poll(&fd, 1, static_cast<int>(left.count())) : 0;
      if (polled <= 0) {
        wl_display_cancel_read(display);
        if (polled < 0 && errno == EINTR) continue;
        throw Exception(std::string(kFailed) + "no answer");
      }
      // Reading only queues the events; the handlers run in the dispatch at the top of the loop.
      if (wl_display_read_events(display) < 0) CheckConnection();
    }
  }

  // The outputs as they are now: those that came or went are known after one round trip.
  bool Refresh() {
    if (wl_display_roundtrip(display) < 0) return false;
    // StartFrames makes its captures after this, so none of them points at an erased output.
    std::erase_if(outputs, [](const auto& o) { return o->gone; });
    return true;
  }

  // Asks for a frame of every output and waits until each is described, its buffer ready.
  std::vector<std::unique_ptr<Capture>> StartFrames(
      bool pointer, std::chrono::steady_clock::time_point deadline) {
    if (!Refresh()) CheckConnection();
    if (outputs.empty()) throw Exception(std::string(kFailed) + "no outputs");
    std::vector<std::unique_ptr<Capture>> captures;
    for (auto& o : outputs) {
      auto c = std::make_unique<Capture>();
      c->output = o.get();
      c->frame = zwlr_screencopy_manager_v1_capture_output(manager, pointer ? 1 : 0, o->output);
      // The capture lives on the heap, so the address given to the listener holds while the vector
      // grows.
      zwlr_screencopy_frame_v1_add_listener(c->frame, &kFrameListener, c.get());
      captures.push_back(std::move(c));
    }
    DispatchUntil(
        [&] {
          // A failed frame counts as answered, or one failure would hold the wait until the
          // deadline; the loop below turns it into an exception.
          return std::all_of(captures.begin(), captures.end(),
                             [](const auto& c) { return c->described || c->failed; });
        },
        deadline);
    for (const auto& c : captures) {
      if (c->failed) throw Exception(std::string(kFailed) + "the copy failed");
      if (!c->shm || !Supported(c->format)) {
        throw Exception(std::string(kFailed) + "no pixel format the program reads");
      }
      // A turned output's frame comes as the output scans it out, not as the layout shows it.
      if (c->output->transform != WL_OUTPUT_TRANSFORM_NORMAL) {
        throw Exception(std::string(kFailed) + "a turned output");
      }
      // Rows are read as 32-bit words, so a smaller stride would let reads run into the next row
      // and, on the last one, past the end of the picture.
      if (c->stride < c->width * 4) throw Exception(std::string(kFailed) + "a short row");
      ShmBuffer& b = c->output->buffer;
      if (!b.Fits(c->format, c->width, c->height, c->stride)) {
        b.Make(shm, c->format, c->width, c->height, c->stride);
      }
    }
    return captures;
  }
};

std::unique_ptr<WlrScreencopy> WlrScreencopy::Open() {
  auto state = std::make_unique<State>();
  state->display = wl_display_connect(nullptr);
  if (!state->display) return nullptr;
  static const wl_registry_listener listener = {.global = State::OnGlobal,
                                                .global_remove = State::OnGlobalRemove};
  state->registry = wl_display_get_registry(state->display);
  // Binding happens inside the first round trip below, so the events of the bound outputs are sure
  // to be in only after the second. Without the manager or shm there is nothing to copy with, and
  // the second is not made.
  wl_registry_add_listener(state->registry, &listener, state.get());
  // The globals, then what the outputs tell of themselves.
  if (wl_display_roundtrip(state->display) < 0 || !state->manager || !state->shm ||
      wl_display_roundtrip(state->display) < 0) {
    return nullptr;
  }
  return std::unique_ptr<WlrScreencopy>(new WlrScreencopy(std::move(state)));
}

WlrScreencopy::WlrScreencopy(std::unique_ptr<State> state) : state_(std::move(state)) {}
WlrScreencopy::~WlrScreencopy() = default;

bool WlrScreencopy::Connected() const {
  return wl_display_get_error(state_->display) == 0;
}

std::vector<WlrScreencopy::Place> WlrScreencopy::Outputs() {
  if (!state_->Refresh()) return {};
  std::vector<Place> places;
  for (const auto& o : state_->outputs) {
    if (o->modeWidth <= 0 || o->modeHeight <= 0) continue;
    // A turned output shows its mode on its side.
    const bool turned = o->transform % 2 == 1;
    places.push_back({o->Layout(), o->Device(turned ? o->modeHeight : o->modeWidth,
                                             turned ? o->modeWidth : o->modeHeight)});
  }
  return places;
}

void WlrScreencopy::Prepare() {
  const auto captures = state_->StartFrames(false, std::chrono::steady_clock::now() + kCopyWait);
  for (const auto& c : captures) {
    // Writing makes the kernel back the pages, which mmap alone leaves for the first access. No
    // copy is under way, so nothing else fills the buffer meanwhile.
    std::memset(c->output->buffer.data, 0, c->output->buffer.size);
  }
  // Requests may still wait in the local buffer; flushing hands them to the compositor before the
  // first shot.
  wl_display_flush(state_->display);
}

Rect WlrScreencopy::Read(const Rect& source, TBitmap& bitmap, bool pointer) {
  const auto deadline = std::chrono::steady_clock::now() + kCopyWait;
  // One deadline covers both waits, so the description and the copy together get five seconds.
  const auto captures = state_->StartFrames(pointer, deadline);
  // The copies are requested together before the wait, so the outputs are taken close to each
  // other in time rather than one after another.
  for (const auto& c : captures) zwlr_screencopy_frame_v1_copy(c->frame, c->output->buffer.buffer);
  state_->DispatchUntil(
      [&] {
        return std::all_of(captures.begin(), captures.end(),
                           [](const auto& c) { return c->Done(); });
      },
      deadline);
  for (const auto& c : captures) {
    if (c->failed) throw Exception(std::string(kFailed) + "the copy failed");
  }

  // What the outputs cover of the source, within the bitmap.
  Rect covered{};
  bool any = false;
  for (const auto& c : captures) {
    const Rect area = ReadArea(source, c->Place(), bitmap);
    if (area.Width() <= 0 || area.Height() <= 0) continue;
    covered = any ? Union(covered, area) : area;
    any = true;
  }
  if (!any) return {};
  // Between outputs of different sizes the layout is empty: black, as the portal's picture has
  // it.
  if (captures.size() > 1) {
    // The whole covered rectangle is cleared first and the outputs are drawn over it, so what
    // stays black lies in a gap. A single output fills its own area, hence the size test.
    for (int y = covered.top; y < covered.bottom; ++y) {
      std::memset(bitmap.Row(y - source.top) + static_cast<size_t>(covered.left - source.left) * 4,
                  0, static_cast<size_t>(covered.Width()) * 4);
    }
  }
  for (const auto& c : captures) {
    const Rect place = c->Place();
    const Rect area = ReadArea(source, place, bitmap);
    if (area.Width() <= 0 || area.Height() <= 0) continue;
    const ShmBuffer& b = c->output->buffer;
    const bool flipped = (c->flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    const bool swap = RedInLowByte(b.format);
    for (int y = area.top; y < area.bottom; ++y) {
      // A flipped picture has its bottom row first: in a place from top 0 to bottom 1080, y 0
      // reads row 1079.
      const int row = flipped ? place.bottom - 1 - y : y - place.top;
      const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b.data) +
                                                           static_cast<size_t>(row) * b.stride) +
                         (area.left - place.left);
      auto* to =
          reinterpret_cast<uint32_t*>(bitmap.Row(y - source.top)) + (area.left - source.left);
      const int n = area.Width();
      // The display's pixels carry no alpha: the top byte is 0, as on X11.
      if (swap) {
        for (int x = 0; x < n; ++x) {
          const uint32_t p = from[x];
          // Red and blue change places and green stays: 0xFF332211 becomes 0x00112233.
          to[x] = (p & 0x0000FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
        }
      } else {
        for (int x = 0; x < n; ++x) to[x] = from[x] & 0x00FFFFFFu;
      }
    }
  }
  // covered is in the layout's device pixels up to here, while the caller is given bitmap
  // coordinates.
  return RelativeTo(covered, source);
}

}  // namespace pruvo
