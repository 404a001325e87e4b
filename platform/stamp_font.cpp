#include "platform/stamp_font.h"

#include "platform/utf8_text.h"

namespace pruvo {

std::string StampFaceName(std::string_view substitute) {
  // A face field holds 32 characters with the terminating one.
  constexpr size_t kMaxCharacters = 31;
  size_t end = 0;
  for (size_t count = 0; end < substitute.size() && count < kMaxCharacters; ++count) {
    end += Utf8CharLength(substitute, end);
  }
  if (end == 0) return "MS Sans Serif";
  return std::string(substitute.substr(0, end));
}

}  // namespace pruvo
