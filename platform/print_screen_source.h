// SPDX-License-Identifier: MIT
// The Print Screen key, watched without taking it from the desktop. A backend gives a source
// where a program may watch the key or be told of it (X11's raw key events, Windows' key state, a
// Wayland portal's global shortcut); elsewhere the desktop's own binding runs the shot instead
// and there is no source.
#pragma once

namespace pruvo {

class PrintScreenSource {
 public:
  PrintScreenSource() = default;
  PrintScreenSource(const PrintScreenSource&) = delete;
  PrintScreenSource& operator=(const PrintScreenSource&) = delete;
  virtual ~PrintScreenSource() = default;

  // Whether the key was freshly pressed since the previous call: true once per press, however
  // long the key is held. The call clears the press.
  virtual bool TakePress() = 0;
  // The descriptor that becomes readable when key events arrive, so that the poll may sleep
  // between them; -1 when there is none and the key must be polled.
  virtual int EventDescriptor() { return -1; }
  // Whether key events already wait in the queue: another request on the same connection may
  // have read them off the descriptor, which then stays quiet.
  virtual bool EventsQueued() { return false; }
};

}  // namespace pruvo
