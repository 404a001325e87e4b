// SPDX-License-Identifier: MIT
// A piece of bytes to write, the same type on every system: the encoders hand their output over
// in lists of these, and each system's file code turns a list into its own gathered write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pruvo {

// Bytes the writer reads and does not own; they stay put until the write returns.
using ByteSpan = std::span<const std::byte>;

// The encoders keep their bytes as uint8_t.
inline ByteSpan BytesOf(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

}  // namespace pruvo
