// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace pruvo {

// The program's own icon, a small camera over a screen: the pictures rendered from
// data/pruvo-screenshot.svg at every size the icon theme has, built into the program, so the
// tray, the window and the installed icon show the same picture.
QIcon ProgramIcon();

}  // namespace pruvo
