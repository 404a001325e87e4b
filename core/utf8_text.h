// SPDX-License-Identifier: MIT
// Characters of UTF-8 text: a character is its lead byte with the continuation bytes that
// follow it, so a multi-byte character is never split. Broken text is walked the same way, a
// stray byte counting as one character, so every byte belongs to exactly one character.
#pragma once

#include <cstddef>
#include <string_view>

namespace pruvo {

inline bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length in bytes of the character that starts at `pos` (pos < text.size()).
inline size_t Utf8CharLength(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t expected = 1;
  if (lead >= 0xF0 && lead < 0xF8) {
    expected = 4;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    expected = 3;
  } else if (lead >= 0xC0 && lead < 0xE0) {
    expected = 2;
  }
  size_t length = 1;
  while (length < expected && pos + length < text.size() &&
         IsUtf8Continuation(static_cast<unsigned char>(text[pos + length]))) {
    ++length;
  }
  return length;
}

inline size_t Utf8CharCount(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); pos += Utf8CharLength(text, pos)) ++count;
  return count;
}

// The text cut to at most `maxChars` characters.
inline std::string_view Utf8Prefix(std::string_view text, size_t maxChars) {
  size_t end = 0;
  for (size_t count = 0; end < text.size() && count < maxChars; ++count)
    end += Utf8CharLength(text, end);
  return text.substr(0, end);
}

}  // namespace pruvo
