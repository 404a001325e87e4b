// SPDX-License-Identifier: MIT
// Windows takes its texts as UTF-16; everything else in the program is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pruvo {

// Text that does not decode is replaced, as the system's conversion does.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The errno value nearest to a Windows error code (GetLastError), so that one text tells a
// failure the same way on both systems; EIO for a code with no counterpart.
int ErrnoFromWindowsError(unsigned long error);

}  // namespace pruvo
