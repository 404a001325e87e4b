// SPDX-License-Identifier: MIT
// The formatting data of Windows locales, from the system's settings.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "core/locale_win32.h"
#include "core/wide_text.h"
#include "shot/datetime_format.h"
#include "shot/datetime_texts.h"
#include "tests/support/format_samples.h"

namespace pruvo {
namespace {

using test::kWorked;

TEST(WindowsLocales, ReadsTheSystemsSettings) {
  const FormatSettings us = LoadFormatSettingsFromLocaleName(L"en-US");
  EXPECT_EQ(us.datePicture, "M/d/yyyy");
  EXPECT_EQ(us.timePicture, "h:mm:ss AMPM");
  EXPECT_EQ(us.pmText, "PM");
  EXPECT_EQ(us.longDayNames[5], "Friday");
  EXPECT_EQ(FormatDateTime(us.timePicture, kWorked, us), "2:05:33 PM");
  EXPECT_EQ(FormatDateTime(us.datePicture, kWorked, us), "5/15/2009");

  const FormatSettings de = LoadFormatSettingsFromLocaleName(L"de-DE");
  // Windows writes "15.05.2009", Wine's data "15.5.2009".
  const std::string date = FormatDateTime(de.datePicture, kWorked, de);
  EXPECT_TRUE(date == "15.05.2009" || date == "15.5.2009") << date;
  EXPECT_EQ(de.timePicture, "hh:mm:ss");
  EXPECT_EQ(de.dateSeparator, ".");
  EXPECT_EQ(de.longMonthNames[2], "März");
  EXPECT_EQ(de.longDayNames[0], "Sonntag");
  EXPECT_EQ(de.shortDayNames[1].substr(0, 2), "Mo");
  EXPECT_EQ(FormatDateTime(de.timePicture, kWorked, de), "14:05:33");
  EXPECT_EQ(FormatDateTime(de.longDatePicture, kWorked, de), "Freitag, 15. Mai 2009");
}

TEST(WindowsLocales, UsersLocaleGivesPictures) {
  const FormatSettings user = LoadFormatSettingsFromLocale();
  EXPECT_FALSE(user.datePicture.empty());
  EXPECT_FALSE(user.timePicture.empty());
}

// What the system itself writes for the locale's short date and its time, with the program's
// separators in place of the locale's: "-" for the date's, "." for the time's.
struct SystemTexts {
  std::string date, time;
};
SystemTexts SystemsOwnTexts(const wchar_t* locale, const DateTimeMoment& moment) {
  SYSTEMTIME when{};
  when.wYear = static_cast<WORD>(moment.year);
  when.wMonth = static_cast<WORD>(moment.month);
  when.wDay = static_cast<WORD>(moment.day);
  when.wDayOfWeek = static_cast<WORD>(moment.dayOfWeek);
  when.wHour = static_cast<WORD>(moment.hour);
  when.wMinute = static_cast<WORD>(moment.minute);
  when.wSecond = static_cast<WORD>(moment.second);
  wchar_t date[128] = {}, time[128] = {}, dateSeparator[8] = {}, timeSeparator[8] = {};
  GetDateFormatEx(locale, DATE_SHORTDATE, &when, nullptr, date, 128, nullptr);
  GetTimeFormatEx(locale, 0, &when, nullptr, time, 128);
  GetLocaleInfoEx(locale, LOCALE_SDATE, dateSeparator, 8);
  GetLocaleInfoEx(locale, LOCALE_STIME, timeSeparator, 8);
  const auto replaced = [](std::wstring text, const std::wstring& from, const wchar_t* to) {
    for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::wstring::npos;) {
      text.replace(at, from.size(), to);
      at += 1;
    }
    return Utf8FromWide(text);
  };
  return {replaced(date, dateSeparator, L"-"), replaced(time, timeSeparator, L".")};
}

// The name field's date and time texts in each locale are what the system writes for it, with
// the program's separators: morning and afternoon, one-digit and two-digit days and months.
TEST(WindowsLocales, TextsAreTheSystemsShortDateAndTime) {
  const DateTimeMoment moments[] = {
      kWorked, {2026, 12, 3, 9, 7, 5, 0, 4}, {2024, 2, 29, 0, 0, 0, 0, 4}};
  for (const wchar_t* locale : {L"en-US", L"de-DE", L"ja-JP", L"th-TH", L"ar-SA"}) {
    const DateTimeTexts texts(LoadFormatSettingsFromLocaleName(locale));
    for (const DateTimeMoment& moment : moments) {
      const SystemTexts system = SystemsOwnTexts(locale, moment);
      ASSERT_FALSE(system.date.empty() || system.time.empty()) << Utf8FromWide(locale);
      EXPECT_EQ(FormatDateTime(texts.Settings().datePicture, moment, texts.Settings()), system.date)
          << Utf8FromWide(locale) << " " << moment.year;
      EXPECT_EQ(FormatDateTime(texts.Settings().timePicture, moment, texts.Settings()), system.time)
          << Utf8FromWide(locale) << " " << moment.hour;
    }
  }
}

// The program's own texts come from the user's locale (which Wine takes from LANG), and are the
// system's for it. tests/windows/CMakeLists.txt runs this with each locale of the table above,
// PRUVO_LOCALE naming it.
TEST(WindowsLocales, UsersLocaleTextsAreTheSystems) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  if (const char* expected = std::getenv("PRUVO_LOCALE")) {
    ASSERT_EQ(Utf8FromWide(name), expected);
  }
  const DateTimeTexts texts;
  const SystemTexts system = SystemsOwnTexts(LOCALE_NAME_USER_DEFAULT, kWorked);
  EXPECT_EQ(FormatDateTime(texts.Settings().datePicture, kWorked, texts.Settings()), system.date);
  EXPECT_EQ(FormatDateTime(texts.Settings().timePicture, kWorked, texts.Settings()), system.time);
}

}  // namespace
}  // namespace pruvo
