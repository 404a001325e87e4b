// SPDX-License-Identifier: MIT
// A headless KDE Plasma session for tests (plasma-session.sh: its own session bus, KWin on its
// virtual backend, kded's tray watcher, the desktop portal with KDE's backend alone), with what
// the Plasma tests ask of it beyond a headless session's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/headless_session.h"

namespace pruvo::test {

class PlasmaSession : public HeadlessSession {
 public:
  explicit PlasmaSession(int width = 1280, int height = 720);
  ~PlasmaSession() override;

  // spectacle's picture of the screen once it holds still: `options` "-f" for the desktop, "-a"
  // for the active window, with "-e" without its decoration, "-p" with the pointer.
  Picture Spectacle(const std::string& options) const;
  // A full-screen window of noise over the whole screen, so that shots have something to show;
  // with a size, a framed window of it that becomes the active one.
  void ShowPattern(const std::string& size = {});
  // Installs a desktop entry for `program` that lets it use KWin's own screenshots, as the
  // package's entry does, and has KWin's service cache know it.
  void AuthoriseScreenShot2(const std::filesystem::path& program) const;
  // Fires a global shortcut through kglobalaccel, as its key would.
  void InvokeShortcut(const std::string& component, const std::string& shortcut) const;

 private:
  std::vector<Child> patterns_;
};

}  // namespace pruvo::test
