// SPDX-License-Identifier: MIT
#include "tests/sway/sway_session.h"

#include <fstream>

namespace pruvo::test {

namespace fs = std::filesystem;

WaylandSession::WaylandSession(int width, int height, bool tray, Seat seat)
    : WlrootsSession(PRUVO_SWAY_SESSION_SCRIPT, "sway", width, height, tray, seat) {}

void WaylandSession::AddTray() const {
  {
    // The inner block closes the stream, so the bar's lines are in the file before sway reloads
    // it. Appending keeps the settings already there.
    std::ofstream config(Folder() / "sway.config", std::ios::app);
    config << "bar {\n  position bottom\n  height 40\n}\n";
  }
  Check("swaymsg reload");
  WaitForTray("the bar's tray");
}

void WaylandSession::ShowBackground(const fs::path& path) {
  // The star is quoted so that the shell passes it on to sway, for which it means every output.
  Check("swaymsg output '*' bg " + ShellQuote(path.string()) + " tile");
}

}  // namespace pruvo::test
