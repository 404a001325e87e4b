// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/locale_data.h"
#include "shot/datetime_format.h"
#include "tests/support/format_samples.h"

namespace pruvo {
namespace {

using test::kWorked;
using test::WithStartSeparators;

// Checks how the C library's strftime-style formats become the program's own date and time
// pictures, and how a whole set of locale texts becomes FormatSettings. Parameterized tables cover
// the date and time translation, and single tests cover long dates, era entries and language
// codes. The last group feeds complete LocaleTexts through FormatSettingsFromLocaleTexts, where
// missing data falls back to defaults and the language affects era names. Many results are also
// run through FormatDateTime, so a picture must read correctly as well as look right.
struct DateCase {
  const char* dateFormat;
  const char* picture;
  const char* text;  // at kWorked with the start-up separators and English names
};

// Runs its test once for each row of the table below.
class DatePictureTest : public testing::TestWithParam<DateCase> {};

TEST_P(DatePictureTest, TranslatesDateFormat) {
  const DateCase& c = GetParam();
  const std::string picture = DatePictureFromDateFormat(c.dateFormat);
  EXPECT_EQ(picture, c.picture);
  // Formats with the picture just produced, so the row checks the translation and its reading
  // together. The slash in a picture stands for the date separator and comes out as a hyphen,
  // while a literal full stop stays as it is.
  EXPECT_EQ(FormatDateTime(picture, kWorked, WithStartSeparators({})), c.text);
}

// The less obvious rows: a quote character is wrapped in quotes of the other kind, so d'm comes
// out literally. With no era in the settings, gg and ee yield nothing and only the literal after
// them remains. An empty picture gives the date followed by the time.
INSTANTIATE_TEST_SUITE_P(
    Formats, DatePictureTest,
    testing::Values(DateCase{"%m/%d/%Y", "MM/dd/yyyy", "05-15-2009"},
                    DateCase{"%d.%m.%Y", "dd.MM.yyyy", "15.05.2009"},
                    DateCase{"%Y-%m-%d", "yyyy-MM-dd", "2009-05-15"},
                    DateCase{"%d/%m/%y", "dd/MM/yy", "15-05-09"},
                    DateCase{"%D", "MM/dd/yy", "05-15-09"},
                    DateCase{"%F", "yyyy-MM-dd", "2009-05-15"},
                    DateCase{"%e %b %Y", "d MMM yyyy", "15 May 2009"},
                    DateCase{"%A, %B %-d", "dddd, MMMM d", "Friday, May 15"},
                    DateCase{"%a %0e.%-m.", "ddd dd.M.", "Fri 15.5."},
                    // Literal letters are quoted, so they stay text.
                    DateCase{"%d de %B de %Y", "dd 'de' MMMM 'de' yyyy", "15 de May de 2009"},
                    DateCase{"%Y年%m月%d日", "yyyy年MM月dd日", "2009年05月15日"},
                    DateCase{"%d'%m\"%y", "dd\"'\"MM'\"'yy", "15'05\"09"},
                    DateCase{"%d%%%m", "dd%MM", "15%05"}, DateCase{"%EC%Ey年", "ggee年", "年"},
                    // Alternative digits are written as ASCII ones; the century and the year
                    // in it are the year in full.
                    DateCase{"%Od-%Om-%Oy", "dd-MM-yy", "15-05-09"},
                    DateCase{"%OC%Oy %b %Od", "yyyy MMM dd", "2009 May 15"},
                    // Conversions that are no part of a date are left out.
                    DateCase{"%d %j%u|%m", "dd |MM", "15 |05"},
                    DateCase{"", "", "5-15-09 2.05.33 pm"}));

// The second format is what %r expands to; the two pictures are the expected results with and
// without seconds.
struct TimeCase {
  const char* timeFormat;
  const char* timeFormatAmPm;
  const char* picture;
  const char* shortPicture;
};

class TimePictureTest : public testing::TestWithParam<TimeCase> {};

TEST_P(TimePictureTest, BuildsPictureFromNumbers) {
  const TimeCase& c = GetParam();
  // The format is first reduced to a few numbers, and the pictures are built from those alone.
  // Literals and separators of the format are therefore lost: %-H.%M still gives h:mm.
  const TimeFormatNumbers numbers = TimeNumbersFromTimeFormat(c.timeFormat, c.timeFormatAmPm);
  EXPECT_EQ(TimePictureFromNumbers(numbers, true), c.picture);
  EXPECT_EQ(TimePictureFromNumbers(numbers, false), c.shortPicture);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TimePictureTest,
    testing::Values(TimeCase{"%H:%M:%S", "", "hh:mm:ss", "hh:mm"},
                    TimeCase{"%I:%M:%S %p", "", "hh:mm:ss AMPM", "hh:mm AMPM"},
                    TimeCase{"%l:%M:%S %p", "", "h:mm:ss AMPM", "h:mm AMPM"},
                    TimeCase{"%p %I:%M:%S", "", "AMPM hh:mm:ss", "AMPM hh:mm"},
                    TimeCase{"%r", "%l:%M:%S %p", "h:mm:ss AMPM", "h:mm AMPM"},
                    TimeCase{"%r", "%p %I:%M:%S", "AMPM hh:mm:ss", "AMPM hh:mm"},
                    TimeCase{"%r", "", "hh:mm:ss AMPM", "hh:mm AMPM"},
                    TimeCase{"%T", "", "hh:mm:ss", "hh:mm"},
                    TimeCase{"%R", "", "hh:mm:ss", "hh:mm"},
                    TimeCase{"%k:%M", "", "h:mm:ss", "h:mm"},
                    TimeCase{"%-H.%M", "", "h:mm:ss", "h:mm"},
                    TimeCase{"%0l:%M %p", "", "hh:mm:ss AMPM", "hh:mm AMPM"},
                    TimeCase{"%p%I時%M分%S秒", "", "AMPM hh:mm:ss", "AMPM hh:mm"},
                    // Nothing to read: the numbers are all 0.
                    TimeCase{"", "", "h:mm:ss AMPM", "h:mm AMPM"}));

TEST(LongDatePicture, TakesDatePartOfDateTimeFormat) {
  // Short day and month names turn into full ones, %a into dddd and %b into MMMM, and the time and
  // zone at the end are dropped.
  EXPECT_EQ(LongDatePictureFromDateTimeFormat("%a %d %b %Y %r %Z", ""), "dddd dd MMMM yyyy");
  // The year stands after the time here and must still be found, so the translation cannot simply
  // stop at the first time conversion.
  EXPECT_EQ(LongDatePictureFromDateTimeFormat("%a %b %e %H:%M:%S %Y", ""), "dddd MMMM d yyyy");
  EXPECT_EQ(LongDatePictureFromDateTimeFormat("%Y年%m月%d日 (%A) %H時%M分%S秒", ""),
            "yyyy年MM月dd日 (dddd)");
  // %x is replaced by the date format in the second argument, and the comma that led to the time
  // goes away with it.
  EXPECT_EQ(LongDatePictureFromDateTimeFormat("%x, %X", "%d.%m.%Y"), "dd.MM.yyyy");
  EXPECT_EQ(LongDatePictureFromDateTimeFormat("%H:%M", ""), "");
}

TEST(EraEntries, ParsesEntries) {
  // The fields are separated by colons: direction, number of the first year, start date, end date,
  // name and format. The format is not kept in the parsed entry.
  const auto heisei = ParseEraEntry("+:2:1990/01/01:2019/04/30:平成:%EC%Ey年");
  ASSERT_TRUE(heisei);
  EXPECT_EQ(*heisei, (EraEntry{1, 2, {1990, 1, 1}, {2019, 4, 30}, "平成"}));

  // Running back from its start date, an era counts its years down.
  const auto before = ParseEraEntry("+:1:1911/12/31:-*:民前:%EC%Ey年");
  ASSERT_TRUE(before);
  // The plus sign combined with an end before the start gives direction -1. In the next entry a
  // minus sign with the same kind of end gives 1.
  EXPECT_EQ(*before, (EraEntry{-1, 1, {1911, 12, 31}, kDawnOfTime, "民前"}));
  // A negative year is one before AD 1, with no year 0 between: -1 is 1 BC, the year 0.
  const auto minus = ParseEraEntry("-:1:-0001/12/31:-*:BC:%EC %Ey");
  ASSERT_TRUE(minus);
  EXPECT_EQ(*minus, (EraEntry{1, 1, {0, 12, 31}, kDawnOfTime, "BC"}));
  const auto buddhist = ParseEraEntry("+:1:-543/01/01:+*:BE:%EC %Ey");
  ASSERT_TRUE(buddhist);
  // Years before AD 1 move up by one because the internal count has a year 0, so -543 is stored as
  // -542.
  EXPECT_EQ(buddhist->start, (CalendarDate{-542, 1, 1}));
  // The entry ends after the name, so a missing format field is accepted, whereas the last broken
  // text below lacks the name and is refused.
  const auto open = ParseEraEntry("+:1:2020/01/01:+*:Now");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->end, kEndOfTime);

  // After the empty text, each one spoils a single field: an unknown direction, a number that is
  // none, a date without its day, an open end without a sign, and no name at all.
  for (const char* broken : {"", "*:1:2000/01/01:+*:X:f", "+:x:2000/01/01:+*:X:f",
                             "+:1:2000/01:+*:X:f", "+:1:2000/01/01:*:X:f", "+:1:2000/01/01"}) {
    EXPECT_FALSE(ParseEraEntry(broken)) << broken;
  }
}

// A complete set of texts that the tests below use whole or with single parts removed. The AM and
// PM texts are not filled in.
LocaleTexts GermanTexts() {
  LocaleTexts texts;
  texts.dateFormat = "%d.%m.%Y";
  texts.dateTimeFormat = "%a %d %b %Y %T %Z";
  texts.timeFormat = "%T";
  texts.shortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                           "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  texts.longMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  // Day names begin with Sunday at index 0, which matches the weekday number in a moment.
  texts.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  texts.longDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                        "Donnerstag", "Freitag", "Samstag"};
  texts.localeName = "de_DE.UTF-8";
  return texts;
}

TEST(FormatSettingsFromTexts, TranslatesEveryDatum) {
  const FormatSettings data = FormatSettingsFromLocaleTexts(GermanTexts());
  EXPECT_EQ(data.datePicture, "dd.MM.yyyy");
  EXPECT_EQ(data.longDatePicture, "dddd dd MMMM yyyy");
  EXPECT_EQ(data.timePicture, "hh:mm:ss");
  EXPECT_EQ(data.shortTimePicture, "hh:mm");
  EXPECT_EQ(data.amText, "");  // an empty answer is an empty text
  // The separators are read from the formats themselves: the full stop from %d.%m.%Y and the colon
  // from %T.
  EXPECT_EQ(data.dateSeparator, ".");
  EXPECT_EQ(data.timeSeparator, ":");
  // Six d's stand for the long date picture, so this uses the full German day and month names.
  EXPECT_EQ(FormatDateTime("dddddd", kWorked, data), "Freitag 15 Mai 2009");
  EXPECT_EQ(FormatDateTime("d. mmm", {2009, 3, 1, 0, 0, 0, 0, 0}, data), "1. Mär");
}

TEST(FormatSettingsFromTexts, MissingDataGetsDefaults) {
  LocaleTexts texts = GermanTexts();
  texts.dateFormat.clear();
  // A format without any date part gives no long date, which has to count as missing just like an
  // empty text.
  texts.dateTimeFormat = "%H:%M";
  texts.timeFormat.clear();
  texts.longMonthNames[4].clear();  // an empty name counts as missing, each on its own
  texts.shortDayNames[0].clear();
  const FormatSettings data = FormatSettingsFromLocaleTexts(texts);
  // A default-constructed FormatSettings holds the fallback values that the results are compared
  // with.
  const FormatSettings defaults;
  EXPECT_EQ(data.datePicture, defaults.datePicture);
  EXPECT_EQ(data.longDatePicture, defaults.longDatePicture);
  EXPECT_EQ(data.timePicture, defaults.timePicture);
  EXPECT_EQ(data.dateSeparator, "/");
  EXPECT_EQ(data.longMonthNames[4], "May");
  // The neighbours of a missing name keep the locale's own text, so the default is taken for
  // single names and not for the whole list.
  EXPECT_EQ(data.longMonthNames[2], "März");
  EXPECT_EQ(data.shortDayNames[0], "Sun");
  EXPECT_EQ(data.shortDayNames[1], "Mo");
}

TEST(FormatSettingsFromTexts, ErasAndEraNamesByLanguage) {
  LocaleTexts texts;
  texts.dateFormat = "%Y/%m/%d %Ey";
  texts.eras = {"+:2:1990/01/01:2019/04/30:平成:%EC%Ey年", "broken"};
  texts.localeName = "ja_JP.UTF-8";
  FormatSettings data = FormatSettingsFromLocaleTexts(texts);
  // The entry that cannot be parsed is left out without harming the valid one beside it.
  EXPECT_EQ(data.eras.size(), 1u);
  EXPECT_EQ(data.datePicture, "yyyy/MM/dd ee");

  // The Buddhist era starts in 543 BC: 2026 is its year 2569.
  texts.dateFormat = "%d/%m/%Ey";
  texts.eras = {"+:1:-543/01/01:+*:BE:%EC %Ey"};
  texts.localeName = "th_TH.UTF-8";
  data = WithStartSeparators(FormatSettingsFromLocaleTexts(texts));
  // The stored start year is -542 and its number is 1, so 2026 + 542 + 1 = 2569.
  EXPECT_EQ(FormatDateTime(data.datePicture, {2026, 12, 17, 0, 0, 0, 0, 4}, data), "17-12-2569");

  // A Gregorian date picture of a Chinese, Japanese or Korean locale loses its era names.
  texts.localeName = "ja_JP.UTF-8";
  texts.dateFormat = "%Y/%m/%d g";
  // The letter g was quoted as literal text, and removing it leaves the empty pair of quotes.
  // Under the English locale below the same format keeps its g.
  EXPECT_EQ(FormatSettingsFromLocaleTexts(texts).datePicture, "yyyy/MM/dd ''");
  texts.localeName = "en_GB.UTF-8";
  EXPECT_EQ(FormatSettingsFromLocaleTexts(texts).datePicture, "yyyy/MM/dd 'g'");

  // Units written after the numbers are no separators.
  texts.dateFormat = "%Y年%m月%d日";
  texts.timeFormat = "%H時%M分%S秒";
  data = FormatSettingsFromLocaleTexts(texts);
  // Both values are the defaults, because the characters between the numbers are units and were
  // not taken over.
  EXPECT_EQ(data.dateSeparator, "/");
  EXPECT_EQ(data.timeSeparator, ":");
}

// The language ends at the first underscore, full stop or at sign. The names C and POSIX stand for
// no language and give an empty text.
TEST(LanguageOfLocaleName, TakesLanguageCode) {
  EXPECT_EQ(LanguageOfLocaleName("ja_JP.UTF-8"), "ja");
  EXPECT_EQ(LanguageOfLocaleName("ko.eucKR"), "ko");
  EXPECT_EQ(LanguageOfLocaleName("sr@latin"), "sr");
  EXPECT_EQ(LanguageOfLocaleName("C.UTF-8"), "");
  EXPECT_EQ(LanguageOfLocaleName("POSIX"), "");
}

}  // namespace
}  // namespace pruvo
