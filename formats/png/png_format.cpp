// SPDX-License-Identifier: MIT
#include "formats/png/png_format.h"

#include <zlib.h>

namespace pruvo::png {

uint32_t ContinueCrc(uint32_t crc, std::span<const uint8_t> data) {
  // A null buffer asks the library for its starting value, and an empty span's may be null.
  if (data.empty()) return crc;
  return static_cast<uint32_t>(crc32_z(crc, data.data(), data.size()));
}

uint32_t ChunkCrc(const ChunkType& type, std::span<const uint8_t> data) {
  return ContinueCrc(ContinueCrc(0, type), data);
}

bool HasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

}  // namespace pruvo::png
