// SPDX-License-Identifier: MIT
#include "platform/wayland/handed_descriptor.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <cerrno>

namespace pruvo {

OwnedDescriptor::~OwnedDescriptor() {
  if (fd >= 0) ::close(fd);
}

QByteArray ReadToEnd(int fd) {
  QByteArray bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, n);
    } else if (n == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

QDBusMessage CallHandingDescriptor(QDBusMessage call, int fd, int timeoutMs) {
  call << QVariant::fromValue(QDBusUnixFileDescriptor(fd));
  // The pending call keeps the message, and with it its copy of the descriptor, until it goes
  // here.
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, timeoutMs);
  call = QDBusMessage();
  pending.waitForFinished();
  return pending.reply();
}

}  // namespace pruvo
