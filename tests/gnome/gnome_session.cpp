// SPDX-License-Identifier: MIT
#include "tests/gnome/gnome_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Drives a headless GNOME session for tests by running shell commands inside it. Construction
// installs the extension, if one is wanted, into a temporary prefix and hands that prefix to the
// session script. After that the methods go through gdbus, gnome-screenshot or the key-pressing
// helper, and changes that take effect later are polled or waited for. Two free functions compare
// pictures and word the result.
std::vector<std::string> SessionArguments(int width, int height,
                                          const std::optional<GnomeExtension>& extension,
                                          const fs::path& prefix) {
  std::vector<std::string> arguments = {std::to_string(width) + "x" + std::to_string(height)};
  if (extension) {
    arguments.push_back(prefix.string());
    arguments.push_back(extension->enabled ? "on" : "off");
  }
  return arguments;
}

}  // namespace

GnomeExtensionPrefix::GnomeExtensionPrefix(const std::optional<GnomeExtension>& extension) {
  // Without an extension prefix_ stays empty, which the destructor takes as nothing to remove.
  if (!extension) return;
  std::string pattern = "/tmp/pruvo-gnome-extension-XXXXXX";
  // mkdtemp writes the real name over the X's in place, so pattern is the folder's path
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the extension's prefix");
  prefix_ = pattern;
  // The session's user reads it.
  chmod(prefix_.c_str(), 0755);
  const fs::path log = prefix_ / "install.log";
  // CMake's script mode needs the -D definitions before -P. The install's output goes to a log
  // inside the prefix, to be quoted if it fails.
  const std::string command =
      ShellQuote(PRUVO_CMAKE_COMMAND) + " -DCMAKE_INSTALL_PREFIX=" + ShellQuote(prefix_.string()) +
      " -DPRUVO_GNOME_EXTENSION_PROGRAM=" + ShellQuote(extension->program.string()) + " -P " +
      ShellQuote(PRUVO_GNOME_EXTENSION_INSTALL) + " >" + ShellQuote(log.string()) + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    // The log is read before its folder is removed. The removal is done here because a constructor
    // that throws never gets its own destructor run.
    const std::string output = ReadText(log);
    fs::remove_all(prefix_);
    throw std::runtime_error("cannot install the extension: " + output);
  }
}

GnomeExtensionPrefix::~GnomeExtensionPrefix() {
  if (prefix_.empty()) return;
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(prefix_, ignored);
}

// Bases are built in the order the class lists them, so prefix_ is set before SessionArguments
// reads it, and the session is torn down before the prefix is deleted.
GnomeSession::GnomeSession(int width, int height, const std::optional<GnomeExtension>& extension)
    : GnomeExtensionPrefix(extension),
      HeadlessSession(PRUVO_GNOME_SESSION_SCRIPT,
                      SessionArguments(width, height, extension, prefix_), "gnome"),
      width_(width),
      height_(height) {}

void GnomeSession::SetExtensionEnabled(bool on) const {
  Check(std::string("gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell "
                    "--method org.gnome.Shell.Extensions.") +
        (on ? "EnableExtension " : "DisableExtension ") + kExtensionUuid);
  if (!Poll([&] { return ExtensionAnswers() == on; }, 10s)) {
    throw std::runtime_error(std::string("the extension did not turn ") + (on ? "on" : "off"));
  }
}

bool GnomeSession::ExtensionAnswers() const {
  const CommandResult result =
      Run(std::string("gdbus call --session --dest org.freedesktop.DBus --object-path "
                      "/org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner ") +
          kExtensionBusName);
  // gdbus prints the reply as "(true,)" or "(false,)". A call that fails counts as no owner.
  return result.status == 0 && result.output.find("true") != std::string::npos;
}

bool GnomeSession::ShellAnswers() const {
  return Run("gdbus introspect --session --dest org.gnome.Shell --object-path /org/gnome/Shell "
             ">/dev/null")
             .status == 0;
}

void GnomeSession::SetScreenshotPermission(const std::string& answer) const {
  const std::string store =
      "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
      "/org/freedesktop/impl/portal/PermissionStore --method "
      "org.freedesktop.impl.portal.PermissionStore.";
  if (answer.empty()) {
    // Deleting what is not there fails, and leaves it not there.
    Run(store + "DeletePermission screenshot screenshot ''");
  } else {
    // For "yes" the last argument reaches gdbus as ['yes'], an array of strings. The answer is put
    // in unescaped, so it must hold no quotes.
    Check(store + "SetPermission screenshot true screenshot '' \"['" + answer + "']\"");
  }
}

HeadlessSession::Picture GnomeSession::GnomeScreenshot() const {
  const fs::path path = Folder() / "gnome-screenshot.png";
  std::error_code ignored;
  // An old picture must not pass for the new one.
  fs::remove(path, ignored);
  Check("gnome-screenshot -f " + ShellQuote(path.string()));
  return ReadPngFile(path);
}

void GnomeSession::AnswerAllow() const {
  PressKeys("ff09 ff0d");
}

void GnomeSession::PressKeys(const std::string& keys) const {
  // The keys stay unquoted so that the shell splits them into one argument each.
  Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " " + keys);
}

void GnomeSession::Click(int x, int y) const {
  // Motion is relative, so the first move overshoots and the screen's edge stops the pointer at
  // the last pixel. On 1280x720, Click(100, 50) pins it at 1279,719 and then moves it by
  // -1179,-669.
  Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " move:" + std::to_string(width_) + "," +
        std::to_string(height_) + " move:" + std::to_string(x - width_ + 1) + "," +
        std::to_string(y - height_ + 1) + " click");
}

bool GnomeSession::HasGlobalShortcuts() const {
  // The space after the name keeps a longer interface name from matching.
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

Box Difference(const HeadlessSession::Picture& a, const HeadlessSession::Picture& b, int fromX) {
  // A count of 1 keeps Empty() false, though no pixels were compared.
  if (a.width != b.width || a.height != b.height) return {0, 0, a.width - 1, a.height - 1, 1};
  // The box starts inside out, so the first differing pixel sets all four edges. If none differs
  // it stays so, with a count of 0.
  Box box{a.width, a.height, -1, -1, 0};
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    if (a.rgb[i] == b.rgb[i]) continue;
    // There is one element per pixel, row by row: at width 1280, index 1290 is column 10 of row 1.
    const int x = static_cast<int>(i % a.width), y = static_cast<int>(i / a.width);
    if (x < fromX) continue;
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
           std::max(box.bottom, y), box.count + 1};
  }
  return box;
}

std::string Describe(const Box& box) {
  return std::to_string(box.count) + " pixels from " + std::to_string(box.left) + "," +
         std::to_string(box.top) + " to " + std::to_string(box.right) + "," +
         std::to_string(box.bottom);
}

}  // namespace pruvo::test
