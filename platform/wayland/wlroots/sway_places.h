// SPDX-License-Identifier: MIT
// sway's windows and bars, brought to the pictures' device pixels: what the wlroots and portal
// paths ask of sway's IPC where sway runs.
#pragma once

#include <optional>

#include "platform/wayland/wayland_path.h"
#include "platform/wayland/wlroots/sway_ipc.h"

namespace pruvo {

// sway's focused window and bars in device pixels; none where sway does not answer.
class SwayPlaces {
 public:
  SwayPlaces(SwayIpc sway, OutputLayout layout)
      : sway_(std::move(sway)), layout_(std::move(layout)) {}

  // Where $SWAYSOCK names the sway the program draws on; none elsewhere.
  static std::optional<SwayPlaces> FromEnvironment(const OutputLayout& layout);

  std::optional<Rect> FocusedWindow(bool withFrame);
  // The room sway's bars keep from the primary output.
  std::optional<Rect> PrimaryBar();

 private:
  SwayIpc sway_;
  OutputLayout layout_;
};

}  // namespace pruvo
