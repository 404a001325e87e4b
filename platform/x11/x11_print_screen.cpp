// SPDX-License-Identifier: MIT
// The Print Screen key from XInput 2 raw key events, selected on the root window and drained at
// each query without blocking. The key is never grabbed: the desktop's own handling of it stays.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_path.h"

namespace pruvo {

namespace {

class X11PrintScreen final : public PrintScreenSource {
 public:
  explicit X11PrintScreen(std::shared_ptr<X11Connection> connection)
      : connection_(std::move(connection)), dpy_(connection_->Get()) {
    SelectRawKeys();
  }

  // A press counts while the key is still down when asked: one pressed and released between
  // two polls (while a shot ran) takes no shot.
  bool TakePress() override {
    DrainKeyEvents();
    const bool press = printDown_ && printPressed_;
    printPressed_ = false;
    return press;
  }

  int EventDescriptor() override { return xiOpcode_ < 0 ? -1 : ConnectionNumber(dpy_); }
  // The display's requests share the connection and may read key events into the queue.
  bool EventsQueued() override { return XEventsQueued(dpy_, QueuedAlready) > 0; }

 private:
  void SelectRawKeys() {
    int opcode = 0, eventBase = 0, errorBase = 0;
    if (!XQueryExtension(dpy_, "XInputExtension", &opcode, &eventBase, &errorBase)) return;
    // 2.2: under another client's grab a 2.0 client gets the press but not the release. The
    // server answers the version it speaks, which may be lower than the one asked for.
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy_, &major, &minor) != Success) return;
    if (major < 2 || (major == 2 && minor < 2)) return;
    xiOpcode_ = opcode;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISelectEvents(dpy_, DefaultRootWindow(dpy_), &mask, 1);
    XFlush(dpy_);
    printKeycode_ = XKeysymToKeycode(dpy_, XK_Print);
  }

  void DrainKeyEvents() {
    if (xiOpcode_ < 0) return;
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      if (event.type == MappingNotify) {
        // The keyboard was mapped anew: Print Screen may sit on another key now.
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request == MappingKeyboard) {
          printKeycode_ = XKeysymToKeycode(dpy_, XK_Print);
        }
        continue;
      }
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != xiOpcode_) continue;
      if (!XGetEventData(dpy_, cookie)) continue;
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      if (raw->detail == printKeycode_ && printKeycode_ != 0) {
        if (cookie->evtype == XI_RawKeyPress) {
          printDown_ = true;
          printPressed_ = true;
        } else if (cookie->evtype == XI_RawKeyRelease) {
          printDown_ = false;
        }
      }
      XFreeEventData(dpy_, cookie);
    }
  }

  std::shared_ptr<X11Connection> connection_;
  ::Display* dpy_;
  int xiOpcode_ = -1;
  int printKeycode_ = 0;
  bool printDown_ = false;
  bool printPressed_ = false;
};

}  // namespace

std::unique_ptr<PrintScreenSource> OpenX11PrintScreen(std::shared_ptr<X11Connection> connection) {
  return std::make_unique<X11PrintScreen>(std::move(connection));
}

}  // namespace pruvo
