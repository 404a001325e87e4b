// SPDX-License-Identifier: MIT
#include "shot/datetime_format.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "core/utf8_text.h"

namespace pruvo {

namespace {

// Turns a date and time picture into text in one pass from left to right. Format reads the
// picture, passes runs of a token letter to AppendRun and anything starting with "a" to
// AppendMarker, and copies the rest. Some tokens stand for a picture from the settings, which goes
// through Format again one level deeper. Output is collected by Append, which counts characters
// and stops at the limit. The 12-hour flag belongs to one picture, while the text and its count
// are shared by both levels.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The prefix has to be given in upper case, since just the text is converted before comparing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ToUpper(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The day name tokens "aaa" and "aaaa" are no markers and leave the clock at 24 hours.
bool StartsMarker(std::string_view text) {
  return StartsWithNoCase(text, "AM/PM") || StartsWithNoCase(text, "A/P") ||
         StartsWithNoCase(text, "AMPM");
}

// Whether an hour followed by `rest` belongs to a 12-hour time: the first unquoted "a" before
// any unquoted "h" must start a marker. Any quote character switches quoting here, whatever kind
// opened it.
bool MarkerFollows(std::string_view rest) {
  bool quoted = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\'' || c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == 'h' || c == 'H') return false;
      // The first unquoted "a" decides either way: ":nn am/pm" gives true, while ":nn aaa am/pm"
      // gives false.
      if (c == 'a' || c == 'A') return StartsMarker(rest.substr(i));
    }
  }
  return false;
}

// Gives the first era whose range holds the date, both ends included, or null. The second test
// accepts an entry whose end lies before its start.
const EraEntry* FindEra(const std::vector<EraEntry>& eras, const DateTimeMoment& moment) {
  const CalendarDate date{moment.year, moment.month, moment.day};
  for (const EraEntry& era : eras) {
    if ((era.start <= date && date <= era.end) || (era.end <= date && date <= era.start)) {
      return &era;
    }
  }
  return nullptr;
}

// Keeps references to the moment and the settings, so both must outlive it. It serves one text:
// Take moves the result out.
class Formatter {
 public:
  Formatter(const DateTimeMoment& moment, const FormatSettings& data)
      : moment_(moment), data_(data) {}

  // Depth 0 is the picture handed in, 1 a picture taken in place; deeper pictures add nothing.
  void Format(std::string_view picture, int depth);

  std::string Take() { return std::move(text_); }

 private:
  bool Full() const { return chars_ >= kMaxDateTimeTextChars; }
  void Append(std::string_view text);
  void AppendNumber(int64_t value, int digits);
  // A separator of NUL, like an empty one, adds nothing.
  void AppendSeparator(std::string_view separator) {
    if (!separator.empty() && separator[0] != '\0') Append(separator);
  }
  // Names out of range (a month of 13) are left out.
  template <size_t N>
  void AppendName(const std::array<std::string, N>& names, int64_t index) {
    if (index >= 0 && index < static_cast<int64_t>(N)) Append(names[static_cast<size_t>(index)]);
  }
  // The "a" tokens at the start of `text`; gives the number of characters taken.
  size_t AppendMarker(std::string_view text, bool& twelveHour);
  void AppendRun(char token, size_t length, std::string_view rest, int depth, bool& twelveHour);

  const DateTimeMoment& moment_;
  const FormatSettings& data_;
  std::string text_;
  // Characters, not bytes, so a name in another script is cut at the same length as an ASCII one.
  size_t chars_ = 0;
};

void Formatter::Append(std::string_view text) {
  // Whole UTF-8 characters are added, so the limit cannot split one in the middle.
  for (size_t pos = 0; pos < text.size() && !Full();) {
    const size_t length = Utf8CharLength(text, pos);
    text_.append(text.substr(pos, length));
    ++chars_;
    pos += length;
  }
}

// Pads with zeros to at least the given digits, after the sign: -5 with 2 digits gives "-05".
// Longer numbers are not cut.
void Formatter::AppendNumber(int64_t value, int digits) {
  // Negating as unsigned also works for the smallest int64_t, whose positive value does not fit
  // the signed type.
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  const auto written = static_cast<int>(result.ptr - buffer);
  if (value < 0) Append("-");
  for (int i = written; i < digits; ++i) Append("0");
  Append(std::string_view(buffer, static_cast<size_t>(written)));
}

size_t Formatter::AppendMarker(std::string_view text, bool& twelveHour) {
  const bool morning = moment_.hour < 12;
  if (StartsWithNoCase(text, "AM/PM")) {
    // The letters are copied from the picture and keep its case: "am/pm" gives "pm" at 15 hours.
    // "ampm" below takes the texts of the settings instead.
    Append(morning ? text.substr(0, 2) : text.substr(3, 2));
    twelveHour = true;
    return 5;
  }
  if (StartsWithNoCase(text, "A/P")) {
    Append(morning ? text.substr(0, 1) : text.substr(2, 1));
    twelveHour = true;
    return 3;
  }
  if (StartsWithNoCase(text, "AMPM")) {
    Append(morning ? data_.amText : data_.pmText);
    twelveHour = true;
    return 4;
  }
  // The longer token has to be tried first, or "aaaa" would be taken as "aaa" and a stray "a".
  if (StartsWithNoCase(text, "AAAA")) {
    AppendName(data_.longDayNames, moment_.dayOfWeek);
    return 4;
  }
  if (StartsWithNoCase(text, "AAA")) {
    AppendName(data_.shortDayNames, moment_.dayOfWeek);
    return 3;
  }
  Append(text.substr(0, 1));
  return 1;
}

void Formatter::AppendRun(char token, size_t length, std::string_view rest, int depth,
                          bool& twelveHour) {
  // One letter writes the number as it is, more letters pad it to two digits: minute 7 is "7" for
  // "n" and "07" for "nn".
  const int shortForm = length == 1 ? 1 : 2;
  switch (token) {
    case 'Y':
      if (length <= 2) {
        AppendNumber(moment_.year % 100, 2);
      } else {
        AppendNumber(moment_.year, 4);
      }
      break;
    case 'M':
      if (length <= 2) {
        AppendNumber(moment_.month, shortForm);
      } else if (length == 3) {
        // Months count from 1 and the names from 0. The day of the week is used as an index
        // directly.
        AppendName(data_.shortMonthNames, int64_t{moment_.month} - 1);
      } else {
        AppendName(data_.longMonthNames, int64_t{moment_.month} - 1);
      }
      break;
    case 'D':
      if (length <= 2) {
        AppendNumber(moment_.day, shortForm);
      } else if (length == 3) {
        AppendName(data_.shortDayNames, moment_.dayOfWeek);
      } else if (length == 4) {
        AppendName(data_.longDayNames, moment_.dayOfWeek);
      } else if (length == 5) {
        // Five letters take the short date picture, six or more the long one.
        Format(data_.datePicture, depth + 1);
      } else {
        Format(data_.longDatePicture, depth + 1);
      }
      break;
    case 'H': {
      // A marker found ahead keeps the clock on for the rest of this picture, as a marker met
      // does; it only matters where quoting hides that marker from the token reader.
      if (!twelveHour && MarkerFollows(rest)) twelveHour = true;
      // On the 12-hour clock 0 becomes 12, 12 stays, and 13 becomes 1.
      int hour = moment_.hour;
      if (twelveHour) {
        if (hour == 0) {
          hour = 12;
        } else if (hour > 12) {
          hour -= 12;
        }
      }
      AppendNumber(hour, shortForm);
      break;
    }
    case 'N':
      AppendNumber(moment_.minute, shortForm);
      break;
    case 'S':
      AppendNumber(moment_.second, shortForm);
      break;
    case 'Z':
      // The letters set the least number of digits, up to three: 7 ms gives "7", "07" or "007",
      // and 123 ms gives "123" even for one "z".
      AppendNumber(moment_.millisecond, length >= 3 ? 3 : static_cast<int>(length));
      break;
    case 'T':
      Format(length == 1 ? data_.shortTimePicture : data_.timePicture, depth + 1);
      break;
    case 'C':
      Format(data_.datePicture, depth + 1);
      // The time is left out at midnight to the second; milliseconds do not count here.
      if (moment_.hour != 0 || moment_.minute != 0 || moment_.second != 0) {
        Append(" ");
        Format(data_.timePicture, depth + 1);
      }
      break;
    case 'G':
      if (const EraEntry* era = FindEra(data_.eras, moment_)) {
        const std::string_view name = era->name;
        Append(length == 1 && !name.empty() ? name.substr(0, Utf8CharLength(name, 0)) : name);
      }
      break;
    case 'E':
      if (const EraEntry* era = FindEra(data_.eras, moment_)) {
        // Counts from the era's first year in its direction: offset 1, start 2019 and direction 1
        // give 1 + 5 = 6 for 2024.
        const int64_t year =
            era->offset + (int64_t{moment_.year} - era->start.year) * era->direction;
        AppendNumber(year, shortForm);
      }
      break;
    default:
      break;
  }
}

void Formatter::Format(std::string_view picture, int depth) {
  // Ends the recursion when a picture from the settings names itself, such as a date picture
  // containing "ddddd".
  if (depth > 1) return;
  char lastLetter = 0;
  bool twelveHour = false;
  size_t pos = 0;
  while (pos < picture.size() && !Full()) {
    const char c = picture[pos];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const size_t length = Utf8CharLength(picture, pos);
      Append(picture.substr(pos, length));
      lastLetter = 0;
      pos += length;
      continue;
    }
    if (IsAsciiLetter(c)) {
      char token = ToUpper(c);
      // An "m" whose last letter token before it was an hour means minutes. Separators and quoted
      // text do not reset that, so "h:mm" has minutes, while in "h:ss mm" the "s" makes it the
      // month again.
      if (token == 'M' && lastLetter == 'H') token = 'N';
      lastLetter = token;
      if (token == 'A') {
        pos += AppendMarker(picture.substr(pos), twelveHour);
        continue;
      }
      if (std::string_view("YMNDHSZTCGE").find(token) == std::string_view::npos) {
        Append(picture.substr(pos, 1));
        ++pos;
        continue;
      }
      // A run ends where the case changes, so "Dd" is two single-letter tokens, not one "dd".
      size_t end = pos + 1;
      while (end < picture.size() && picture[end] == c) ++end;
      AppendRun(token, end - pos, picture.substr(end), depth, twelveHour);
      pos = end;
      continue;
    }
    switch (c) {
      case '\'':
      case '"': {
        // Inside quotes the other kind of quote is plain text. Without a closing quote the rest of
        // the picture is copied.
        const size_t close = picture.find(c, pos + 1);
        const size_t end = close == std::string_view::npos ? picture.size() : close;
        Append(picture.substr(pos + 1, end - pos - 1));
        pos = close == std::string_view::npos ? end : close + 1;
        break;
      }
      case '/':
        AppendSeparator(data_.dateSeparator);
        ++pos;
        break;
      case ':':
        AppendSeparator(data_.timeSeparator);
        ++pos;
        break;
      default:
        Append(picture.substr(pos, 1));
        ++pos;
        break;
    }
  }
}

}  // namespace

std::string FormatDateTime(std::string_view picture, const DateTimeMoment& moment,
                           const FormatSettings& data) {
  Formatter formatter(moment, data);
  // An empty picture means the general form: the date, with the time unless it is midnight.
  formatter.Format(picture.empty() ? std::string_view("C") : picture, 0);
  return formatter.Take();
}

}  // namespace pruvo
