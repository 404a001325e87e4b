// SPDX-License-Identifier: MIT
// The headless labwc session the labwc tests run in, one for each test.
#pragma once

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/wlroots_session.h"

namespace pruvo::test {

// A headless labwc (labwc-session.sh) with waybar's tray and the wlroots portal.
class LabwcSession : public WlrootsSession {
 public:
  // Without `tray` no waybar runs, so no tray watches for items.
  explicit LabwcSession(int width = 1280, int height = 720, bool tray = true,
                        Seat seat = kNoPointer);

  // Binds Print to run `command` in the session's rc.xml, as a labwc user binds a key, and has
  // labwc read its configuration again.
  void BindPrint(const std::string& command) const;

 protected:
  // labwc draws no background of its own: swaybg does, as in a labwc user's autostart.
  void ShowBackground(const std::filesystem::path& path) override;

 private:
  Child background_;
};

}  // namespace pruvo::test
