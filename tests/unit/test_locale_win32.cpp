// SPDX-License-Identifier: MIT
// The formatting data of Windows locales, from the system's settings.
#include <gtest/gtest.h>

#include "platform/win32/locale_win32.h"
#include "shot/datetime_format.h"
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

}  // namespace
}  // namespace pruvo
