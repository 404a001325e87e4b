// The display over X11: Xlib with MIT-SHM for pixels, RandR for the primary monitor, XFixes for
// the cursor and XInput 2 raw key events for the Print Screen key.
#include "platform/display.h"
#include "platform/exceptions.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pruvo {

namespace {

// Xlib's default handler ends the process on any protocol error; a window that vanishes
// between two requests must not. Errors are counted so that a caller can check a request.
int g_errorCount = 0;
// Xlib calls this while it reads from the connection and ignores the result. An error arrives
// later than the request that caused it, so a caller compares the count before and after a round
// trip, as ShmRead and AttachSegment do.
int CountError(::Display*, XErrorEvent*) {
  ++g_errorCount;
  return 0;
}

struct XFreeDeleter {
  // Memory handed out by Xlib has to go back through XFree rather than delete or free.
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

// XDestroyImage releases the pixels together with the header, which suits the images of XGetImage,
// whose data Xlib allocated itself.
struct ImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// An image over the shared segment: its header is ours, its data is the segment's.
void DestroyHeaderOnly(XImage* image) {
  if (!image) return;
  // XDestroyImage would free the data too, so the pointer into the segment is cleared first.
  image->data = nullptr;
  XDestroyImage(image);
}
using ShmImagePtr = std::unique_ptr<XImage, void (*)(XImage*)>;

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet collapse to zero size instead of a negative one: 0..10 and 20..30
  // give left 20 and right 10, and right becomes 20. Callers can then test for an empty width or
  // height.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

class X11Display final : public Display {
 public:
  // Takes over the connection, which the destructor closes. The visual, depth and extension flags
  // are read once here and used by the later calls without asking again.
  explicit X11Display(::Display* dpy) : dpy_(dpy) {
    // The handler holds for the whole process and is set before the requests below, so that their
    // errors are counted too.
    XSetErrorHandler(CountError);
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    int count = 0;
    XPtr<XPixmapFormatValues> formats(XListPixmapFormats(dpy_, &count));
    // A guess from the depth, used when the server's list has no entry for it: depth 24 gives 32
    // bits, 15 or 16 gives 16, and 8 or less gives 8. A listed format overrides it, since padding
    // is the server's choice.
    bitsPerPixel_ = depth_ > 16 ? 32 : depth_ > 8 ? 16 : 8;
    for (int i = 0; i < count; ++i) {
      if (formats.get()[i].depth == depth_) bitsPerPixel_ = formats.get()[i].bits_per_pixel;
    }
    int major = 0, minor = 0;
    Bool pixmaps = False;
    useShm_ = XShmQueryVersion(dpy_, &major, &minor, &pixmaps);
    int eventBase = 0, errorBase = 0;
    hasFixes_ = XFixesQueryExtension(dpy_, &eventBase, &errorBase);
    hasRandr_ = XRRQueryExtension(dpy_, &eventBase, &errorBase);
    SelectRawKeys();
  }

  // The order matters: the image header goes before the segment it points into, and detaching the
  // segment still needs the open connection.
  ~X11Display() override {
    shmImage_.reset();
    DetachSegment();
    XCloseDisplay(dpy_);
  }

  Size ScreenSize() override {
    const Rect monitor = PrimaryMonitor();
    return {monitor.Width(), monitor.Height()};
  }

  // The monitor marked primary, else the first one listed. The whole root window stands in when
  // RandR is too old, the list is empty or the chosen monitor has no size.
  Rect PrimaryMonitor() override {
    const Rect root = DesktopRect();
    // Monitors (with their place on the root window) came with RandR 1.5.
    int major = 0, minor = 0;
    if (!hasRandr_ || !XRRQueryVersion(dpy_, &major, &minor) || major < 1 ||
        (major == 1 && minor < 5)) {
      return root;
    }
    int count = 0;
    // The True argument asks for active monitors. The list is one allocation with its own release
    // call, hence the separate deleter.
    std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> monitors(
        XRRGetMonitors(dpy_, root_, True, &count), XRRFreeMonitors);
    if (!monitors || count <= 0) return root;
    const XRRMonitorInfo* chosen = monitors.get();
    for (int i = 0; i < count; ++i) {
      if (monitors.get()[i].primary) {
        chosen = monitors.get() + i;
        break;
      }
    }
    if (chosen->width <= 0 || chosen->height <= 0) return root;
    return {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
  }

  int PixelsPerInchY() override {
    // Scaled desktops say their resolution in the Xft.dpi resource; it is read as the font
    // library reads it, from the server's resources (or the user's defaults file without them).
    if (const char* value = XGetDefault(dpy_, "Xft", "dpi")) {
      char* end = nullptr;
      const double dpi = std::strtod(value, &end);
      // When no number could be read, end stays at value and the base class answers instead. A
      // fraction is rounded to the nearest integer, so "143.7" gives 144.
      if (end != value && dpi >= 1 && dpi < 10000) return static_cast<int>(std::lround(dpi));
    }
    return Display::PixelsPerInchY();
  }

  Rect DesktopRect() override {
    XWindowAttributes attributes;
    // The attributes come from the server and follow a change of the screen size, while
    // DisplayWidth and DisplayHeight return what Xlib keeps on the client side. Those serve when
    // the request fails.
    if (!XGetWindowAttributes(dpy_, root_, &attributes)) {
      return {0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
    }
    return {0, 0, attributes.width, attributes.height};
  }

  int BitsPerPixel() override { return bitsPerPixel_; }

  TBitmap NewBitmap() override {
    if (visual_->c_class == TrueColor || visual_->c_class == DirectColor) {
      // The channel masks are taken from the visual, so the bitmap's pixel values mean the same as
      // those read from the root window and CopyImage can move them unconverted.
      PixelFormat format{bitsPerPixel_, static_cast<uint32_t>(visual_->red_mask),
                         static_cast<uint32_t>(visual_->green_mask),
                         static_cast<uint32_t>(visual_->blue_mask)};
      return TBitmap(format);
    }
    // A palette display: the default colormap stands for the system palette.
    const int entries = std::min(visual_->map_entries, 256);
    std::vector<XColor> colours(static_cast<size_t>(entries));
    // Pixel i is asked for at position i, so an index in the bitmap is also the server's pixel
    // value.
    for (int i = 0; i < entries; ++i) colours[i].pixel = static_cast<unsigned long>(i);
    XQueryColors(dpy_, DefaultColormap(dpy_, screen_), colours.data(), entries);
    std::vector<RgbQuad> palette(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
      // X gives 16 bits for a colour channel and the palette holds 8, so the high byte is kept:
      // 0xFFFF becomes 0xFF.
      palette[i] = {static_cast<uint8_t>(colours[i].blue >> 8),
                    static_cast<uint8_t>(colours[i].green >> 8),
                    static_cast<uint8_t>(colours[i].red >> 8), 0};
    }
    return TBitmap(PixelFormat::Indexed(bitsPerPixel_), std::move(palette),
                   static_cast<int64_t>(WhitePixel(dpy_, screen_)));
  }

  // The window manager publishes the active window as a property of the root. A missing property
  // and the value None both mean that no window is active.
  std::optional<WindowId> ForegroundWindow() override {
    const auto active = WindowProperty(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active[0] == None) return std::nullopt;
    return active[0];
  }

  std::optional<Rect> WindowRect(WindowId window, bool withFrame) override {
    const auto client = ClientRect(window);
    if (!client || !withFrame) return client;
    const auto extents = WindowProperty(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() >= 4) {
      // The extents come in the order left, right, top, bottom. With 4, 4, 30, 4 a client at (100,
      // 130)-(500, 430) gives (96, 100)-(504, 434).
      return Rect{client->left - static_cast<int>(extents[0]), client->top - static_cast<int>(extents[2]),
                  client->right + static_cast<int>(extents[1]),
                  client->bottom + static_cast<int>(extents[3])};
    }
    // Without the hint, the window manager's frame is the ancestor that is a child of the root.
    const WindowId frame = TopLevelAncestor(window);
    if (frame != window) {
      // The frame may vanish between the requests; the window's own outline is the answer then.
      if (const auto outer = OuterRect(frame)) return outer;
    }
    return OuterRect(window);
  }

  std::optional<Rect> TaskBarRect() override {
    std::optional<Rect> best;
    // Starting below zero lets a dock of no area be taken when nothing else is found. Of docks
    // with equal area the first one met stays.
    int64_t bestArea = -1;
    auto consider = [&](Window w) {
      if (!IsDock(w)) return;
      const auto rect = ClientRect(w);
      if (!rect) return;
      const int64_t area = int64_t{rect->Width()} * rect->Height();
      if (area > bestArea) {
        bestArea = area;
        best = rect;
      }
    };
    // Docks are top-level windows, or one level down inside a reparenting manager's frame.
    for (const Window top : Children(root_)) {
      if (!Viewable(top)) continue;
      consider(top);
      for (const Window inner : Children(top)) {
        if (Viewable(inner)) consider(inner);
      }
    }
    return best;
  }

  // Copies what lies both on the root window and inside the bitmap; other pixels of the bitmap
  // keep their value. A failed read changes nothing and is not reported.
  void ReadPixels(const Rect& source, TBitmap& bitmap, int destX, int destY) override {
    // Clip to the root window and to the bitmap.
    Rect src = Intersect(source, DesktopRect());
    const Rect target = Intersect({destX + (src.left - source.left), destY + (src.top - source.top),
                                   destX + (src.right - source.left), destY + (src.bottom - source.top)},
                                  {0, 0, bitmap.Width(), bitmap.Height()});
    // What the bitmap's edge cut from the target has to be cut from the source as well. Source
    // left 0 with destX -5 puts the target at -5, clipped to 0, so dx is 5 and reading starts at
    // column 5.
    const int dx = target.left - (destX + (src.left - source.left));
    const int dy = target.top - (destY + (src.top - source.top));
    src = {src.left + dx, src.top + dy, src.left + dx + target.Width(), src.top + dy + target.Height()};
    if (src.Width() <= 0 || src.Height() <= 0) return;

    XImage* image = nullptr;
    ImagePtr owned;
    // The shared image still belongs to shmImage_, so it is not put into owned. When it is null,
    // XGetImage sends the pixels over the connection instead.
    if (useShm_) image = ShmRead(src);
    if (!image) {
      owned.reset(XGetImage(dpy_, root_, src.left, src.top, static_cast<unsigned>(src.Width()),
                            static_cast<unsigned>(src.Height()), AllPlanes, ZPixmap));
      image = owned.get();
    }
    if (!image) return;
    CopyImage(*image, bitmap, target.left, target.top);
  }

  std::optional<CursorImage> Cursor() override {
    if (!hasFixes_) return std::nullopt;
    XPtr<XFixesCursorImage> image(XFixesGetCursorImage(dpy_));
    if (!image) return std::nullopt;
    CursorImage cursor;
    cursor.x = image->x;
    cursor.y = image->y;
    cursor.xhot = image->xhot;
    cursor.yhot = image->yhot;
    cursor.width = image->width;
    cursor.height = image->height;
    const size_t n = size_t{image->width} * image->height;
    cursor.argb.resize(n);
    // The pixels are longs holding 32-bit ARGB values.
    for (size_t i = 0; i < n; ++i) cursor.argb[i] = static_cast<uint32_t>(image->pixels[i]);
    return cursor;
  }

  // Bit 15 tells that the key is down now, bit 0 that it was pressed since the last call, which
  // clears it. A key held down gives 0x8001 and then 0x8000; one pressed and released between two
  // calls gives 0x0001.
  uint16_t PrintScreenKeyState() override {
    DrainKeyEvents();
    const uint16_t state = static_cast<uint16_t>((printDown_ ? 0x8000 : 0) | (printPressed_ ? 1 : 0));
    printPressed_ = false;
    return state;
  }

  // The connection's socket, for waiting until key events arrive, or -1 when raw keys were not
  // selected.
  int KeyEventDescriptor() override { return xiOpcode_ < 0 ? -1 : ConnectionNumber(dpy_); }
  // Xlib may have read events into its queue while waiting for a reply, and the socket then shows
  // nothing to read. QueuedAlready looks at that queue without touching the socket.
  bool KeyEventsQueued() override { return XEventsQueued(dpy_, QueuedAlready) > 0; }

  // A read of the whole desktop makes ShmRead attach a segment big enough for it, so later reads
  // within that size need no new one.
  void PrepareCapture() override {
    const Rect desktop = DesktopRect();
    if (!useShm_ || desktop.Width() <= 0 || desktop.Height() <= 0) return;
    if (XImage* image = ShmRead(desktop)) {
      // Touch the bitmap memory once too; it is kept for the next picture of this size.
      TBitmap warm = NewBitmap();
      warm.SetSizeUnfilled(desktop.Width(), desktop.Height());
      CopyImage(*image, warm, 0, 0);
    }
  }

 private:
  // Caches the atoms by name, which saves a round trip for a name used before. The False argument
  // has the server create an unknown name, so a lookup does not fail just because nobody used it
  // yet.
  Atom Intern(const char* name) {
    for (const auto& [n, atom] : atoms_) {
      if (n == name) return atom;
    }
    const Atom atom = XInternAtom(dpy_, name, False);
    atoms_.emplace_back(name, atom);
    return atom;
  }

  // Gives up to 64 values of a 32-bit property. An absent property, another type or format and a
  // vanished window all give an empty list.
  std::vector<unsigned long> WindowProperty(Window w, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, Intern(name), 0, 64, False, type, &actualType, &format, &count,
                           &after, &data) != Success) {
      return {};
    }
    XPtr<unsigned char> owned(data);
    if (!data || format != 32 || actualType != type) return {};
    // Xlib hands 32-bit property items over as an array of long, even where long has 64 bits, so
    // they have to be read with that type.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    return {values, values + count};
  }

  std::vector<Window> Children(Window w) {
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count)) return {};
    XPtr<Window> owned(children);
    return children ? std::vector<Window>(children, children + count) : std::vector<Window>{};
  }

  // Climbs until the parent is the root. If a query fails on the way, the window reached so far is
  // returned, and the step limit bounds the climb while the tree changes.
  Window TopLevelAncestor(Window w) {
    for (int depth = 0; depth < 64; ++depth) {
      Window rootReturn = None, parent = None;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count)) return w;
      XPtr<Window> owned(children);
      if (parent == None || parent == rootReturn) return w;
      w = parent;
    }
    return w;
  }

  // IsViewable means that the window and its ancestors are mapped, so a mapped window inside a
  // hidden one does not count.
  bool Viewable(Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy_, w, &attributes) && attributes.map_state == IsViewable;
  }

  bool IsDock(Window w) {
    const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK");
    // The property may list several types, and one match is enough.
    for (const unsigned long type : WindowProperty(w, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
      if (type == dock) return true;
    }
    return false;
  }

  // The window's own area in root coordinates.
  std::optional<Rect> ClientRect(Window w) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy_, w, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    // The position in the attributes is relative to the parent, which may be a frame, so the
    // window's origin is translated to the root instead.
    if (!XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child)) return std::nullopt;
    return Rect{x, y, x + attributes.width, y + attributes.height};
  }

  // The window's area with its border, in root coordinates.
  std::optional<Rect> OuterRect(Window w) {
    const auto inner = ClientRect(w);
    XWindowAttributes attributes;
    if (!inner || !XGetWindowAttributes(dpy_, w, &attributes)) return inner;
    // The border lies outside the window's width and height, so it is added on the four sides:
    // with a border of 2, (10, 10)-(110, 60) becomes (8, 8)-(112, 62).
    const int b = attributes.border_width;
    return Rect{inner->left - b, inner->top - b, inner->right + b, inner->bottom + b};
  }

  // Reads the rectangle through the shared-memory segment, which is kept between calls.
  XImage* ShmRead(const Rect& src) {
    // The last header points into the segment, which may be replaced below. It also means that an
    // image returned earlier ends with this call.
    shmImage_.reset();
    // The image keeps the address of shm_, so the segment details that AttachSegment fills in
    // later are seen by XShmGetImage.
    XImage* image = XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                    &shm_, static_cast<unsigned>(src.Width()),
                                    static_cast<unsigned>(src.Height()));
    if (!image) return nullptr;
    shmImage_ = ShmImagePtr(image, DestroyHeaderOnly);
    const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
    if (bytes > segmentSize_ && !AttachSegment(std::max(bytes, RootBytes(image)))) {
      // Failing to attach turns shared memory off for good, while a failed read further down gives
      // up just that one read.
      useShm_ = false;
      shmImage_.reset();
      return nullptr;
    }
    image->data = shm_.shmaddr;
    const int errorsBefore = g_errorCount;
    if (!XShmGetImage(dpy_, root_, image, src.left, src.top, AllPlanes) || g_errorCount != errorsBefore) {
      shmImage_.reset();
      return nullptr;
    }
    return image;
  }

  size_t RootBytes(const XImage* image) {
    const Rect root = DesktopRect();
    // Rounds the bytes per pixel up so that the whole root fits whatever the row padding: 400
    // bytes for 100 pixels give 4 + 1 = 5, and a 1920 by 1080 root gets 10,368,000 bytes.
    return size_t(image->bytes_per_line / std::max(image->width, 1) + 1) * size_t(root.Width()) *
           size_t(root.Height());
  }

  // Replaces the segment by one of the given size. On failure segmentSize_ is left at 0, so
  // DetachSegment has nothing to undo.
  bool AttachSegment(size_t bytes) {
    DetachSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    shm_.shmid = id;
    shm_.shmaddr = static_cast<char*>(address);
    shm_.readOnly = False;
    const int errorsBefore = g_errorCount;
    const bool attached = XShmAttach(dpy_, &shm_);
    // Waits until the server has handled the attach: a refusal is counted by then, and the server
    // holds the segment before it is marked for removal.
    XSync(dpy_, False);
    // Marked for removal now, so the segment goes with the process however it ends.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached || g_errorCount != errorsBefore) {
      shmdt(shm_.shmaddr);
      shm_ = {};
      return false;  // a remote server cannot share memory with us
    }
    segmentSize_ = bytes;
    return true;
  }

  // The image header over the segment is ShmRead's to release, not this function's.
  void DetachSegment() {
    if (segmentSize_ == 0) return;
    XShmDetach(dpy_, &shm_);
    XSync(dpy_, False);
    shmdt(shm_.shmaddr);
    shm_ = {};
    segmentSize_ = 0;
  }

  // x0 and y0 must lie inside the bitmap, since the row copy turns the width into an unsigned
  // size. Both callers see to that.
  void CopyImage(const XImage& image, TBitmap& bitmap, int x0, int y0) {
    const int w = std::min(image.width, bitmap.Width() - x0);
    const int h = std::min(image.height, bitmap.Height() - y0);
    const int bpp = bitmap.BitsPerPixel();
    // Rows can be copied as bytes when both sides have the same pixel size and the image has its
    // low byte first. Single-byte pixels have no byte order, and pixels below 8 bits share bytes,
    // so they go one by one.
    const bool sameLayout = image.bits_per_pixel == bpp && bpp >= 8 &&
                            (image.byte_order == LSBFirst || bpp == 8);
    for (int y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const uint8_t*>(image.data) + size_t(image.bytes_per_line) * size_t(y);
      if (sameLayout) {
        std::memcpy(bitmap.Row(y0 + y) + size_t(x0) * size_t(bpp / 8), src, size_t(w) * size_t(bpp / 8));
      } else {
        for (int x = 0; x < w; ++x) {
          bitmap.SetPixel(x0 + x, y0 + y, static_cast<uint32_t>(XGetPixel(const_cast<XImage*>(&image), x, y)));
        }
      }
    }
  }

  // When this returns early, xiOpcode_ stays -1, which makes DrainKeyEvents do nothing and
  // KeyEventDescriptor give -1.
  void SelectRawKeys() {
    int opcode = 0, eventBase = 0, errorBase = 0;
    if (!XQueryExtension(dpy_, "XInputExtension", &opcode, &eventBase, &errorBase)) return;
    // 2.2: under another client's grab a 2.0 client gets the press but not the release.
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy_, &major, &minor) != Success) return;
    xiOpcode_ = opcode;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISelectEvents(dpy_, root_, &mask, 1);
    // The selection may still sit in Xlib's output buffer. Without the flush, a caller sleeping on
    // the descriptor could wait for events the server was not asked for.
    XFlush(dpy_);
    printKeycode_ = XKeysymToKeycode(dpy_, XK_Print);
  }

  // XPending sends what is buffered and reads what has arrived without blocking, so XNextEvent
  // finds an event ready. Events other than raw keys are dropped.
  void DrainKeyEvents() {
    if (xiOpcode_ < 0) return;
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != xiOpcode_) continue;
      if (!XGetEventData(dpy_, cookie)) continue;
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      // A keycode of 0 means that no key carries Print Screen, so it must not match.
      if (raw->detail == printKeycode_ && printKeycode_ != 0) {
        if (cookie->evtype == XI_RawKeyPress) {
          printDown_ = true;
          // A release leaves this flag set, so a short press is still reported by the next
          // PrintScreenKeyState.
          printPressed_ = true;
        } else if (cookie->evtype == XI_RawKeyRelease) {
          printDown_ = false;
        }
      }
      // Event data fetched with XGetEventData has to be given back, for keys that did not match as
      // well.
      XFreeEventData(dpy_, cookie);
    }
  }

  ::Display* dpy_;
  int screen_ = 0;
  Window root_ = None;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 32;
  bool useShm_ = false;
  bool hasFixes_ = false;
  bool hasRandr_ = false;
  XShmSegmentInfo shm_{};
  // The size of the attached segment in bytes; 0 means that none is attached.
  size_t segmentSize_ = 0;
  ShmImagePtr shmImage_{nullptr, DestroyHeaderOnly};
  std::vector<std::pair<std::string, Atom>> atoms_;
  int xiOpcode_ = -1;
  int printKeycode_ = 0;
  bool printDown_ = false;
  bool printPressed_ = false;
};

}  // namespace

// The null name makes Xlib use $DISPLAY. The connection passes to the returned object, which
// closes it.
std::unique_ptr<Display> Display::Open() {
  ::Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) throw Exception("Cannot open the X display");
  return std::make_unique<X11Display>(dpy);
}

}  // namespace pruvo
