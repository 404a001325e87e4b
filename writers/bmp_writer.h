// The BMP writer: the shot bitmap, unchanged and uncompressed, as a device-independent bitmap
// file at the bitmap's own depth.
#pragma once

#include <string>

#include "platform/core/bitmap.h"

namespace pruvo {

// Creates the file (replacing one of that name) before anything else, then writes the 14-byte
// file header, the 40-byte information header, the colour table (8 bits or fewer) and the rows,
// bottom row first. A bitmap without pixels gives a file of 0 bytes. Raises EFCreateError and
// EWriteError.
void WriteBmpFile(const TBitmap& bitmap, const std::string& path);

}  // namespace pruvo
