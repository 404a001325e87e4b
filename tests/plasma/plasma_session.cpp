// SPDX-License-Identifier: MIT
#include "tests/plasma/plasma_session.h"

#include <gtest/gtest.h>

#include <thread>

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives a headless Plasma session for the tests by running desktop tools inside it. Patterns give
// the screen something still to show, spectacle supplies the reference pictures, a desktop entry
// opens KWin's own screenshots to a program, and shortcuts are fired over D-Bus. The base class
// gets the session script and the screen size as one argument, such as 1280x720.
PlasmaSession::PlasmaSession(int width, int height)
    : HeadlessSession(PRUVO_PLASMA_SESSION_SCRIPT,
                      {std::to_string(width) + "x" + std::to_string(height)}, "plasma") {}

// The pattern windows are let go while the session they belong to still exists: the base's
// destructor runs after this body.
PlasmaSession::~PlasmaSession() {
  patterns_.clear();
}

HeadlessSession::Picture PlasmaSession::Spectacle(const std::string& options) const {
  return Settled("spectacle", [&] {
    const fs::path path = Folder() / "spectacle.png";
    std::error_code ignored;
    // Without this, a run that writes nothing could pass off the previous picture as its own.
    fs::remove(path, ignored);
    Check("spectacle -b -n " + options + " -o " + ShellQuote(path.string()));
    return ReadPngFile(path);
  });
}

void PlasmaSession::ShowPattern(const std::string& size) {
  patterns_.push_back(Start({PRUVO_PATTERN_WINDOW, size}, "pattern.log"));
  // Mapped once KWin lists it among its windows; its picture then settles in Spectacle().
  std::this_thread::sleep_for(500ms);
}

void PlasmaSession::AuthoriseScreenShot2(const fs::path& program) const {
  InstallDesktopEntry(program, "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n");
  Check("kbuildsycoca5 --noincremental >/dev/null 2>&1");
  // KWin looks at its service cache again at most every 1.5 seconds.
  std::this_thread::sleep_for(2s);
}

void PlasmaSession::InvokeShortcut(const std::string& component,
                                   const std::string& shortcut) const {
  Check("gdbus call --session --dest org.kde.kglobalaccel --object-path /component/" + component +
        " --method org.kde.kglobalaccel.Component.invokeShortcut " + ShellQuote(shortcut));
}

}  // namespace pruvo::test
