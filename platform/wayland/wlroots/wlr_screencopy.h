// SPDX-License-Identifier: MIT
// wlroots' screencopy protocol (zwlr_screencopy_manager_v1) over a Wayland connection of the
// program's own: the compositor copies each output into a shared-memory buffer the program
// gives it, with the pointer's image drawn in when asked. No file is made or read.
#pragma once

#include <memory>
#include <vector>

#include "platform/capture_path.h"

namespace pruvo {

class WlrScreencopy {
 public:
  // The session's compositor, or none when there is no Wayland session or its compositor offers
  // no screencopy.
  static std::unique_ptr<WlrScreencopy> Open();
  ~WlrScreencopy();
  WlrScreencopy(const WlrScreencopy&) = delete;
  WlrScreencopy& operator=(const WlrScreencopy&) = delete;

  // Copies what the outputs show of `source` (the layout in device pixels) into `bitmap` (32
  // bits, 0x00RRGGBB) with the source's top-left corner at the bitmap's; the layout's gaps
  // between outputs are black. Returns the part of the bitmap written; raises Exception when
  // the compositor gives no picture (the copy failed, an unknown pixel format, no answer).
  Rect Read(const Rect& source, TBitmap& bitmap, bool pointer);
  // The outputs' places in the layout, in layout units and in device pixels (the pictures'); none
  // when the compositor does not answer.
  struct Place {
    Rect layout, device;
  };
  std::vector<Place> Outputs();
  // Sets up each output's buffer and touches its memory, so that the first shot is as fast as
  // the later ones.
  void Prepare();
  // Whether the connection still stands: after a protocol error or a lost compositor it does
  // not, and nothing more is read through it.
  bool Connected() const;

  struct State;

 private:
  explicit WlrScreencopy(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pruvo
