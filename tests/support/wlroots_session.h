// SPDX-License-Identifier: MIT
// What the sessions of wlroots compositors (sway, labwc) share for their tests: grim's pictures,
// wtype's keys, the pointer of a session in a window of its own Xvfb, and a background pattern.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/headless_session.h"

namespace pruvo::test {

// A wlroots compositor's headless session, started by its session script with the arguments
// "WIDTHxHEIGHT tray|notray nopointer|pointer", with the wlroots portal, in a /tmp of its own:
// the portal writes every picture to one fixed file there.
class WlrootsSession : public HeadlessSession {
 public:
  enum Seat {
    kNoPointer,
    // The compositor in a window of its own Xvfb, whose pointer is the seat's: moved with
    // MovePointer, its image drawn by the X server, in a picture only when the compositor is
    // asked for it.
    kPointer,
  };

  // Print as the desktop's keyboard sends it.
  void PressPrint() const;
  // grim's picture of the whole layout (or of `geometry`, "x,y wxh"), at the outputs' largest
  // scale or at `scale` device pixels a layout unit.
  Picture Grim(const std::string& geometry = {}, const std::string& scale = {}) const;
  // grim's picture of the whole layout with the pointer's image drawn in.
  Picture GrimWithPointer() const;
  // A Wayland socket in front of the compositor's, named `socket`, through which screencopy is
  // not offered ("hide") or every copy fails ("fail"); it runs while the child does.
  Child FilterScreencopy(const std::string& socket, const std::string& mode) const;
  // Moves the pointer of a kPointer session to (x, y) in layout units.
  void MovePointer(int x, int y) const;
  // A background of distinct colours on every output, drawn pixel for pixel from its top-left
  // corner, so that a picture shifted by a pixel shows.
  void PaintPattern();

 protected:
  // `name` names the session's folder. Without `tray` no bar's tray watches for items.
  WlrootsSession(const std::string& script, const std::string& name, int width, int height,
                 bool tray, Seat seat);
  // Has swaybg show the picture file at `path`, the session user's, tiled from each output's
  // top-left corner as its background.
  virtual void ShowBackground(const std::filesystem::path& path) = 0;

 private:
  Picture GrimPicture(const std::string& options) const;
};

// The box of pixels in which two pictures of one size differ, as left, top, right, bottom.
std::array<int, 4> Differences(const Bmp& a, const Bmp& b);
// That what differs in `box` is the pointer's image at (x, y): 24 pixels with its hot spot a
// little inside.
void ExpectPointerAt(int x, int y, const std::array<int, 4>& box);
// With the session's real pointer moved to (x, y): the program's shot is grim's picture without
// the pointer, and once "Cursor" is asked, grim's with it, the pointer's image at its place.
// Gives the shot without the pointer. Once a copy with the pointer is made, wlroots keeps drawing
// it into the frames itself, so the picture without it is taken first.
Bmp ExpectPointerImageOnlyWhenAsked(const WlrootsSession& session, WaylandProgram& program, int x,
                                    int y);

}  // namespace pruvo::test
