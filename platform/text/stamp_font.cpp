// SPDX-License-Identifier: MIT
#include "platform/text/stamp_font.h"

#include "core/utf8_text.h"

namespace pruvo {

std::string StampFaceName(std::string_view substitute) {
  // A face field holds 32 characters with the terminating one.
  constexpr size_t kMaxCharacters = 31;
  const std::string_view face = Utf8Prefix(substitute, kMaxCharacters);
  if (face.empty()) return "MS Sans Serif";
  return std::string(face);
}

}  // namespace pruvo
