#pragma once

#include <QIcon>

namespace pruvo {

// The program's own icon, drawn at 32 x 32: a small camera over a screen.
QIcon ProgramIcon();

}  // namespace pruvo
