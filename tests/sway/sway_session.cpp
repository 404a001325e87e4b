// SPDX-License-Identifier: MIT
#include "tests/sway/sway_session.h"

#include <fstream>
#include <stdexcept>

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WaylandSession::WaylandSession(int width, int height, bool tray, Seat seat)
    : WlrootsSession(PRUVO_SWAY_SESSION_SCRIPT, "sway", width, height, tray, seat) {}

Child WaylandSession::FilterScreencopy(const std::string& socket, const std::string& mode) const {
  Child filter = Start({"python3", PRUVO_SCREENCOPY_FILTER_SCRIPT, socket, mode}, socket + ".log");
  const fs::path path = Folder() / "run" / socket;
  if (!Poll([&] { return fs::exists(path) || !filter.Running(); }, 10s, 20ms) ||
      !fs::exists(path)) {
    throw std::runtime_error("the screencopy filter did not start: " +
                             ReadText(Folder() / (socket + ".log")));
  }
  return filter;
}

void WaylandSession::AddTray() const {
  {
    std::ofstream config(Folder() / "sway.config", std::ios::app);
    config << "bar {\n  position bottom\n  height 40\n}\n";
  }
  Check("swaymsg reload");
  WaitForTray("the bar's tray");
}

void WaylandSession::ShowBackground(const fs::path& path) {
  Check("swaymsg output '*' bg " + ShellQuote(path.string()) + " tile");
}

}  // namespace pruvo::test
