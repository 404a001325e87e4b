// SPDX-License-Identifier: MIT
// The headless sway session the sway tests run in, one for each test.
#pragma once

#include <string>

#include "tests/support/wlroots_session.h"

namespace pruvo::test {

// A headless sway (sway-session.sh) with swaybar's tray and the wlroots portal.
class WaylandSession : public WlrootsSession {
 public:
  // Without `tray`, sway runs without its bar, so no tray watches for items.
  explicit WaylandSession(int width = 1280, int height = 720, bool tray = true,
                          Seat seat = kNoPointer);

  // Adds sway's bar, with its tray, to a session started without it.
  void AddTray() const;

 protected:
  void ShowBackground(const std::filesystem::path& path) override;
};

}  // namespace pruvo::test
