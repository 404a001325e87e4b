// The display of $DISPLAY, opened once and ready for fast captures, for the benchmarks.
#pragma once

#include <memory>

#include "platform/core/display.h"

inline pruvo::Display& TheDisplay() {
  static std::unique_ptr<pruvo::Display> display = [] {
    auto d = pruvo::Display::Open();
    d->PrepareCapture();
    return d;
  }();
  return *display;
}
