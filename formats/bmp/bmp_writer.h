// SPDX-License-Identifier: MIT
// The BMP writer: the shot bitmap, unchanged and uncompressed, as a device-independent bitmap
// file at the bitmap's own depth.
#pragma once

#include <string>

#include "platform/core/bitmap.h"
#include "platform/core/byte_sink.h"

namespace pruvo {

// The 14-byte file header, the 40-byte information header, the colour table (8 bits or fewer)
// and the rows, bottom row first. A bitmap without pixels gives no bytes. Raises EOutOfResources
// for a picture too large for the format's 32-bit sizes, and what the sink raises.
void WriteBmp(const TBitmap& bitmap, ByteSink& sink);

// Creates the file (replacing one of that name) before anything else, then writes the bitmap
// into it. Raises EFCreateError and EWriteError.
void WriteBmpFile(const TBitmap& bitmap, const std::string& path);

}  // namespace pruvo
