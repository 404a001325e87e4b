// SPDX-License-Identifier: MIT
// KWin's own screenshots (org.kde.KWin.ScreenShot2): the picture comes as raw pixels over a
// pipe, with no file made or read. KWin answers only a program that an installed desktop entry
// names (X-KDE-DBUS-Restricted-Interfaces), matched by the entry's Exec and the caller's
// executable.
#pragma once

#include <QImage>
#include <memory>

namespace pruvo {

class KWinScreenShot {
 public:
  // KWin's screenshots when KWin runs on the session bus and lets this program use them; none
  // otherwise (another desktop, or no desktop entry authorises the program).
  static std::unique_ptr<KWinScreenShot> Open();

  // Every output at its place, in device pixels, with the pointer's image when `cursor`.
  // Raises Exception when KWin does not deliver it.
  QImage Workspace(bool cursor);
  // The active window, with its frame when `decoration`; a null image when no window is
  // active. Raises Exception when KWin does not deliver it.
  QImage ActiveWindow(bool decoration, bool cursor);

 private:
  KWinScreenShot() = default;
};

}  // namespace pruvo
