// SPDX-License-Identifier: MIT
#include "app/program_icon.h"

namespace pruvo {

// Adds one picture per size; %1x%1 takes the number twice, so 16 gives 16x16 in the path.
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/icons/hicolor/%1x%1/apps/pruvo-screenshot.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace pruvo
