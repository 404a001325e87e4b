// SPDX-License-Identifier: MIT
// A tray icon that the desktop itself shows for the program (a shell's icon in its own panel),
// where the desktop offers one: the window uses it in place of the toolkit's tray icon, so that
// the program never shows two icons.
#pragma once

#include <functional>
#include <string>

namespace pruvo {

class DesktopTray {
 public:
  virtual ~DesktopTray() = default;
  // Shows the icon with `tip` as its tip, until Hide or the program ends; `leftClick` runs, on
  // the window's thread, for each left click on it.
  virtual void Show(const std::string& tip, std::function<void()> leftClick) = 0;
  virtual void Hide() = 0;
  // Whether the desktop holds the icon now (it can go with the service that shows it, and the
  // icon comes back by itself when the service does).
  virtual bool HoldsIcon() = 0;
};

}  // namespace pruvo
