// SPDX-License-Identifier: MIT
// The display of $DISPLAY, opened once and ready for fast captures, for the benchmarks.
#pragma once

#include <memory>

#include "platform/x11/x11_path.h"

inline pruvo::CapturePath& TheDisplay() {
  static std::unique_ptr<pruvo::CapturePath> display = [] {
    auto d = pruvo::OpenX11Path(pruvo::ConnectX11());
    d->PrepareCapture();
    return d;
  }();
  return *display;
}
