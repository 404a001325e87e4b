// SPDX-License-Identifier: MIT
// The date and time formatting data, read from the user's locale once at start. The translation
// from the locale's strftime-style strings is kept apart as pure functions, so it is tested on
// explicit strings and not on whatever locale the machine has.
#pragma once

#include <array>
#include <climits>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pruvo {

struct CalendarDate {
  int year = 0, month = 0, day = 0;
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// One era of the locale's alternative calendar.
struct EraEntry {
  // +1 when era years count up as time goes forward, -1 when they count down (an era before a
  // fixed year, such as the years before an epoch).
  int direction = 1;
  int offset = 1;  // the era year of the start date
  CalendarDate start;
  CalendarDate end;  // the start and end dates may be in either order; both days are included
  std::string name;
  friend bool operator==(const EraEntry&, const EraEntry&) = default;
};

// Bounds for an era that runs from the beginning or to the end of time.
inline constexpr CalendarDate kDawnOfTime{INT_MIN, 1, 1};
inline constexpr CalendarDate kEndOfTime{INT_MAX, 12, 31};

// Everything the date-time formatter reads. A default-made value holds the data used when the
// locale gives nothing.
struct FormatSettings {
  std::string datePicture = "m/d/yy";
  std::string longDatePicture = "mmmm d, yyyy";
  std::string timePicture = "h:mm:ss AMPM";
  std::string shortTimePicture = "h:mm AMPM";
  std::string amText = "am";
  std::string pmText = "pm";
  // One character each; empty stands for none, so "/" or ":" in a picture then adds nothing.
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // The eras of the locale's alternative calendar, searched in order; empty when it has none.
  std::vector<EraEntry> eras;
};

// The strings a locale gives (nl_langinfo), as they come.
struct LocaleTexts {
  std::string dateFormat;                                       // D_FMT
  std::string dateTimeFormat;                                   // D_T_FMT
  std::string timeFormat;                                       // T_FMT
  std::string timeFormatAmPm;                                   // T_FMT_AMPM
  std::string amText, pmText;                                   // AM_STR, PM_STR
  std::array<std::string, 12> shortMonthNames, longMonthNames;  // ABMON_n, MON_n
  std::array<std::string, 7> shortDayNames, longDayNames;       // ABDAY_n, DAY_n, Sunday first
  std::vector<std::string> eras;  // the entries of ERA, "direction:offset:start:end:name:format"
  std::string localeName;         // as "ja_JP.UTF-8"; its language code picks one rule below
};

// The three numbers the time picture is built from, read from T_FMT.
struct TimeFormatNumbers {
  int leadingZero = 0;     // not 0: hours with a leading zero (%H, %I)
  int twentyFourHour = 0;  // not 0: the 24-hour clock (%H, %k)
  int markerFirst = 0;     // not 0: the AM/PM marker before the time (%p before the hour)
};

// The date picture for D_FMT: %d dd, %e d, %m MM, %y yy, %Y yyyy, %b and %h MMM, %B MMMM, %a ddd,
// %A dddd, %D MM/dd/yy, %F yyyy-MM-dd, %% a "%"; the era conversions %EC gg, %Ey ee, %EY ggee.
// The flags "-" and "_" drop a leading zero (%-d d, %-m M), "0" adds one (%0e dd); %C%y is
// yyyy. The O modifier (the locale's alternative digits) is passed over: numbers are written in
// ASCII digits. Other conversions are left out. Other characters are copied, ASCII letters and
// quote characters quoted, so only "/" and ":" keep a meaning for the formatter. Empty for an empty
// D_FMT.
std::string DatePictureFromDateFormat(std::string_view dateFormat);

// The long date picture: the date part of D_T_FMT (its time conversions are left out together
// with the text that follows each of them, %x stands for D_FMT) with the names at full length
// (%a dddd, %b MMMM). Empty when D_T_FMT names no part of the date.
std::string LongDatePictureFromDateTimeFormat(std::string_view dateTimeFormat,
                                              std::string_view dateFormat);

// Reads the numbers from T_FMT, taking T_FMT_AMPM where T_FMT is %r (or "%I:%M:%S %p" when that
// is empty); %T and %R stand for %H:%M:%S and %H:%M. %H and %I mean a leading zero, %k and %l
// none (a "0" flag gives one, "-" or "_" takes it away); %I, %l and %r the 12-hour clock; %p
// before the hour the marker first. A number the format does not show is 0.
TimeFormatNumbers TimeNumbersFromTimeFormat(std::string_view timeFormat,
                                            std::string_view timeFormatAmPm);

// h:mm:ss, or hh:mm:ss with a leading zero; on the 12-hour clock " AMPM" after it, or "AMPM "
// before it when the marker comes first. The short form has :mm in place of :mm:ss.
std::string TimePictureFromNumbers(const TimeFormatNumbers& numbers, bool withSeconds);

// One ERA entry; nothing when it is malformed. Dates are "[-]year/month/day", "-*" the beginning
// and "+*" the end of time; a negative year is one before AD 1 with no year 0 between (-1 is
// 1 BC), and becomes the year one higher in the dates kept (0 for 1 BC).
std::optional<EraEntry> ParseEraEntry(std::string_view entry);

// The language code of a locale name: "ja" for "ja_JP.UTF-8@x"; empty for "C" and "POSIX".
std::string LanguageOfLocaleName(std::string_view localeName);

// All the data from the locale's strings. An empty picture or name is taken as missing and
// gets the value of a default-made FormatSettings; empty AM and PM texts stay empty. The
// separators are the punctuation character after the first conversion of D_FMT and of the time
// format ("/" and ":" when there is none). For a Chinese, Japanese or Korean locale whose D_FMT
// uses no era conversion, every "g" and "G" is removed from the date picture.
FormatSettings FormatSettingsFromLocaleTexts(const LocaleTexts& texts);

// The data of the user's locale for times, without changing the process locale; the default
// data when that locale cannot be read. On Linux the locale the environment names (LC_ALL,
// LC_TIME, LANG): the other categories play no part, so a missing locale named for one of them
// changes nothing. On Windows the user's locale and its own settings.
FormatSettings LoadFormatSettingsFromLocale();

}  // namespace pruvo
