// SPDX-License-Identifier: MIT
#include "core/locale_win32.h"

#include <windows.h>

#include "core/wide_text.h"

namespace pruvo {

namespace {

class LocaleReader {
 public:
  explicit LocaleReader(const std::wstring& name)
      : name_(name.empty() ? LOCALE_NAME_USER_DEFAULT : name.c_str()) {}

  std::string operator()(LCTYPE item) const {
    wchar_t buffer[256];
    const int length = GetLocaleInfoEx(name_, item, buffer, sizeof buffer / sizeof buffer[0]);
    return length > 1 ? Utf8FromWide({buffer, static_cast<size_t>(length - 1)}) : std::string();
  }

  int Number(LCTYPE item) const {
    const std::string text = (*this)(item);
    return text.empty() ? 0 : std::atoi(text.c_str());
  }

  // Keeps the default where the locale gives nothing.
  void Take(std::string& value, LCTYPE item) const {
    std::string text = (*this)(item);
    if (!text.empty()) value = std::move(text);
  }

 private:
  const wchar_t* name_;
};

// Windows writes the locale's date separator itself into its date pictures ("d.M.yyyy", and in
// Arabic a right-to-left mark before each "/"), where the formatter writes the settings'
// separator for a "/": so the program's own separator takes the locale's place, as the system's
// does when its separator is changed.
std::string WithSeparatorMarks(const std::string& picture, const std::string& separator) {
  if (separator.empty() || separator == "/") return picture;
  std::string marked;
  bool quoted = false;
  for (size_t i = 0; i < picture.size();) {
    if (picture[i] == '\'') quoted = !quoted;
    if (!quoted && picture.compare(i, separator.size(), separator) == 0) {
      marked += '/';
      i += separator.size();
    } else {
      marked += picture[i++];
    }
  }
  return marked;
}

}  // namespace

FormatSettings LoadFormatSettingsFromLocaleName(const std::wstring& name) {
  const LocaleReader read(name);
  FormatSettings settings;
  read.Take(settings.datePicture, LOCALE_SSHORTDATE);
  read.Take(settings.longDatePicture, LOCALE_SLONGDATE);
  TimeFormatNumbers numbers;
  numbers.leadingZero = read.Number(LOCALE_ITLZERO);
  numbers.twentyFourHour = read.Number(LOCALE_ITIME);
  numbers.markerFirst = read.Number(LOCALE_ITIMEMARKPOSN);
  settings.timePicture = TimePictureFromNumbers(numbers, true);
  settings.shortTimePicture = TimePictureFromNumbers(numbers, false);
  settings.amText = read(LOCALE_S1159);
  settings.pmText = read(LOCALE_S2359);
  read.Take(settings.dateSeparator, LOCALE_SDATE);
  settings.datePicture = WithSeparatorMarks(settings.datePicture, settings.dateSeparator);
  read.Take(settings.timeSeparator, LOCALE_STIME);
  for (LCTYPE i = 0; i < 12; ++i) {
    read.Take(settings.shortMonthNames[i], LOCALE_SABBREVMONTHNAME1 + i);
    read.Take(settings.longMonthNames[i], LOCALE_SMONTHNAME1 + i);
  }
  // Windows counts the days from Monday, the formatter from Sunday.
  for (LCTYPE i = 0; i < 7; ++i) {
    read.Take(settings.shortDayNames[(i + 1) % 7], LOCALE_SABBREVDAYNAME1 + i);
    read.Take(settings.longDayNames[(i + 1) % 7], LOCALE_SDAYNAME1 + i);
  }
  return settings;
}

FormatSettings LoadFormatSettingsFromLocale() {
  return LoadFormatSettingsFromLocaleName({});
}

}  // namespace pruvo
