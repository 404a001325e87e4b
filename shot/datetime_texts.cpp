// SPDX-License-Identifier: MIT
#include "shot/datetime_texts.h"

#include <time.h>

#include <utility>

namespace pruvo {

// Holds one set of formatting data and renders the current local time or date with it. The default
// constructor delegates to the other one, so locale data and given data both get their separators
// replaced.
DateTimeTexts::DateTimeTexts() : DateTimeTexts(LoadFormatSettingsFromLocale()) {}

DateTimeTexts::DateTimeTexts(FormatSettings settings) : settings_(std::move(settings)) {
  settings_.dateSeparator = "-";
  settings_.timeSeparator = ".";
}

std::string DateTimeTexts::TimeText() const {
  return FormatDateTime(settings_.timePicture, LocalMomentNow(), settings_);
}

std::string DateTimeTexts::DateText() const {
  return FormatDateTime(settings_.datePicture, LocalMomentNow(), settings_);
}

DateTimeMoment LocalMomentNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  // tm counts years from 1900 and months from 0, so 2 March 2024 arrives as 124 and 2.
  localtime_r(&now.tv_sec, &local);
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(now.tv_nsec / 1000000),
          local.tm_wday};
}

}  // namespace pruvo
