// SPDX-License-Identifier: MIT
// The Print Screen key, watched without taking it from the desktop. A backend gives a source
// where a program may watch the keyboard at all (X11); where it may not (Wayland), the desktop's
// own binding runs the shot instead and there is no source.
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
