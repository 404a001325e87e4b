// SPDX-License-Identifier: MIT
// sway's IPC socket ($SWAYSOCK): what a Wayland client is not told otherwise, the focused
// window's place with and without its frame, and the room its bars take from an output.
#pragma once

#include <optional>
#include <string>

#include "platform/capture_path.h"

namespace pruvo {

class SwayIpc {
 public:
  // The session's sway, or none when $SWAYSOCK is not set.
  static std::optional<SwayIpc> FromEnvironment();
  explicit SwayIpc(std::string socketPath) : socketPath_(std::move(socketPath)) {}

  // Whether the sway that answers is the compositor of the program's display ($WAYLAND_DISPLAY):
  // $SWAYSOCK outlives its sway, and passes on to whatever a sway session starts, another
  // compositor (labwc in a window of sway) among them.
  bool DrawsTheDisplay() const;

  // The focused window's container id, if a window (not a workspace) has the focus.
  std::optional<WindowId> FocusedWindow() const;
  // The container's rectangle in layout coordinates: with its title bar and border, or only
  // the client's own area.
  std::optional<Rect> WindowRect(WindowId id, bool withFrame) const;
  // The room bars take from the named output (the first one when the name is not found): the
  // strip between the output's edge and its workspace area.
  std::optional<Rect> BarRect(const std::string& output) const;

  // One request and its reply's payload; raises Exception when the socket does not answer.
  std::string Request(unsigned type, const std::string& payload = {}) const;

 private:
  std::string socketPath_;
};

}  // namespace pruvo
