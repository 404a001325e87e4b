// SPDX-License-Identifier: MIT
#include "tests/sway/sway_session.h"

#include <png.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WaylandSession::WaylandSession(int width, int height, bool tray, Seat seat)
    : HeadlessSession(PRUVO_SWAY_SESSION_SCRIPT,
                      {std::to_string(width) + "x" + std::to_string(height),
                       tray ? "tray" : "notray", seat == kPointer ? "pointer" : "nopointer"},
                      "sway", kPrivateTmp) {}

void WaylandSession::MovePointer(int x, int y) const {
  const std::string display = Environment()["POINTER_DISPLAY"];
  if (display.empty()) throw std::logic_error("the session has no pointer");
  Check("DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

void WaylandSession::PressPrint() const {
  // Without the delay the compositor can lose the first key of a new virtual keyboard.
  Check("wtype -s 50 -k Print");
}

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

HeadlessSession::Picture WaylandSession::Grim(const std::string& geometry,
                                              const std::string& scale) const {
  return GrimPicture((scale.empty() ? std::string() : "-s " + scale + " ") +
                     (geometry.empty() ? std::string() : "-g " + ShellQuote(geometry) + " "));
}

HeadlessSession::Picture WaylandSession::GrimWithPointer() const {
  return GrimPicture("-c ");
}

HeadlessSession::Picture WaylandSession::GrimPicture(const std::string& options) const {
  return Settled("grim", [&] {
    const fs::path path = Folder() / "grim.png";
    std::error_code ignored;
    fs::remove(path, ignored);
    Check("grim -t png " + options + ShellQuote(path.string()));
    return ReadPngFile(path);
  });
}

void WaylandSession::AddTray() const {
  {
    std::ofstream config(Folder() / "sway.config", std::ios::app);
    config << "bar {\n  position bottom\n  height 40\n}\n";
  }
  Check("swaymsg reload");
  WaitForTray("the bar's tray");
}

void WaylandSession::PaintPattern() const {
  const int width = 2048, height = 2048;
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      // Bands of colour with a little noise: every row and column differs from its neighbour.
      state = state * 1664525u + 1013904223u;
      p[0] = uint8_t(x * 7 + (state >> 29));
      p[1] = uint8_t(y * 5 + (state >> 27 & 3));
      p[2] = uint8_t((x ^ y) * 3);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  const fs::path path = Folder() / "pattern.png";
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path.string());
  }
  GiveToSessionUser(path);
  Check("swaymsg output '*' bg " + ShellQuote(path.string()) + " tile");
  // swaybg draws the new background a moment later.
  std::this_thread::sleep_for(700ms);
}

}  // namespace pruvo::test
