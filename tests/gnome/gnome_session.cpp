// SPDX-License-Identifier: MIT
#include "tests/gnome/gnome_session.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace pruvo::test {

namespace fs = std::filesystem;

GnomeSession::GnomeSession(int width, int height)
    : HeadlessSession(PRUVO_GNOME_SESSION_SCRIPT,
                      {std::to_string(width) + "x" + std::to_string(height)}, "gnome"),
      width_(width),
      height_(height) {}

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
  PressKeys("ff09 ff0d");
}

void GnomeSession::PressKeys(const std::string& keys) const {
  Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " " + keys);
}

void GnomeSession::Click(int x, int y) const {
  Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " move:" + std::to_string(width_) + "," +
        std::to_string(height_) + " move:" + std::to_string(x - width_ + 1) + "," +
        std::to_string(y - height_ + 1) + " click");
}

bool GnomeSession::HasGlobalShortcuts() const {
  return Check(
             "gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path "
             "/org/freedesktop/portal/desktop")
             .find("interface org.freedesktop.portal.GlobalShortcuts ") != std::string::npos;
}

void GnomeSession::EnableAppIndicator() const {
  Check(
      "gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method "
      "org.gnome.Shell.Extensions.EnableExtension ubuntu-appindicators@ubuntu.com");
  WaitForTray("the AppIndicator extension's watcher");
}

}  // namespace pruvo::test
