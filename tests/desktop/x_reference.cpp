// SPDX-License-Identifier: MIT
#include "tests/desktop/x_reference.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace pruvo::test {

namespace {
::Display* D(void* p) {
  // The class keeps the connection as void*, so its header needs no Xlib include; the methods cast
  // it back through here.
  return static_cast<::Display*>(p);
}
}  // namespace

// XOpenDisplay gives null on failure. Throwing then means the destructor doesn't run, so
// XCloseDisplay never gets a null connection.
XReference::XReference(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (!display_) throw std::runtime_error("cannot open " + display);
}

XReference::~XReference() {
  XCloseDisplay(D(display_));
}

int XReference::Depth() const {
  return DefaultDepth(D(display_), DefaultScreen(D(display_)));
}

void XReference::PaintRootPattern() {
  ::Display* dpy = D(display_);
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  // A background pixmap must have the depth of its window, so it is created with the root's depth.
  Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(w), unsigned(h), unsigned(Depth()));
  GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
  Visual* visual = DefaultVisual(dpy, screen);
  // Vertical bands of changing colour over horizontal stripes, so that rows and columns, flips
  // and channel swaps all show.
  for (int band = 0; band * 16 < w; ++band) {
    // Cells are 16 by 8 pixels, and the pixmap clips those that reach past its edge: with w = 100
    // the last band starts at 96.
    for (int stripe = 0; stripe * 8 < h; ++stripe) {
      unsigned long pixel;
      if (visual->c_class == TrueColor) {
        // Red follows the column, green the row and blue both, each wrapping at 256. Band 7,
        // stripe 3 gives r = 259 & 0xFF = 3, g = 69, b = 110.
        const unsigned r = (band * 37) & 0xFF, g = (stripe * 23) & 0xFF,
                       b = ((band + stripe) * 11) & 0xFF;
        // Fits an 8-bit value into a channel's mask by dropping its low bits. With mask 0xF800,
        // shift is 11 and width 5, so 74 becomes 9 << 11 = 0x4800. The mask must be nonzero and at
        // most 8 bits wide.
        auto place = [](unsigned v, unsigned long mask) {
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          int width = 0;
          while ((mask >> (shift + width)) & 1) ++width;
          return ((unsigned long)(v >> (8 - width)) << shift) & mask;
        };
        pixel =
            place(r, visual->red_mask) | place(g, visual->green_mask) | place(b, visual->blue_mask);
      } else {
        // The modulo keeps the value within the depth: at depth 8, band 40 and stripe 5 give 295 %
        // 256 = 39.
        pixel = (unsigned long)(band * 7 + stripe * 3) % (1ul << Depth());
      }
      XSetForeground(dpy, gc, pixel);
      XFillRectangle(dpy, pixmap, gc, band * 16, stripe * 8, 16, 8);
    }
  }
  XSetWindowBackgroundPixmap(dpy, root, pixmap);
  // Setting a background does not repaint what is already shown; clearing does. The server holds
  // on to the background, so the pixmap can be freed straight after.
  XClearWindow(dpy, root);
  XFreeGC(dpy, gc);
  XFreePixmap(dpy, pixmap);
  XSync(dpy, False);
}

void XReference::PaintRootNoise(uint32_t seed) {
  ::Display* dpy = D(display_);
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  Visual* visual = DefaultVisual(dpy, screen);
  // With bytes_per_line 0, Xlib works out the row size itself, padded to 32 bits: 1365 pixels of
  // 16 bits take 2732 bytes, not 2730. The buffer can therefore be sized only after this call.
  XImage* image = XCreateImage(dpy, visual, unsigned(Depth()), ZPixmap, 0, nullptr, unsigned(w),
                               unsigned(h), 32, 0);
  // Must come from malloc, because XDestroyImage releases it with free.
  image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(h)));
  const unsigned long mask = visual->c_class == TrueColor
                                 ? visual->red_mask | visual->green_mask | visual->blue_mask
                                 : (1ul << Depth()) - 1;
  // The generator's sequence is fixed by the C++ standard. Pixels take it row by row, so a
  // different screen width gives a different picture for the same seed.
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) XPutPixel(image, x, y, rng() & mask);
  Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(w), unsigned(h), unsigned(Depth()));
  GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
  XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XSetWindowBackgroundPixmap(dpy, root, pixmap);
  XClearWindow(dpy, root);
  XFreeGC(dpy, gc);
  XFreePixmap(dpy, pixmap);
  XDestroyImage(image);  // frees the pixels too
  XSync(dpy, False);
}

std::vector<uint32_t> XReference::ReadRootPixels(int x, int y, int width, int height) {
  ::Display* dpy = D(display_);
  // The rectangle must lie within the screen, or the server answers with an error instead of an
  // image.
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, unsigned(width), unsigned(height),
                            AllPlanes, ZPixmap);
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  // XGetPixel hides the image's byte order and pixel size. The result runs row by row: with width
  // 10, pixel (3, 2) is at index 23.
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      pixels[size_t(j) * width + i] = uint32_t(XGetPixel(image, i, j));
  XDestroyImage(image);
  return pixels;
}

std::vector<uint32_t> XReference::Colormap() {
  ::Display* dpy = D(display_);
  const int screen = DefaultScreen(dpy);
  const int n = DefaultVisual(dpy, screen)->map_entries;
  std::vector<XColor> colours(static_cast<size_t>(n));
  // XQueryColors looks up the pixel set in each entry and fills in its colour, so the result is
  // indexed by pixel value.
  for (int i = 0; i < n; ++i) colours[i].pixel = unsigned(i);
  XQueryColors(dpy, DefaultColormap(dpy, screen), colours.data(), n);
  std::vector<uint32_t> out;
  for (const XColor& c : colours)
    out.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
  return out;
}

std::vector<uint32_t> XReference::ReadRoot(int x, int y, int width, int height) {
  ::Display* dpy = D(display_);
  Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
  std::vector<uint32_t> pixels = ReadRootPixels(x, y, width, height);
  if (visual->c_class != TrueColor) {
    const std::vector<uint32_t> map = Colormap();
    for (uint32_t& p : pixels) p = map[p];
    return pixels;
  }
  auto channel = [](uint32_t p, unsigned long mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    uint32_t v = uint32_t((p & mask) >> shift);
    // Widened by repeating its bits, as a 5-bit channel becomes 8 bits.
    uint32_t out = 0;
    // For 5 bits, v = 10110 first gives 10110000, then v >> 2 fills the rest: 10110101. Full
    // intensity, 31, so becomes 255, not 248.
    for (int filled = 0; filled < 8; filled += bits) {
      const int s = 8 - filled - bits;
      out |= s >= 0 ? v << s : v >> -s;
    }
    return out & 0xFF;
  };
  for (uint32_t& p : pixels)
    p = channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
        channel(p, visual->blue_mask);
  return pixels;
}

unsigned long XReference::CreateWindow(int x, int y, int width, int height, uint32_t rgb,
                                       const std::string& title) {
  ::Display* dpy = D(display_);
  const int screen = DefaultScreen(dpy);
  XColor colour{};
  // Multiplying by 257 repeats the byte, 0xAB to 0xABAB, so 255 reaches the full 65535.
  colour.red = uint16_t(((rgb >> 16) & 0xFF) * 257);
  colour.green = uint16_t(((rgb >> 8) & 0xFF) * 257);
  colour.blue = uint16_t((rgb & 0xFF) * 257);
  XAllocColor(dpy, DefaultColormap(dpy, screen), &colour);
  const Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(width),
                                       unsigned(height), 0, 0, colour.pixel);
  XStoreName(dpy, w, title.c_str());
  XSizeHints hints{};
  // The user-position flag asks the window manager to keep x and y instead of choosing a place.
  // The hints are set before mapping, when it reads them.
  hints.flags = USPosition | PPosition | USSize;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(dpy, w, &hints);
  XMapWindow(dpy, w);
  XSync(dpy, False);
  return w;
}

void XReference::Geometry(unsigned long window, int* x, int* y, int* width, int* height) {
  ::Display* dpy = D(display_);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, window, &a);
  Window child;
  // The attributes' own position is relative to the parent, which may be a window manager's frame.
  // Translating the client's corner (0, 0) gives root coordinates instead.
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, x, y, &child);
  *width = a.width;
  *height = a.height;
}

void XReference::FrameExtents(unsigned long window, long* left, long* right, long* top,
                              long* bottom) {
  ::Display* dpy = D(display_);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  *left = *right = *top = *bottom = 0;
  if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && n == 4) {
    // Xlib hands 32-bit property items over as longs, even where a long has 64 bits. If the
    // property is missing or has another count, the zeros set above stand.
    const long* v = reinterpret_cast<const long*>(data);
    *left = v[0];
    *right = v[1];
    *top = v[2];
    *bottom = v[3];
  }
  if (data) XFree(data);
}

void XReference::Sync() {
  // Waits until the server has handled the requests sent so far; False keeps queued events.
  XSync(D(display_), False);
}

}  // namespace pruvo::test
