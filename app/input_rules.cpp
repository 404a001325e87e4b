// SPDX-License-Identifier: MIT
#include "app/input_rules.h"

#include "core/intconv.h"

namespace pruvo {

bool JpegQualityKeyAccepted(char32_t typed) {
  return (typed >= U'0' && typed <= U'9') || typed == 8 || typed == 9 || typed == 13;
}

bool NameKeyAccepted(char32_t typed) {
  return std::u32string_view(U"\\/:*?\"<>|").find(typed) == std::u32string_view::npos;
}

std::string JpegQualityAfterExit(std::string_view text) {
  // An empty field gets the maximum, not the default "50".
  if (text.empty() || StrToInt(text) > 100) return "100";
  return std::string(text);
}

}  // namespace pruvo
