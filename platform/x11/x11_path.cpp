// SPDX-License-Identifier: MIT
// The display over X11: Xlib with MIT-SHM for pixels, RandR for the primary monitor and XFixes
// for the cursor.
//
// Requests that can fail (a window that vanished, a segment that cannot be attached, an image the
// server refuses) go through the connection's XCB side, which hands each error back to the
// request that caused it; the process-wide Xlib error handler, the toolkit's, is never involved.
#include "platform/x11/x11_path.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/exceptions.h"
#include "platform/x11/x11_connection.h"

namespace pruvo {

namespace {

struct XFreeDeleter {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

// XCB replies and errors are malloc'ed.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The reply of a request, or nothing when the server answered with an error (which is dropped).
template <typename T, typename Cookie, typename Fn>
Reply<T> Ask(xcb_connection_t* c, Fn replyFn, Cookie cookie, uint8_t* errorCode = nullptr) {
  xcb_generic_error_t* error = nullptr;
  Reply<T> reply(replyFn(c, cookie, &error));
  if (error) {
    if (errorCode) *errorCode = error->error_code;
    std::free(error);
    reply.reset();
  }
  return reply;
}

int ClampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// A shared-memory segment the server writes pictures into. A shot bitmap may keep it as its own
// memory: the segment stays mapped until the last holder lets go.
struct Segment {
  uint8_t* address = nullptr;
  size_t size = 0;
  uint32_t id = 0;  // the server's name for it
  ~Segment() {
    if (address) shmdt(address);
  }
};

// One pixel of a row in the server's image format.
uint32_t LoadPixel(const uint8_t* row, int x, int bitsPerPixel, bool msbFirst) {
  if (bitsPerPixel < 8) {
    const int bit = x * bitsPerPixel;
    const uint8_t byte = row[bit / 8];
    const int shift = msbFirst ? 8 - bitsPerPixel - bit % 8 : bit % 8;
    return (byte >> shift) & ((1u << bitsPerPixel) - 1);
  }
  const int bytes = bitsPerPixel / 8;
  const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bytes);
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{p[msbFirst ? bytes - 1 - i : i]} << (8 * i);
  return v;
}

class X11Path final : public WindowSystemPath {
 public:
  explicit X11Path(std::shared_ptr<X11Connection> connection)
      : connection_(std::move(connection)),
        dpy_(connection_->Get()),
        conn_(XGetXCBConnection(dpy_)) {
    screen_ = DefaultScreen(dpy_);
    root_ = static_cast<xcb_window_t>(RootWindow(dpy_, screen_));
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    int count = 0;
    XPtr<XPixmapFormatValues> formats(XListPixmapFormats(dpy_, &count));
    bitsPerPixel_ = depth_ > 16 ? 32 : depth_ > 8 ? 16 : 8;
    for (int i = 0; i < count; ++i) {
      if (formats.get()[i].depth == depth_) {
        bitsPerPixel_ = formats.get()[i].bits_per_pixel;
        scanlinePad_ = formats.get()[i].scanline_pad;
      }
    }
    msbFirst_ = ImageByteOrder(dpy_) == MSBFirst;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    useShm_ = XShmQueryVersion(dpy_, &major, &minor, &pixmaps);
    int eventBase = 0, errorBase = 0;
    hasFixes_ = XFixesQueryExtension(dpy_, &eventBase, &errorBase);
    hasRandr_ = XRRQueryExtension(dpy_, &eventBase, &errorBase);
  }

  ~X11Path() override { DetachSegment(); }

  Size ScreenSize() override {
    const Rect monitor = PrimaryMonitor();
    return {monitor.Width(), monitor.Height()};
  }

  Rect PrimaryMonitor() override {
    const Rect root = DesktopRect();
    // Monitors (with their place on the root window) came with RandR 1.5.
    int major = 0, minor = 0;
    if (!hasRandr_ || !XRRQueryVersion(dpy_, &major, &minor) || major < 1 ||
        (major == 1 && minor < 5)) {
      return root;
    }
    int count = 0;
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
      if (end != value && dpi >= 1 && dpi < 10000) return static_cast<int>(std::lround(dpi));
    }
    return CapturePath::PixelsPerInchY();
  }

  Rect DesktopRect() override {
    if (const auto geometry = Geometry(root_)) return {0, 0, geometry->width, geometry->height};
    return {0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  }

  int BitsPerPixel() override { return bitsPerPixel_; }

  bool TrayFoundLater() const override { return true; }

  TBitmap NewBitmap() override {
    if (visual_->c_class == TrueColor || visual_->c_class == DirectColor) {
      PixelFormat format{bitsPerPixel_, static_cast<uint32_t>(visual_->red_mask),
                         static_cast<uint32_t>(visual_->green_mask),
                         static_cast<uint32_t>(visual_->blue_mask)};
      return TBitmap(format);
    }
    // A palette display: the default colormap stands for the system palette.
    const int entries = std::min(visual_->map_entries, 256);
    std::vector<XColor> colours(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) colours[i].pixel = static_cast<unsigned long>(i);
    XQueryColors(dpy_, DefaultColormap(dpy_, screen_), colours.data(), entries);
    std::vector<RgbQuad> palette(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
      palette[i] = {static_cast<uint8_t>(colours[i].blue >> 8),
                    static_cast<uint8_t>(colours[i].green >> 8),
                    static_cast<uint8_t>(colours[i].red >> 8), 0};
    }
    return TBitmap(PixelFormat::Indexed(bitsPerPixel_), std::move(palette),
                   static_cast<int64_t>(WhitePixel(dpy_, screen_)));
  }

  std::optional<WindowId> ForegroundWindow() override {
    const auto active = WindowProperty(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active[0] == None) return std::nullopt;
    return active[0];
  }

  std::optional<Rect> WindowRect(WindowId id, bool withFrame) override {
    const auto window = static_cast<xcb_window_t>(id);  // X window names are 29 bits
    const auto client = ClientRect(window);
    if (!client || !withFrame) return client;
    const auto extents = WindowProperty(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() >= 4) return FramedRect(*client, extents);
    // Without the hint, the window manager's frame is the ancestor that is a child of the root.
    const xcb_window_t frame = TopLevelAncestor(window);
    if (frame != window) {
      if (const auto outer = OuterRect(frame)) return outer;
    }
    return OuterRect(window);
  }

  std::optional<Rect> TaskBarRect() override {
    std::optional<Rect> best;
    int64_t bestArea = -1;
    auto consider = [&](xcb_window_t w) {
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
    for (const xcb_window_t top : Children(root_)) {
      if (!Viewable(top)) continue;
      consider(top);
      for (const xcb_window_t inner : Children(top)) {
        if (Viewable(inner)) consider(inner);
      }
    }
    return best;
  }

  Rect ReadPixels(const Rect& source, TBitmap& bitmap) override {
    // Clip to the root window and to the bitmap.
    const Rect src = ReadArea(source, DesktopRect(), bitmap);
    const Rect target = RelativeTo(src, source);
    if (target.Width() <= 0 || target.Height() <= 0) return {};

    const size_t rowBytes = ServerRowBytes(target.Width());
    const size_t bytes = rowBytes * static_cast<size_t>(target.Height());
    const bool whole = target == Rect{0, 0, bitmap.Width(), bitmap.Height()};
    // The picture is read straight into the segment, which then serves as the bitmap's memory:
    // no copy, and no fresh pages to fault in.
    const bool lend = whole && SameLayout(bitmap) && rowBytes == bitmap.RowBytes();
    uint8_t errorCode = 0;
    if (const uint8_t* rows = ShmRead(src, bytes, &errorCode)) {
      if (lend) {
        bitmap.UseRows(PixelBuffer(segment_->address, bytes, segment_));
      } else {
        CopyRows(rows, rowBytes, bitmap, target);
      }
      return target;
    }
    const auto image = Ask<xcb_get_image_reply_t>(
        conn_, xcb_get_image_reply,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(src.left),
                      static_cast<int16_t>(src.top), static_cast<uint16_t>(src.Width()),
                      static_cast<uint16_t>(src.Height()), ~0u),
        &errorCode);
    if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) < bytes) {
      throw Exception("Cannot read the screen: the X server answered with error " +
                      std::to_string(errorCode));
    }
    CopyRows(xcb_get_image_data(image.get()), rowBytes, bitmap, target);
    return target;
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

  void PrepareCapture() override {
    // One read of the whole root brings the segment's pages in, so the first shot is as fast as
    // the later ones. The segment is the one picture the program keeps between shots.
    const Rect desktop = DesktopRect();
    if (desktop.Width() <= 0 || desktop.Height() <= 0) return;
    uint8_t errorCode = 0;
    ShmRead(desktop, ServerRowBytes(desktop.Width()) * static_cast<size_t>(desktop.Height()),
            &errorCode);
  }

 private:
  Atom Intern(const char* name) {
    for (const auto& [n, atom] : atoms_) {
      if (n == name) return atom;
    }
    const Atom atom = XInternAtom(dpy_, name, False);
    atoms_.emplace_back(name, atom);
    return atom;
  }

  std::vector<uint32_t> WindowProperty(xcb_window_t w, const char* name, Atom type) {
    const auto reply = Ask<xcb_get_property_reply_t>(
        conn_, xcb_get_property_reply,
        xcb_get_property(conn_, 0, w, static_cast<xcb_atom_t>(Intern(name)),
                         static_cast<xcb_atom_t>(type), 0, 64));
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
  }

  std::vector<xcb_window_t> Children(xcb_window_t w) {
    const auto tree =
        Ask<xcb_query_tree_reply_t>(conn_, xcb_query_tree_reply, xcb_query_tree(conn_, w));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
  }

  xcb_window_t TopLevelAncestor(xcb_window_t w) {
    for (int depth = 0; depth < 64; ++depth) {
      const auto tree =
          Ask<xcb_query_tree_reply_t>(conn_, xcb_query_tree_reply, xcb_query_tree(conn_, w));
      if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root) return w;
      w = tree->parent;
    }
    return w;
  }

  bool Viewable(xcb_window_t w) {
    const auto attributes = Ask<xcb_get_window_attributes_reply_t>(
        conn_, xcb_get_window_attributes_reply, xcb_get_window_attributes(conn_, w));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  bool IsDock(xcb_window_t w) {
    const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK");
    for (const uint32_t type : WindowProperty(w, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
      if (type == dock) return true;
    }
    return false;
  }

  struct WindowGeometry {
    int width = 0, height = 0, border = 0;
  };
  std::optional<WindowGeometry> Geometry(xcb_window_t w) {
    const auto g =
        Ask<xcb_get_geometry_reply_t>(conn_, xcb_get_geometry_reply, xcb_get_geometry(conn_, w));
    if (!g) return std::nullopt;
    return WindowGeometry{g->width, g->height, g->border_width};
  }

  // The window's own area in root coordinates.
  std::optional<Rect> ClientRect(xcb_window_t w) {
    const auto geometry = Geometry(w);
    if (!geometry) return std::nullopt;
    const auto place = Ask<xcb_translate_coordinates_reply_t>(
        conn_, xcb_translate_coordinates_reply, xcb_translate_coordinates(conn_, w, root_, 0, 0));
    if (!place) return std::nullopt;
    return Rect{place->dst_x, place->dst_y, place->dst_x + geometry->width,
                place->dst_y + geometry->height};
  }

  // The window's area with its border, in root coordinates.
  std::optional<Rect> OuterRect(xcb_window_t w) {
    const auto inner = ClientRect(w);
    const auto geometry = Geometry(w);
    if (!inner || !geometry) return inner;
    const int b = geometry->border;
    return Rect{inner->left - b, inner->top - b, inner->right + b, inner->bottom + b};
  }

  // The client's rectangle widened by _NET_FRAME_EXTENTS (left, right, top, bottom). Another
  // client wrote the extents: a frame wider or taller than the screen is not believed, and the
  // rectangle is cut to the desktop.
  Rect FramedRect(const Rect& client, const std::vector<uint32_t>& extents) {
    const Rect desktop = DesktopRect();
    const int64_t left = int64_t{client.left} - extents[0];
    const int64_t right = int64_t{client.right} + extents[1];
    const int64_t top = int64_t{client.top} - extents[2];
    const int64_t bottom = int64_t{client.bottom} + extents[3];
    const Rect framed{ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(bottom)};
    const bool believable =
        extents[0] <= uint32_t(desktop.Width()) && extents[1] <= uint32_t(desktop.Width()) &&
        extents[2] <= uint32_t(desktop.Height()) && extents[3] <= uint32_t(desktop.Height());
    return believable ? framed : Intersect(framed, desktop);
  }

  // Bytes of one row of a server image `width` pixels wide.
  size_t ServerRowBytes(int width) const {
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel_);
    const size_t pad = static_cast<size_t>(std::max(scanlinePad_, 8));
    return (bits + pad - 1) / pad * (pad / 8);
  }

  // True when the server's pixels are the bitmap's bytes as they stand.
  bool SameLayout(const TBitmap& bitmap) const {
    return bitmap.BitsPerPixel() == bitsPerPixel_ && bitsPerPixel_ >= 8 &&
           (!msbFirst_ || bitsPerPixel_ == 8);
  }

  // Reads `src` into the segment and returns its rows, or nothing when shared memory cannot
  // serve (none, a segment lent to a live bitmap, an error).
  const uint8_t* ShmRead(const Rect& src, size_t bytes, uint8_t* errorCode) {
    if (!useShm_) return nullptr;
    if (segment_ && segment_.use_count() > 1) return nullptr;
    if ((!segment_ || segment_->size < bytes) && !AttachSegment(std::max(bytes, RootBytes()))) {
      useShm_ = false;
      return nullptr;
    }
    const auto reply = Ask<xcb_shm_get_image_reply_t>(
        conn_, xcb_shm_get_image_reply,
        xcb_shm_get_image(conn_, root_, static_cast<int16_t>(src.left),
                          static_cast<int16_t>(src.top), static_cast<uint16_t>(src.Width()),
                          static_cast<uint16_t>(src.Height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          segment_->id, 0),
        errorCode);
    return reply ? segment_->address : nullptr;
  }

  size_t RootBytes() {
    const Rect root = DesktopRect();
    return ServerRowBytes(root.Width()) * static_cast<size_t>(std::max(root.Height(), 0));
  }

  bool AttachSegment(size_t bytes) {
    DetachSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    // Marked for removal now, so the segment goes with the process however it ends.
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return false;
    auto segment = std::make_shared<Segment>();
    segment->address = static_cast<uint8_t*>(address);
    segment->size = bytes;
    segment->id = xcb_generate_id(conn_);
    // A remote server cannot share memory with us: the attach fails and the segment goes.
    if (xcb_generic_error_t* error = xcb_request_check(
            conn_, xcb_shm_attach_checked(conn_, segment->id, static_cast<uint32_t>(id), 0))) {
      std::free(error);
      return false;
    }
    segment_ = std::move(segment);
    return true;
  }

  // A bitmap that still holds the segment's memory keeps it mapped; the server lets go now.
  void DetachSegment() {
    if (!segment_) return;
    xcb_shm_detach(conn_, segment_->id);
    xcb_flush(conn_);
    segment_.reset();
  }

  void CopyRows(const uint8_t* rows, size_t rowBytes, TBitmap& bitmap, const Rect& target) const {
    const int w = target.Width();
    const int bpp = bitmap.BitsPerPixel();
    const bool same = SameLayout(bitmap);
    for (int y = 0; y < target.Height(); ++y) {
      const uint8_t* src = rows + rowBytes * static_cast<size_t>(y);
      if (same) {
        std::memcpy(bitmap.Row(target.top + y) +
                        static_cast<size_t>(target.left) * static_cast<size_t>(bpp / 8),
                    src, static_cast<size_t>(w) * static_cast<size_t>(bpp / 8));
      } else {
        for (int x = 0; x < w; ++x) {
          bitmap.SetPixel(target.left + x, target.top + y,
                          LoadPixel(src, x, bitsPerPixel_, msbFirst_));
        }
      }
    }
  }

  std::shared_ptr<X11Connection> connection_;
  ::Display* dpy_;
  xcb_connection_t* conn_;
  int screen_ = 0;
  xcb_window_t root_ = XCB_NONE;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 32;
  int scanlinePad_ = 32;
  bool msbFirst_ = false;
  bool useShm_ = false;
  bool hasFixes_ = false;
  bool hasRandr_ = false;
  std::shared_ptr<Segment> segment_;
  std::vector<std::pair<std::string, Atom>> atoms_;
};

}  // namespace

std::shared_ptr<X11Connection> ConnectX11() {
  return std::make_shared<X11Connection>();
}

std::unique_ptr<CapturePath> OpenX11Path(std::shared_ptr<X11Connection> connection) {
  return std::make_unique<X11Path>(std::move(connection));
}

}  // namespace pruvo
