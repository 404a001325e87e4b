// SPDX-License-Identifier: MIT
// The Print Screen key, watched without taking it from the desktop: X11's raw key events,
// Windows' key state, or on Wayland, where no client may watch the keyboard, the portal's
// global shortcut (which fires where the desktop offers one, as Plasma's does). Elsewhere on
// Wayland the desktop's own binding runs `--shot` instead.
#pragma once

#include <cstdint>

namespace pruvo {

class PrintScreenSource {
 public:
  PrintScreenSource() = default;
  PrintScreenSource(const PrintScreenSource&) = delete;
  PrintScreenSource& operator=(const PrintScreenSource&) = delete;
  virtual ~PrintScreenSource() = default;

  // The key's asynchronous state: bit 15 while it is down, bit 0 when it was pressed since the
  // previous query (which this query clears).
  virtual uint16_t KeyState() = 0;
  // The descriptor that becomes readable when key events arrive, so that the poll may sleep
  // between them; -1 when there is none and the state must be polled.
  virtual int EventDescriptor() { return -1; }
  // Whether key events already wait in the queue: another request on the same connection may
  // have read them off the descriptor, which then stays quiet.
  virtual bool EventsQueued() { return false; }
};

}  // namespace pruvo
