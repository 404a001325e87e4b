// SPDX-License-Identifier: MIT
#include "tests/gnome/gnome_session.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace pruvo::test {

namespace fs = std::filesystem;

GnomeSession::GnomeSession(int width, int height)
    : HeadlessSession(PRUVO_GNOME_SESSION_SCRIPT,
                      {std::to_string(width) + "x" + std::to_string(height)}, "gnome") {}

void GnomeSession::SetScreenshotPermission(const std::string& answer) const {
  const std::string store =
      "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
      "/org/freedesktop/impl/portal/PermissionStore --method "
      "org.freedesktop.impl.portal.PermissionStore.";
  if (answer.empty()) {
    // Deleting what is not there fails, and leaves it not there.
    Run(store + "DeletePermission screenshot screenshot ''");
  } else {
    Check(store + "SetPermission screenshot true screenshot '' \"['" + answer + "']\"");
  }
}

HeadlessSession::Picture GnomeSession::GnomeScreenshot() const {
  const fs::path path = Folder() / "gnome-screenshot.png";
  std::error_code ignored;
  fs::remove(path, ignored);
  Check("gnome-screenshot -f " + ShellQuote(path.string()));
  return ReadPngFile(path);
}

void GnomeSession::AnswerAllow() const {
  Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " ff09 ff0d");
}

void GnomeSession::EnableAppIndicator() const {
  Check(
      "gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method "
      "org.gnome.Shell.Extensions.EnableExtension ubuntu-appindicators@ubuntu.com");
  WaitForTray("the AppIndicator extension's watcher");
}

}  // namespace pruvo::test
