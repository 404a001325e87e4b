// SPDX-License-Identifier: MIT
// Pictures a desktop writes into a descriptor the program hands it over the session bus (KWin's
// into a pipe, the program's GNOME Shell extension into a memfd): the call that hands it over
// and the reading of what was written.
#pragma once

#include <QByteArray>
#include <QDBusMessage>

namespace pruvo {

// A descriptor this process owns, closed when it goes.
struct OwnedDescriptor {
  int fd = -1;
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int descriptor) : fd(descriptor) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor();
};

// Everything from the descriptor's current offset to its end (a pipe's end comes when the
// writer closes it); what was read before an error.
QByteArray ReadToEnd(int fd);

// Sends `call` on the session bus with a copy of `fd` as its last argument and waits up to
// `timeoutMs` for the answer. By the time it returns the message's copy is closed, so that a
// pipe's read end sees its end once the desktop closes its own.
QDBusMessage CallHandingDescriptor(QDBusMessage call, int fd, int timeoutMs);

}  // namespace pruvo
