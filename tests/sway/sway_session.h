// SPDX-License-Identifier: MIT
// The headless sway session the sway tests run in, one for each test.
#pragma once

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/headless_session.h"

namespace pruvo::test {

// A headless sway (sway-session.sh) with swaybar's tray and the wlroots portal, in a /tmp of its
// own: the portal writes every picture to one fixed file there.
class WaylandSession : public HeadlessSession {
 public:
  enum Seat {
    kNoPointer,
    // sway in a window of its own Xvfb, whose pointer is the seat's: moved with MovePointer,
    // its image drawn by the X server, in a picture only when the compositor is asked for it.
    kPointer,
  };
  // Without `tray`, sway runs without its bar, so no tray watches for items.
  explicit WaylandSession(int width = 1280, int height = 720, bool tray = true,
                          Seat seat = kNoPointer);

  // Print as the desktop's keyboard sends it.
  void PressPrint() const;
  // grim's picture of the whole layout (or of `geometry`, "x,y wxh"), at the outputs' largest
  // scale or at `scale` device pixels a layout unit.
  Picture Grim(const std::string& geometry = {}, const std::string& scale = {}) const;
  // grim's picture of the whole layout with the pointer's image drawn in.
  Picture GrimWithPointer() const;
  // Moves the pointer of a kPointer session to (x, y) in layout units.
  void MovePointer(int x, int y) const;
  // A background of distinct colours on every output, drawn pixel for pixel from its top-left
  // corner, so that a picture shifted by a pixel shows.
  void PaintPattern() const;
  // Adds sway's bar, with its tray, to a session started without it.
  void AddTray() const;
  // A Wayland socket in front of sway's, named `socket`, through which screencopy is not
  // offered ("hide") or every copy fails ("fail"); it runs while the child does.
  Child FilterScreencopy(const std::string& socket, const std::string& mode) const;

 private:
  Picture GrimPicture(const std::string& options) const;
};

}  // namespace pruvo::test
