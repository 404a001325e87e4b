// SPDX-License-Identifier: MIT
#include "tests/support/wlroots_session.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WlrootsSession::WlrootsSession(const std::string& script, const std::string& name, int width,
                               int height, bool tray, Seat seat)
    : HeadlessSession(script,
                      {std::to_string(width) + "x" + std::to_string(height),
                       tray ? "tray" : "notray", seat == kPointer ? "pointer" : "nopointer"},
                      name, kPrivateTmp) {}

Child WlrootsSession::FilterScreencopy(const std::string& socket, const std::string& mode) const {
  Child filter = Start({"python3", PRUVO_SCREENCOPY_FILTER_SCRIPT, socket, mode}, socket + ".log");
  const fs::path path = Folder() / "run" / socket;
  // The wait ends when the socket appears, the filter exits or 10 seconds pass. Looking for the
  // socket again tells the first case from the other two, which throw with the filter's log.
  if (!Poll([&] { return fs::exists(path) || !filter.Running(); }, 10s, 20ms) ||
      !fs::exists(path)) {
    throw std::runtime_error("the screencopy filter did not start: " +
                             ReadText(Folder() / (socket + ".log")));
  }
  return filter;
}

void WlrootsSession::MovePointer(int x, int y) const {
  const std::string display = Environment()["POINTER_DISPLAY"];
  if (display.empty()) throw std::logic_error("the session has no pointer");
  Check("DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

void WlrootsSession::PressPrint() const {
  // Without the delay the compositor can lose the first key of a new virtual keyboard.
  Check("wtype -s 50 -k Print");
}

HeadlessSession::Picture WlrootsSession::Grim(const std::string& geometry,
                                              const std::string& scale) const {
  // Each option brings its own trailing space, so they can be joined in any combination and an
  // empty argument adds nothing. The geometry is quoted because it holds a space, as in "0,0
  // 100x50".
  return GrimPicture((scale.empty() ? std::string() : "-s " + scale + " ") +
                     (geometry.empty() ? std::string() : "-g " + ShellQuote(geometry) + " "));
}

HeadlessSession::Picture WlrootsSession::GrimWithPointer() const {
  return GrimPicture("-c ");
}

HeadlessSession::Picture WlrootsSession::GrimPicture(const std::string& options) const {
  return Settled("grim", [&] {
    const fs::path path = Folder() / "grim.png";
    std::error_code ignored;
    // The last picture is removed first, so the file read below can only come from this run of
    // grim. The error code keeps a failed removal from throwing.
    fs::remove(path, ignored);
    Check("grim -t png " + options + ShellQuote(path.string()));
    return ReadPngFile(path);
  });
}

void WlrootsSession::PaintPattern() {
  const int width = 2048, height = 2048;
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  // A fixed seed gives the same pattern on each call, so a failure can be repeated.
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      // Bands of colour with a little noise: every row and column differs from its neighbour.
      state = state * 1664525u + 1013904223u;
      // The top three bits add noise of 0 to 7, and the sum wraps at 256: x = 40 gives 280, stored
      // as 24 before noise.
      p[0] = uint8_t(x * 7 + (state >> 29));
      p[1] = uint8_t(y * 5 + (state >> 27 & 3));
      // No noise here: a step of one pixel across or down flips the lowest bit of x ^ y, so blue
      // always changes. At y = 3, x = 4 gives 21 and x = 5 gives 18.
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
  // Done before the background is shown, since swaybg reads the file as the session's user.
  GiveToSessionUser(path);
  ShowBackground(path);
  // swaybg draws the new background a moment later.
  std::this_thread::sleep_for(700ms);
}

// The edges are inclusive. The box starts inside out, so the first differing pixel sets all four
// sides, and equal pictures return the starting values. Positions come from `a`'s width: in a
// picture 100 wide, index 250 is (50, 2). Both pictures must share that width for the box to mean
// anything.
std::array<int, 4> Differences(const Bmp& a, const Bmp& b) {
  std::array<int, 4> box{a.width, a.height, -1, -1};
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
    if (a.rgb[i] == b.rgb[i]) continue;
    const int x = int(i % size_t(a.width)), y = int(i / size_t(a.width));
    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  }
  return box;
}

void ExpectPointerAt(int x, int y, const std::array<int, 4>& box) {
  // The bounds leave room around the image: for a pointer at (100, 100), differing pixels may lie
  // from 92 to 131 both ways.
  EXPECT_GE(box[0], x - 8);
  EXPECT_GE(box[1], y - 8);
  EXPECT_LT(box[2], x + 32);
  EXPECT_LT(box[3], y + 32);
  EXPECT_GT((box[2] - box[0]) * (box[3] - box[1]), 50);
}

Bmp ExpectPointerImageOnlyWhenAsked(const WlrootsSession& session, WaylandProgram& program, int x,
                                    int y) {
  session.MovePointer(x, y);
  // Taken after the move and before the cursor option is clicked, so that neither this picture nor
  // `plain` has the pointer in it.
  const auto bare = session.Grim();
  const Bmp plain = ReadBmpFile(program.NextShot());
  EXPECT_EQ(Mismatches(plain.rgb, bare.rgb), 0u);

  program.Click({"cb_includecursor", "rdo_cursor_item0"});
  // The pointer has long been at its place; this is the first copy with it drawn in.
  const Bmp marked = ReadBmpFile(program.NextShot());
  EXPECT_EQ(marked.rgb.size(), plain.rgb.size());
  // googletest's ASSERT macros need a function returning void, so the size is tested again by
  // hand. Going on would compare pixels that do not correspond.
  if (marked.rgb.size() != plain.rgb.size()) return plain;
  EXPECT_EQ(Mismatches(marked.rgb, session.GrimWithPointer().rgb), 0u);
  ExpectPointerAt(x, y, Differences(marked, plain));
  return plain;
}

}  // namespace pruvo::test
