// SPDX-License-Identifier: MIT
// GNOME asks the user once whether programs may take screenshots ("Allow Applications to Take
// Screenshots?") and keeps the answer in the desktop portal's permission store. Until it is
// answered, the portal sends a program's request no answer at all; a "no" refuses every request.
#pragma once

#include <string>

namespace pruvo {

enum class ScreenshotPermission {
  Allowed,
  Refused,
  NotAnswered,  // GNOME asks at the next request
  Unknown,      // the store cannot be read
};

// The answer kept for programs that run outside a sandbox (the empty application id), read from
// org.freedesktop.impl.portal.PermissionStore, table and id "screenshot".
ScreenshotPermission ReadScreenshotPermission();

// What the window tells the user about the permission, empty when nothing needs saying.
std::string ScreenshotPermissionNote(ScreenshotPermission permission);

// The failure reports of a shot that GNOME refused, and of one it did not answer because its
// question is still open: what happened, and how to allow screenshots.
std::string GnomeRefusalReport();
std::string GnomeQuestionReport();

}  // namespace pruvo
