// SPDX-License-Identifier: MIT
#include "tests/labwc/labwc_session.h"

#include <fstream>
#include <thread>

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

LabwcSession::LabwcSession(int width, int height, bool tray, Seat seat)
    : WlrootsSession(PRUVO_LABWC_SESSION_SCRIPT, "labwc", width, height, tray, seat) {}

void LabwcSession::BindPrint(const std::string& command) const {
  const fs::path rc = Folder() / "labwc/rc.xml";
  std::string config = ReadText(rc);
  const size_t end = config.rfind("</labwc_config>");
  if (end == std::string::npos) throw std::runtime_error("no labwc_config in " + rc.string());
  // <default /> keeps labwc's own bindings beside the new one.
  config.insert(end,
                "  <keyboard>\n    <default />\n    <keybind key=\"Print\">\n"
                "      <action name=\"Execute\" command=\"" +
                    command + "\" />\n    </keybind>\n  </keyboard>\n");
  std::ofstream(rc) << config;
  Check("labwc --reconfigure");
  // labwc reads the file when its event loop next turns.
  std::this_thread::sleep_for(300ms);
}

void LabwcSession::ShowBackground(const fs::path& path) {
  background_ = Start({"swaybg", "-i", path.string(), "-m", "tile"}, "swaybg.log");
}

}  // namespace pruvo::test
