// SPDX-License-Identifier: MIT
// The one rule by which the text of a position field or of the quality field becomes an integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pruvo {

// Leading spaces, at most one sign, then decimal digits in the signed 32-bit range or a
// hexadecimal number after "$", "x", "X", "0x" or "0X" (at most eight significant digits, taken
// as a 32-bit pattern). Nothing may follow. Gives nothing when the text holds no integer.
std::optional<int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt, raising EConvertError "'<text>' is not a valid integer value" on failure.
int32_t StrToInt(std::string_view text);

}  // namespace pruvo
