// SPDX-License-Identifier: MIT
// Paints the desktop-like benchmark picture as the root window's background of $DISPLAY, so
// that every screenshot tool compared sees the same screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "bench/screen_picture.h"

// Draws the benchmark picture into a 32-bit bitmap in memory, copies it through an XImage into a
// pixmap on the server and makes that pixmap the root window's background. Without a display, or
// at a depth other than 24, it returns 1 before painting.
int main() {
  ::Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "paint_root: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  const int depth = DefaultDepth(dpy, screen);
  if (depth != 24) {
    std::fprintf(stderr, "paint_root: needs a 24-bit display\n");
    return 1;
  }
  pruvo::TBitmap picture(pruvo::PixelFormat::Rgb32());
  picture.SetSize(w, h);
  pruvo::bench::PaintDesktop(picture);
  // With no data and a line length of 0, Xlib works out bytes_per_line itself, and the buffer is
  // sized from that.
  XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(depth), ZPixmap, 0,
                               nullptr, unsigned(w), unsigned(h), 32, 0);
  image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(h)));
  for (int y = 0; y < h; ++y)
    std::memcpy(image->data + size_t(image->bytes_per_line) * y, picture.Row(y), size_t(w) * 4);
  const Window root = RootWindow(dpy, screen);
  Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(w), unsigned(h), unsigned(depth));
  GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
  XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XSetWindowBackgroundPixmap(dpy, root, pixmap);
  XClearWindow(dpy, root);
  XFreeGC(dpy, gc);
  // The server keeps the pixmap's contents while the root background refers to them, so only this
  // client's handle goes.
  XFreePixmap(dpy, pixmap);
  XDestroyImage(image);
  XCloseDisplay(dpy);
  return 0;
}
