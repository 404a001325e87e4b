// SPDX-License-Identifier: MIT
// A moment and separators the date-time tests share.
#pragma once

#include "core/locale_data.h"
#include "shot/datetime_format.h"

namespace pruvo::test {

inline constexpr DateTimeMoment kWorked{2009, 5, 15, 14, 5, 33, 0, 5};  // Friday

// The separators the program writes into names, in place of the locale's.
inline FormatSettings WithStartSeparators(FormatSettings data) {
  data.dateSeparator = "-";
  data.timeSeparator = ".";
  return data;
}

}  // namespace pruvo::test
