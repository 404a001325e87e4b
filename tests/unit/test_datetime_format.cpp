// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "core/utf8_text.h"
#include "shot/datetime_format.h"

namespace pruvo {
namespace {

constexpr DateTimeMoment kWorked{2009, 5, 15, 14, 5, 33, 7, 5};  // Friday
// Month and minute differ here, so it shows which of the two an "mm" became.
constexpr DateTimeMoment kAutumn{2009, 9, 6, 14, 37, 8, 123, 0};  // Sunday
constexpr DateTimeMoment kHalfPastMidnight{2009, 5, 15, 0, 30, 0, 0, 5};
constexpr DateTimeMoment kNoon{2009, 5, 15, 12, 0, 0, 0, 5};
constexpr DateTimeMoment kMorning{2009, 5, 15, 9, 7, 3, 0, 5};
constexpr DateTimeMoment kMidnight{2009, 5, 15, 0, 0, 0, 0, 5};

// The data when the locale gives nothing, with the separators set at start-up.
FormatSettings Defaults() {
  FormatSettings data;
  data.dateSeparator = "-";
  data.timeSeparator = ".";
  return data;
}

// The locale's own separators, "/" and ":".
FormatSettings OwnSeparators() {
  return FormatSettings{};
}

FormatSettings UpperMarkers() {
  FormatSettings data = Defaults();
  data.amText = "AM";
  data.pmText = "PM";
  return data;
}

FormatSettings Eras() {
  FormatSettings data = Defaults();
  data.eras = {
      {1, 2, {1990, 1, 1}, {2019, 4, 30}, "平成"},
      {1, 1, {1989, 1, 8}, {1989, 12, 31}, "平成"},
      // Counted backwards from its start: 1900 is its twelfth year.
      {-1, 1, {1911, 12, 31}, kDawnOfTime, "民前"},
  };
  return data;
}

FormatSettings Nested() {
  FormatSettings data = Defaults();
  data.datePicture = "dd ddddd";  // a picture inside a picture adds nothing
  data.timePicture = "hh";        // its own 12-hour state: the outer marker does not reach it
  data.shortTimePicture = "mm";   // its own last letter: no h before it, so the month
  return data;
}

FormatSettings NoSeparators() {
  FormatSettings data = Defaults();
  data.dateSeparator.clear();
  data.timeSeparator = std::string(1, '\0');
  return data;
}

struct Case {
  const char* picture;
  DateTimeMoment moment;
  FormatSettings (*data)();
  const char* expected;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << '"' << c.picture << '"';
}

class FormatDateTimeTest : public testing::TestWithParam<Case> {};

TEST_P(FormatDateTimeTest, GivesText) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatDateTime(c.picture, c.moment, c.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FormatDateTimeTest,
                         testing::Values(Case{"hh:mm:ss", kWorked, Defaults, "14.05.33"},
                                         Case{"dd/MM/yyyy", kWorked, Defaults, "15-05-2009"},
                                         Case{"h:mm:ss AMPM", kWorked, UpperMarkers, "2.05.33 PM"},
                                         Case{"M/d/yyyy", kWorked, UpperMarkers, "5-15-2009"},
                                         Case{"dd.MM.yyyy", kWorked, Defaults, "15.05.2009"},
                                         Case{"yyyy-MM-dd", kWorked, Defaults, "2009-05-15"},
                                         Case{"dd-MMM-yy", kWorked, Defaults, "15-May-09"},
                                         Case{"h:mm:ss AMPM", kWorked, Defaults, "2.05.33 pm"},
                                         Case{"m/d/yy", kWorked, Defaults, "5-15-09"}));

INSTANTIATE_TEST_SUITE_P(
    TwelveHourClock, FormatDateTimeTest,
    testing::Values(Case{"h:mm:ss AMPM", kHalfPastMidnight, UpperMarkers, "12.30.00 AM"},
                    Case{"h:mm:ss AMPM", kNoon, UpperMarkers, "12.00.00 PM"},
                    Case{"h:mm:ss AMPM", kMorning, UpperMarkers, "9.07.03 AM"},
                    Case{"hh:mm:ss AMPM", kMorning, UpperMarkers, "09.07.03 AM"},
                    Case{"AMPM h:mm:ss", kWorked, UpperMarkers, "PM 2.05.33"},
                    Case{"AMPM hh:mm:ss", kMorning, UpperMarkers, "AM 09.07.03"},
                    // Markers written in the picture keep their case.
                    Case{"h am/pm", kWorked, Defaults, "2 pm"},
                    Case{"h Am/pM", kMorning, Defaults, "9 Am"},
                    Case{"h a/p", kWorked, Defaults, "2 p"},
                    Case{"h A/P", kMorning, Defaults, "9 A"},
                    // Quoted, the marker is text and the hour stays on the 24-hour clock.
                    Case{"h 'AMPM'", kWorked, Defaults, "14 AMPM"},
                    Case{"h \"AMPM\"", kWorked, Defaults, "14 AMPM"},
                    // The scan switches on any quote; the marker after the quoted text counts.
                    Case{"h 'x' a/p", kWorked, Defaults, "2 x p"},
                    // ...even inside text the reader takes as quoted; the clock then stays on.
                    Case{"h \"' AMPM '\" h", kWorked, Defaults, "2 ' AMPM ' 2"},
                    // The scan stops at the first "a" or "h".
                    Case{"h aaa AMPM", kWorked, Defaults, "14 Fri pm"},
                    Case{"hh h:mm a/p", kWorked, Defaults, "14 2.05 p"},
                    Case{"ampm h", kWorked, Defaults, "pm 2"}));

INSTANTIATE_TEST_SUITE_P(
    Tokens, FormatDateTimeTest,
    testing::Values(Case{"yy", kWorked, Defaults, "09"}, Case{"y", kWorked, Defaults, "09"},
                    Case{"yyy", kWorked, Defaults, "2009"}, Case{"yyyy", kWorked, Defaults, "2009"},
                    Case{"yyyyy", kWorked, Defaults, "2009"},
                    Case{"m mm mmm mmmm", kAutumn, Defaults, "9 09 Sep September"},
                    Case{"d dd ddd dddd", kAutumn, Defaults, "6 06 Sun Sunday"},
                    Case{"aaa aaaa", kAutumn, Defaults, "Sun Sunday"},
                    Case{"n nn s ss", kMorning, Defaults, "7 07 3 03"},
                    Case{"z zz zzz zzzz", kWorked, Defaults, "7 07 007 007"},
                    Case{"hhhh", kMorning, Defaults, "09"},
                    Case{"ddddd", kWorked, Defaults, "5-15-09"},
                    Case{"dddddd", kWorked, Defaults, "May 15, 2009"},
                    Case{"t", kWorked, Defaults, "2.05 pm"},
                    Case{"tt", kWorked, Defaults, "2.05.33 pm"},
                    Case{"c", kWorked, Defaults, "5-15-09 2.05.33 pm"},
                    Case{"", kWorked, Defaults, "5-15-09 2.05.33 pm"},
                    Case{"c", kMidnight, Defaults, "5-15-09"},
                    // Letters that are no token are copied, one at a time.
                    Case{"bx", kWorked, Defaults, "bx"},
                    // Out of range, a name is left out.
                    Case{"mmm|ddd", {2009, 13, 15, 0, 0, 0, 0, 9}, Defaults, "|"}));

INSTANTIATE_TEST_SUITE_P(
    MinuteOrMonth, FormatDateTimeTest,
    testing::Values(
        Case{"h:mm", kAutumn, Defaults, "14.37"}, Case{"h mm", kAutumn, Defaults, "14 37"},
        Case{"hmm", kAutumn, Defaults, "1437"}, Case{"h'h'mm", kAutumn, Defaults, "14h37"},
        Case{"HH:MM", kAutumn, Defaults, "14.37"}, Case{"d/mm", kAutumn, Defaults, "6-09"},
        Case{"dd/MM", kAutumn, Defaults, "06-09"}, Case{"yy mm", kAutumn, Defaults, "09 09"},
        Case{"hxmm", kAutumn, Defaults, "14x09"},
        // A multi-byte character clears the last letter, as a double-byte one does.
        Case{"h時mm", kAutumn, Defaults, "14時09"},
        Case{"yyyy年MM月dd日", kAutumn, Defaults, "2009年09月06日"}));

INSTANTIATE_TEST_SUITE_P(
    Separators, FormatDateTimeTest,
    testing::Values(
        // A picture without "/" keeps its own separators, whatever the date separator is.
        Case{"dd.MM.yyyy", kWorked, OwnSeparators, "15.05.2009"},
        Case{"dd/MM/yyyy hh:nn", kWorked, OwnSeparators, "15/05/2009 14:05"},
        Case{"dd/MM hh:nn", kWorked, NoSeparators, "1505 1405"},
        Case{"'it''s' \"it's\" 'open", kWorked, Defaults, "its it's open"}));

INSTANTIATE_TEST_SUITE_P(InPlace, FormatDateTimeTest,
                         testing::Values(Case{"ddddd", kWorked, Nested, "15 "},
                                         Case{"ampm tt", kWorked, Nested, "pm 14"},
                                         Case{"h t", kAutumn, Nested, "14 09"}));

INSTANTIATE_TEST_SUITE_P(EraCalendar, FormatDateTimeTest,
                         testing::Values(Case{"gg e|g ee", kAutumn, Eras, "平成 21|平 21"},
                                         Case{"gge", {1989, 2, 1, 0, 0, 0, 0, 3}, Eras, "平成1"},
                                         Case{"ggee", {1989, 2, 1, 0, 0, 0, 0, 3}, Eras, "平成01"},
                                         Case{"gge", {1900, 3, 1, 0, 0, 0, 0, 4}, Eras, "民前12"},
                                         // No era covers the date, or the calendar has none.
                                         Case{"[gge]", {2020, 1, 1, 0, 0, 0, 0, 3}, Eras, "[]"},
                                         Case{"[gge]", kAutumn, Defaults, "[]"}));

TEST(FormatDateTimeCut, KeepsAtMost256Characters) {
  const FormatSettings data = Defaults();
  EXPECT_EQ(FormatDateTime("'" + std::string(300, 'x') + "'", kWorked, data),
            std::string(256, 'x'));
  // Tokens stop at the cut too: 50 times "Friday|" is 350 characters.
  std::string picture;
  for (int i = 0; i < 50; ++i) picture += "dddd|";
  std::string fridays;
  for (int i = 0; i < 50; ++i) fridays += "Friday|";
  EXPECT_EQ(FormatDateTime(picture, kWorked, data), fridays.substr(0, 256));
}

TEST(FormatDateTimeCut, CountsCharactersNotBytes) {
  const FormatSettings data = Defaults();
  // 255 one-byte characters and three two-byte ones: the cut keeps one whole "é".
  const std::string text = FormatDateTime(std::string(255, '.') + "ééé", kWorked, data);
  EXPECT_EQ(text, std::string(255, '.') + "é");
  // Four-byte characters only: 256 of them, 1024 bytes.
  std::string clefs;
  for (int i = 0; i < 300; ++i) clefs += "𝄞";
  const std::string cut = FormatDateTime(clefs, kWorked, data);
  EXPECT_EQ(Utf8CharCount(cut), 256u);
  EXPECT_EQ(cut.size(), 1024u);
}

}  // namespace
}  // namespace pruvo
