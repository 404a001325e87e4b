// SPDX-License-Identifier: MIT
// Where the desktop portal answers on the session bus.
#pragma once

namespace pruvo {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

}  // namespace pruvo
