// SPDX-License-Identifier: MIT
#include "core/intconv.h"

#include <string>

#include "core/exceptions.h"

namespace pruvo {

namespace {

// Gives -1 for a character that is no hexadecimal digit, which TryStrToInt takes as a failure of
// the whole text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  // A lone "0" matches neither prefix form and goes on to the decimal loop.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;  // no digits at all

  if (hex) {
    uint32_t value = 0;
    int significant = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return std::nullopt;
      // Leading zeros are not counted, so "$00000000FF" is 255, while "$100000000" fails at its
      // ninth significant digit, before the shift could push out the top bits.
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) return std::nullopt;
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
    // The digits are a 32-bit pattern; a sign before the prefix negates it (modulo 2^32).
    if (negative) value = 0u - value;
    // "$FFFFFFFF" becomes -1, and so does "-$1".
    return static_cast<int32_t>(value);
  }

  // The magnitude may reach 2^31 only when negative.
  const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > limit) return std::nullopt;
  }
  // Negated in 64 bits because 2147483648, the magnitude of the lowest result, does not fit in
  // int32_t.
  const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return static_cast<int32_t>(signedValue);
}

int32_t StrToInt(std::string_view text) {
  if (const auto value = TryStrToInt(text)) return *value;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace pruvo
