// SPDX-License-Identifier: MIT
#include "shot/shot_writers.h"

#include "core/exceptions.h"

namespace pruvo {

// Finds the table row of a file type; an index outside the table, such as -1, throws.
const ShotFileType& ShotFileTypeOf(ImageFileType type) {
  const int row = static_cast<int>(type);
  if (row < 0 || row >= kShotFileTypeCount) throw Exception("No writer for this file type");
  return kShotFileTypes[row];
}

}  // namespace pruvo
