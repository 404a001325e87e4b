// SPDX-License-Identifier: MIT
// The shape every file format's encoder has, so that the shot's table of file types (and a new
// format) needs nothing else of it: Encode<Format>(bitmap, options, sink) turns the bitmap into
// the file's bytes as the options ask and hands them to the sink. The bitmap is only read and may
// be released afterwards; a bitmap without pixels gives no bytes. The encoder raises what its
// format and the sink raise, and writes nothing before a failure it can see coming.
#pragma once

#include "core/bitmap.h"
#include "core/byte_sink.h"

namespace pruvo {

template <typename Options>
using Encoder = void (*)(const TBitmap& bitmap, const Options& options, ByteSink& sink);

}  // namespace pruvo
