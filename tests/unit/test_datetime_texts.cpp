// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "shot/datetime_texts.h"

namespace pruvo {
namespace {

// The texts read the locale when they are made; every test here makes them in "C", whatever the
// machine's locale is, so they do not depend on it.
DateTimeTexts LoadInC() {
  setenv("LC_ALL", "C", 1);
  return DateTimeTexts();
}

// Whether the text has the shape, "9" standing for any digit.
bool HasShape(const std::string& text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (shape[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
  }
  return true;
}

TEST(DateTimeTexts, UseLocalePicturesWithOwnSeparators) {
  const DateTimeTexts texts = LoadInC();
  const FormatSettings& data = texts.Settings();
  EXPECT_EQ(data.timePicture, "hh:mm:ss");
  EXPECT_EQ(data.datePicture, "MM/dd/yy");
  EXPECT_EQ(data.dateSeparator, "-");
  EXPECT_EQ(data.timeSeparator, ".");

  // The texts are of the clock at the moment they are made: one of the two moments around it.
  const DateTimeMoment before = LocalMomentNow();
  const std::string time = texts.TimeText();
  const std::string date = texts.DateText();
  const DateTimeMoment after = LocalMomentNow();
  EXPECT_TRUE(HasShape(time, "99.99.99")) << time;
  EXPECT_TRUE(HasShape(date, "99-99-99")) << date;
  EXPECT_TRUE(time == FormatDateTime("hh.nn.ss", before, {}) ||
              time == FormatDateTime("hh.nn.ss", after, {}))
      << time;
  EXPECT_TRUE(date == FormatDateTime("mm-dd-yy", before, {}) ||
              date == FormatDateTime("mm-dd-yy", after, {}))
      << date;
}

TEST(DateTimeTexts, NeverReadTheLocaleAgain) {
  const DateTimeTexts texts = LoadInC();
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(texts.Settings().datePicture, "MM/dd/yy");
  EXPECT_EQ(texts.Settings().dateSeparator, "-");
  EXPECT_EQ(texts.Settings().timeSeparator, ".");
  EXPECT_TRUE(HasShape(texts.DateText(), "99-99-99"));
  setenv("LC_ALL", "C", 1);
}

TEST(DateTimeTexts, LocalMomentIsTheLocalClock) {
  const DateTimeMoment moment = LocalMomentNow();
  EXPECT_GE(moment.millisecond, 0);
  EXPECT_LT(moment.millisecond, 1000);
  EXPECT_GE(moment.month, 1);
  EXPECT_LE(moment.month, 12);
  EXPECT_GE(moment.year, 2000);
  // The weekday agrees with the date (Zeller's congruence, Sunday = 0).
  const int m = moment.month < 3 ? moment.month + 12 : moment.month;
  const int y = moment.month < 3 ? moment.year - 1 : moment.year;
  const int weekday = (moment.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400 + 6) % 7;
  EXPECT_EQ(moment.dayOfWeek, weekday);
}

}  // namespace
}  // namespace pruvo
