// SPDX-License-Identifier: MIT
// The time text and the date text: the current local time and date as the name field and the
// stamps show them, written the way the user's locale writes them, with "-" between the parts of
// the date and "." between the parts of the time (the texts go into file names).
#pragma once

#include <string>

#include "shot/datetime_format.h"

namespace pruvo {

// The time and date texts of the name field and the stamps. The locale's formatting data are read
// once, when the object is made at start-up; the separators are the program's own, "-" for the
// date and "." for the time, whatever the locale says.
class DateTimeTexts {
 public:
  // From the process's locale.
  DateTimeTexts();
  // From the given data, with the program's separators.
  explicit DateTimeTexts(FormatSettings settings);

  std::string TimeText() const;
  std::string DateText() const;
  const FormatSettings& Settings() const { return settings_; }

 private:
  FormatSettings settings_;
};

// The local clock now.
DateTimeMoment LocalMomentNow();

}  // namespace pruvo
