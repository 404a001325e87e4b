#include "shot/datetime_texts.h"

#include <time.h>

namespace pruvo {

const FormatSettings& DateTimeTextSettings() {
  // Read once, on first use; the separators are the system's own, whatever the locale says.
  static const FormatSettings settings = [] {
    FormatSettings loaded = LoadFormatSettingsFromLocale();
    loaded.dateSeparator = "-";
    loaded.timeSeparator = ".";
    return loaded;
  }();
  return settings;
}

void LoadDateTimeTexts() {
  DateTimeTextSettings();
}

DateTimeMoment LocalMomentNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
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

std::string TimeText() {
  return FormatDateTime(DateTimeTextSettings().timePicture, LocalMomentNow(),
                        DateTimeTextSettings());
}

std::string DateText() {
  return FormatDateTime(DateTimeTextSettings().datePicture, LocalMomentNow(),
                        DateTimeTextSettings());
}

}  // namespace pruvo
