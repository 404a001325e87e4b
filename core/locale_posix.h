// SPDX-License-Identifier: MIT
// The formatting data of a locale the C library opens (newlocale), for Linux.
#pragma once

#include <locale.h>

#include "core/locale_data.h"

namespace pruvo {

// The strings of one locale's time category, converted to UTF-8 from the character set the
// locale is written in (a string that cannot be converted is empty); the process locale is not
// touched.
LocaleTexts ReadLocaleTexts(locale_t locale);

// The data of the given locale.
FormatSettings LoadFormatSettingsFromLocale(locale_t locale);

}  // namespace pruvo
