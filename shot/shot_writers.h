// SPDX-License-Identifier: MIT
// The file types of a shot: each one's extension and the writer that turns the shot bitmap into
// its file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/bitmap.h"
#include "shot/shot_controls.h"

namespace pruvo {

// Writes the shot's file, encoding the bitmap with its format's options (formats/encoder.h), and
// releases the bitmap once the file is written. `file` names the file and is called just before
// the file is created, so that a failure of an earlier step (the JPEG quality field) is the one
// reported.
using ShotWriter = void (*)(std::unique_ptr<TBitmap>& ShotBitmap, const ShotControls& controls,
                            const std::function<std::string()>& file);

struct ShotFileType {
  ImageFileType type;
  const char* extension;  // lower case, whatever the caption shows
  ShotWriter write;
};

// The entry of a file type.
const ShotFileType& ShotFileTypeOf(ImageFileType type);

}  // namespace pruvo
