// SPDX-License-Identifier: MIT
// The date-time formatter: a picture such as "dd/MM/yyyy" or "h:mm:ss AMPM", a moment and the
// formatting data give a text, the same on every machine.
#pragma once

#include <string>
#include <string_view>

#include "core/locale_data.h"

namespace pruvo {

struct DateTimeMoment {
  int year, month, day, hour, minute, second, millisecond;
  int dayOfWeek;  // 0 = Sunday
};

// The longest text the formatter gives, in characters; anything beyond is dropped.
inline constexpr size_t kMaxDateTimeTextChars = 256;

// Reads the picture from left to right. Letters are tokens, compared without case; a run of the
// same letter (same case) is one token whose length picks the form:
//   y, yy      year modulo 100, 2 digits     yyy and more  year, at least 4 digits
//   m, mm      month, 1 / 2 digits           mmm / mmmm    short / long month name
//   d, dd      day, 1 / 2 digits             ddd / dddd    short / long weekday name
//   ddddd      the date picture              dddddd        the long date picture
//   h, hh      hour; n, nn minute; s, ss second; z, zz, zzz millisecond in at least 1-3 digits
//   t / tt     the short time picture / the time picture
//   c          the date picture, then a space and the time picture unless the time is 00:00:00
//   g, gg      the era name (one g: its first character); e, ee the year in the era (ee: at
//              least 2 digits); nothing when no era of the data covers the date
//   am/pm, a/p the marker as written in the picture; ampm the AM or PM text; aaa / aaaa the
//              short / long weekday name; these markers put the hour on the 12-hour clock
// An m whose last letter before it is h is the minute (h:mm, h mm); after any other letter, as
// in dd/MM, it is the month. A multi-byte character clears the last letter. An hour is on the
// 12-hour clock once a marker has been met (or found ahead by an earlier hour), or when the first
// unquoted "a" after it (before any unquoted "h") starts a marker; in that look-ahead every quote
// character switches quoting, whatever its kind. "/" and ":" give the date and time separators;
// text in single or double quotes is copied; every other character, a multi-byte one whole, is
// copied. Pictures taken in place (c, t, ddddd, dddddd) go one level deep; an empty picture is
// taken as "c". The text holds at most 256 characters, cut between characters. No failure: every
// picture gives a text.
std::string FormatDateTime(std::string_view picture, const DateTimeMoment& moment,
                           const FormatSettings& data);

}  // namespace pruvo
