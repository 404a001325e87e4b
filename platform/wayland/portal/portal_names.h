// SPDX-License-Identifier: MIT
// Where the desktop portal answers on the session bus, and where it answers a request.
#pragma once

#include <unistd.h>

#include <QDBusConnection>
#include <QString>

namespace pruvo {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// A handle token of this process's own, one for each `serial`.
inline QString PortalRequestToken(int serial) {
  return QString("pruvo%1_%2").arg(::getpid()).arg(serial);
}

// The request object the portal makes for a call from `bus` with `token`, named after the caller
// and the token: subscribing to its Response before the call means the answer cannot come before
// anyone listens.
inline QString PortalRequestPath(const QDBusConnection& bus, const QString& token) {
  QString sender = bus.baseService().mid(1);
  sender.replace('.', '_');
  return QString("%1/request/%2/%3").arg(kPortalPath, sender, token);
}

}  // namespace pruvo
