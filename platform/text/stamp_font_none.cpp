// SPDX-License-Identifier: MIT
// The display-free build (the sanitizer and fuzz builds) has no toolkit and renders no text:
// it has no stamp font, and a shot there cannot stamp text.
#include "platform/text/stamp_font.h"

namespace pruvo {

std::unique_ptr<StampFont> LoadStampFont(int) {
  return nullptr;
}

}  // namespace pruvo
