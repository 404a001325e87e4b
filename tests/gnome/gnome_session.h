// SPDX-License-Identifier: MIT
// A headless GNOME session for tests (gnome-session.sh: gnome-shell with a virtual monitor, its
// own buses, the desktop portal with GNOME's backends), and what the tests ask of it: GNOME's
// answer to "may programs take screenshots" (kept, or given at its question), its own screenshot
// tool's picture, keys and clicks, and the AppIndicator extension's tray.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/headless_session.h"

namespace pruvo::test {

// The program's GNOME Shell extension as a session is to have it: installed from the build into
// a prefix of the session's own (`cmake_install.cmake` of the extension's folder), answering the
// program at `program` (the path written in at install time), and on when the shell starts or
// not.
struct GnomeExtension {
  std::filesystem::path program;
  bool enabled = true;
};

// The extension's prefix, made before the session's shell starts and removed after it has
// stopped.
class GnomeExtensionPrefix {
 protected:
  explicit GnomeExtensionPrefix(const std::optional<GnomeExtension>& extension);
  ~GnomeExtensionPrefix();
  std::filesystem::path prefix_;
};

class GnomeSession : private GnomeExtensionPrefix, public HeadlessSession {
 public:
  explicit GnomeSession(int width = 1280, int height = 720,
                        const std::optional<GnomeExtension>& extension = std::nullopt);

  static constexpr const char* kExtensionUuid = "pruvo-screenshot@pruvo.net";
  static constexpr const char* kExtensionBusName = "net.pruvo.ScreenShot.GnomeShell";
  // The prefix the extension is installed into; empty when the session has none.
  const std::filesystem::path& ExtensionPrefix() const { return prefix_; }
  // Turns the extension on or off through the shell, and waits until its name on the bus has
  // come or gone.
  void SetExtensionEnabled(bool on) const;
  // Whether the extension's name is owned on the session bus.
  bool ExtensionAnswers() const;
  // Whether the shell still runs and answers on the bus.
  bool ShellAnswers() const;

  // The answer GNOME keeps for programs outside a sandbox: "yes", "no", or "" for none, so that
  // GNOME asks at the next request.
  void SetScreenshotPermission(const std::string& answer) const;
  // gnome-screenshot's picture of the screen, without the pointer.
  Picture GnomeScreenshot() const;
  // Answers GNOME's open question whether programs may take screenshots with "Allow", from the
  // keyboard (Tab from "Deny" to "Allow", then Return).
  void AnswerAllow() const;
  // Presses keys as the keyboard would, one after the other: keysyms in hex.
  void PressKeys(const std::string& keys) const;
  // Clicks at (x, y) on the screen. The pointer comes from the bottom-right corner: the top-left
  // one opens the overview.
  void Click(int x, int y) const;
  // Whether the desktop portal offers global shortcuts (GNOME 48 does, GNOME 43 does not).
  bool HasGlobalShortcuts() const;
  // Turns on the AppIndicator extension, whose StatusNotifierWatcher is a tray for the toolkit.
  void EnableAppIndicator() const;

 private:
  int width_, height_;
};

// Where two pictures of one size differ: how many pixels, and the smallest rectangle (inclusive)
// that holds them all, empty when none do.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
  size_t count = 0;
  bool Empty() const { return count == 0; }
};
// The pixels that differ, from column `fromX` on; the whole of `a` when the sizes differ.
Box Difference(const HeadlessSession::Picture& a, const HeadlessSession::Picture& b, int fromX = 0);
// How many pixels, and where, for a failure's message.
std::string Describe(const Box& box);

}  // namespace pruvo::test
