// SPDX-License-Identifier: MIT
// The BMP writer: the shot bitmap, unchanged and uncompressed, as a device-independent bitmap
// file at the bitmap's own depth.
#pragma once

#include "formats/encoder.h"

namespace pruvo {

// The file keeps the bitmap's own depth: there is nothing to choose.
struct BmpOptions {};

// The 14-byte file header, the 40-byte information header, the colour table (8 bits or fewer)
// and the rows, bottom row first. Raises EOutOfResources for a picture too large for the format's
// 32-bit sizes, and what the sink raises.
void EncodeBmp(const TBitmap& bitmap, const BmpOptions& options, ByteSink& sink);

}  // namespace pruvo
