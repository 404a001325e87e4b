// SPDX-License-Identifier: MIT
// The connection behind the X11 display and key source, for their sources alone: it brings in
// Xlib's header.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "core/exceptions.h"
#include "platform/x11/x11_path.h"

namespace pruvo {

class X11Connection {
 public:
  // Connects to the X server named by $DISPLAY; raises Exception when there is none.
  X11Connection() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw Exception("Cannot open the X display");
  }
  ::Display* Get() const { return display_.get(); }

 private:
  struct Closer {
    void operator()(::Display* display) const { XCloseDisplay(display); }
  };
  std::unique_ptr<::Display, Closer> display_;
};

}  // namespace pruvo
