// SPDX-License-Identifier: MIT
// The display of $DISPLAY, opened once and ready for fast captures, for the benchmarks.
#pragma once

#include <memory>

#include "platform/x11/x11_display.h"

inline pruvo::Display& TheDisplay() {
  static std::unique_ptr<pruvo::Display> display = [] {
    auto d = pruvo::OpenX11Display(pruvo::ConnectX11());
    d->PrepareCapture();
    return d;
  }();
  return *display;
}
