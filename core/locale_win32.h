// SPDX-License-Identifier: MIT
// The formatting data of a Windows locale, from the system's own settings.
#pragma once

#include <string>

#include "core/locale_data.h"

namespace pruvo {

// The data of the locale named as Windows names them ("de-DE"); empty for the user's own. The
// time picture is built from the clock's settings (leading zero, 24 hours, marker first), as on
// Linux; what the locale leaves empty keeps the default data.
FormatSettings LoadFormatSettingsFromLocaleName(const std::wstring& name);

}  // namespace pruvo
