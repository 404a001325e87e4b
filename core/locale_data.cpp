// SPDX-License-Identifier: MIT
#include "core/locale_data.h"

#include <charconv>
#include <cstddef>

#include "core/utf8_text.h"

namespace pruvo {

namespace {

// One piece of a strftime-style format: literal text, or one conversion with its flag and
// E/O modifier.
struct FormatItem {
  std::string_view literal;  // empty for a conversion
  char flag = 0;
  char modifier = 0;
  char conversion = 0;
};

void AppendItems(std::vector<FormatItem>& items, std::string_view format,
                 std::string_view ampmFormat, int depth);

// Splits a format into pieces. %T, %R, %D and %F are spelled out; %r as well when `ampmFormat`
// is given. %%, %n and %t are literal text.
std::vector<FormatItem> SplitFormat(std::string_view format, std::string_view ampmFormat = {}) {
  std::vector<FormatItem> items;
  AppendItems(items, format, ampmFormat, 0);
  // The century followed by the year in it (%C%y, or %OC%Oy in alternative digits) is the year
  // in full, as %Y.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    FormatItem& century = items[i];
    const FormatItem& year = items[i + 1];
    if (century.conversion == 'C' && year.conversion == 'y' && century.modifier != 'E' &&
        year.modifier != 'E') {
      century.conversion = 'Y';
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  return items;
}

void AppendConversion(std::vector<FormatItem>& items, char conversion) {
  items.push_back({{}, 0, 0, conversion});
}

void AppendItems(std::vector<FormatItem>& items, std::string_view format,
                 std::string_view ampmFormat, int depth) {
  size_t pos = 0;
  while (pos < format.size()) {
    if (format[pos] != '%') {
      const size_t end = format.find('%', pos);
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      items.push_back({format.substr(pos, stop - pos)});
      pos = stop;
      continue;
    }
    size_t next = pos + 1;
    FormatItem item;
    while (next < format.size() &&
           std::string_view("_-0^#").find(format[next]) != std::string_view::npos) {
      item.flag = format[next++];
    }
    while (next < format.size() && format[next] >= '0' && format[next] <= '9') ++next;  // width
    if (next < format.size() && (format[next] == 'E' || format[next] == 'O')) {
      item.modifier = format[next++];
    }
    if (next >= format.size()) break;  // a format cut short in a conversion: the rest is lost
    const auto spec = static_cast<unsigned char>(format[next]);
    if (spec >= 0x80 || spec == 0) {  // no conversion: skip the whole character
      pos = next + Utf8CharLength(format, next);
      continue;
    }
    item.conversion = format[next];
    pos = next + 1;
    switch (item.conversion) {
      case '%':
        items.push_back({"%"});
        break;
      case 'n':
        items.push_back({"\n"});
        break;
      case 't':
        items.push_back({"\t"});
        break;
      case 'T':
        AppendConversion(items, 'H');
        items.push_back({":"});
        AppendConversion(items, 'M');
        items.push_back({":"});
        AppendConversion(items, 'S');
        break;
      case 'R':
        AppendConversion(items, 'H');
        items.push_back({":"});
        AppendConversion(items, 'M');
        break;
      case 'D':
        AppendConversion(items, 'm');
        items.push_back({"/"});
        AppendConversion(items, 'd');
        items.push_back({"/"});
        AppendConversion(items, 'y');
        break;
      case 'F':
        AppendConversion(items, 'Y');
        items.push_back({"-"});
        AppendConversion(items, 'm');
        items.push_back({"-"});
        AppendConversion(items, 'd');
        break;
      case 'r':
        if (!ampmFormat.empty() && depth == 0) {
          AppendItems(items, ampmFormat, {}, depth + 1);
        } else {
          items.push_back(item);
        }
        break;
      default:
        items.push_back(item);
        break;
    }
  }
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Literal text as picture text: ASCII letters inside quotes, quote characters inside the other
// kind of quote, everything else as it stands.
void AppendLiteral(std::string& picture, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (IsAsciiLetter(c)) {
      size_t end = pos;
      while (end < text.size() && IsAsciiLetter(text[end])) ++end;
      picture += '\'';
      picture += text.substr(pos, end - pos);
      picture += '\'';
      pos = end;
    } else if (c == '\'') {
      picture += "\"'\"";
      ++pos;
    } else if (c == '"') {
      picture += "'\"'";
      ++pos;
    } else {
      picture += c;
      ++pos;
    }
  }
}

// What %r stands for: T_FMT_AMPM, or the POSIX form when the locale gives none.
std::string_view AmPmFormat(std::string_view timeFormatAmPm) {
  return timeFormatAmPm.empty() ? std::string_view("%I:%M:%S %p") : timeFormatAmPm;
}

bool DropsLeadingZero(char flag) {
  return flag == '-' || flag == '_';
}

// The picture tokens for one date conversion; nothing for a conversion that is not part of a
// date. With `longNames` the abbreviated names become full ones.
std::optional<std::string> DateTokens(const FormatItem& item, bool longNames) {
  const bool era = item.modifier == 'E';
  switch (item.conversion) {
    case 'd':
      return DropsLeadingZero(item.flag) ? "d" : "dd";
    case 'e':
      return item.flag == '0' ? "dd" : "d";
    case 'm':
      return DropsLeadingZero(item.flag) ? "M" : "MM";
    case 'y':
      if (era) return DropsLeadingZero(item.flag) ? "e" : "ee";
      return "yy";
    case 'Y':
      if (era) return DropsLeadingZero(item.flag) ? "gge" : "ggee";
      return "yyyy";
    case 'C':
      if (era) return "gg";
      return std::nullopt;
    case 'b':
    case 'h':
      return longNames ? "MMMM" : "MMM";
    case 'B':
      return "MMMM";
    case 'a':
      return longNames ? "dddd" : "ddd";
    case 'A':
      return "dddd";
    default:
      return std::nullopt;
  }
}

std::string DatePictureFromItems(const std::vector<FormatItem>& items) {
  std::string picture;
  for (const FormatItem& item : items) {
    if (item.conversion == 0) {
      AppendLiteral(picture, item.literal);
    } else if (auto tokens = DateTokens(item, false)) {
      picture += *tokens;
    }
  }
  return picture;
}

// The punctuation character after the first conversion, or `fallback` when something else (a
// word such as a Japanese date unit) follows it.
std::string FirstSeparator(const std::vector<FormatItem>& items, std::string_view fallback) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].conversion == 0) continue;
    if (i + 1 < items.size() && items[i + 1].conversion == 0 && !items[i + 1].literal.empty()) {
      const char c = items[i + 1].literal[0];
      if (c > ' ' && c < 0x7F && !IsAsciiLetter(c) && !(c >= '0' && c <= '9')) {
        return std::string(1, c);
      }
    }
    break;
  }
  return std::string(fallback);
}

// The items with each %x replaced by those of D_FMT.
std::vector<FormatItem> ExpandDateFormat(const std::vector<FormatItem>& items,
                                         std::string_view dateFormat) {
  std::vector<FormatItem> expanded;
  for (const FormatItem& item : items) {
    if (item.conversion == 'x') {
      for (const FormatItem& inner : SplitFormat(dateFormat)) {
        if (inner.conversion != 'x') expanded.push_back(inner);
      }
    } else {
      expanded.push_back(item);
    }
  }
  return expanded;
}

bool UsesEraConversion(const std::vector<FormatItem>& items) {
  for (const FormatItem& item : items) {
    if (item.conversion != 0 && item.modifier == 'E') return true;
  }
  return false;
}

std::string WithoutEraNames(std::string_view picture) {
  std::string result;
  for (const char c : picture) {
    if (c != 'g' && c != 'G') result += c;
  }
  return result;
}

bool ParseInt(std::string_view text, int& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<CalendarDate> ParseEraDate(std::string_view text) {
  if (text == "-*") return kDawnOfTime;
  if (text == "+*") return kEndOfTime;
  const size_t first = text.find('/', 1);  // after a possible minus sign of the year
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  CalendarDate date;
  if (!ParseInt(text.substr(0, first), date.year) ||
      !ParseInt(text.substr(first + 1, second - first - 1), date.month) ||
      !ParseInt(text.substr(second + 1), date.day)) {
    return std::nullopt;
  }
  // A negative year counts back from AD 1 with no year 0, as the C library reads it: -543 is
  // 543 BC, which is the year -542 of the calendar the formatter's dates are in.
  if (date.year < 0) ++date.year;
  return date;
}

template <size_t N>
void TakeNames(std::array<std::string, N>& names, const std::array<std::string, N>& given) {
  for (size_t i = 0; i < N; ++i) {
    if (!given[i].empty()) names[i] = given[i];
  }
}

}  // namespace

std::string DatePictureFromDateFormat(std::string_view dateFormat) {
  return DatePictureFromItems(SplitFormat(dateFormat));
}

std::string LongDatePictureFromDateTimeFormat(std::string_view dateTimeFormat,
                                              std::string_view dateFormat) {
  std::string picture;
  bool anyDate = false;
  // Text after a date conversion belongs to it (as a "." after the day or a word after the
  // year); text after a time conversion goes with that.
  bool keepText = true;
  for (const FormatItem& item : ExpandDateFormat(SplitFormat(dateTimeFormat), dateFormat)) {
    if (item.conversion == 0) {
      if (keepText) AppendLiteral(picture, item.literal);
    } else if (auto tokens = DateTokens(item, true)) {
      picture += *tokens;
      anyDate = true;
      keepText = true;
    } else {
      keepText = false;
    }
  }
  if (!anyDate) return {};
  while (!picture.empty() &&
         std::string_view(" \t\n,;").find(picture.back()) != std::string_view::npos) {
    picture.pop_back();
  }
  return picture;
}

TimeFormatNumbers TimeNumbersFromTimeFormat(std::string_view timeFormat,
                                            std::string_view timeFormatAmPm) {
  TimeFormatNumbers numbers;
  bool markerSeen = false;
  for (const FormatItem& item : SplitFormat(timeFormat, AmPmFormat(timeFormatAmPm))) {
    switch (item.conversion) {
      case 'p':
      case 'P':
        markerSeen = true;
        break;
      case 'H':
      case 'I':
      case 'k':
      case 'l': {
        const bool padded = item.conversion == 'H' || item.conversion == 'I';
        numbers.leadingZero = (padded ? !DropsLeadingZero(item.flag) : item.flag == '0') ? 1 : 0;
        numbers.twentyFourHour = (item.conversion == 'H' || item.conversion == 'k') ? 1 : 0;
        numbers.markerFirst = markerSeen ? 1 : 0;
        return numbers;
      }
      case 'r':  // only left when T_FMT_AMPM itself says %r
        numbers.leadingZero = 1;
        return numbers;
      default:
        break;
    }
  }
  return numbers;
}

std::string TimePictureFromNumbers(const TimeFormatNumbers& numbers, bool withSeconds) {
  std::string time = numbers.leadingZero != 0 ? "hh:mm" : "h:mm";
  if (withSeconds) time += ":ss";
  if (numbers.twentyFourHour != 0) return time;
  return numbers.markerFirst != 0 ? "AMPM " + time : time + " AMPM";
}

std::optional<EraEntry> ParseEraEntry(std::string_view entry) {
  std::string_view fields[5];
  for (size_t i = 0; i < 5; ++i) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
      if (i < 4) return std::nullopt;
      fields[i] = entry;  // the era format may be missing
      break;
    }
    fields[i] = entry.substr(0, colon);
    entry.remove_prefix(colon + 1);
  }
  if (fields[0] != "+" && fields[0] != "-") return std::nullopt;
  EraEntry era;
  const auto start = ParseEraDate(fields[2]);
  const auto end = ParseEraDate(fields[3]);
  if (!ParseInt(fields[1], era.offset) || !start || !end) return std::nullopt;
  era.start = *start;
  era.end = *end;
  // The direction is given relative to the order of the two dates.
  const bool forward = era.start <= era.end;
  era.direction = (fields[0] == "+") == forward ? 1 : -1;
  era.name = std::string(fields[4]);
  return era;
}

std::string LanguageOfLocaleName(std::string_view localeName) {
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  if (language == "C" || language == "POSIX") return {};
  return std::string(language);
}

FormatSettings FormatSettingsFromLocaleTexts(const LocaleTexts& texts) {
  FormatSettings settings;
  const std::vector<FormatItem> dateItems = SplitFormat(texts.dateFormat);
  const std::string datePicture = DatePictureFromItems(dateItems);
  if (!datePicture.empty()) settings.datePicture = datePicture;
  const std::string language = LanguageOfLocaleName(texts.localeName);
  if ((language == "zh" || language == "ja" || language == "ko") && !UsesEraConversion(dateItems)) {
    settings.datePicture = WithoutEraNames(settings.datePicture);
  }
  const std::string longDatePicture =
      LongDatePictureFromDateTimeFormat(texts.dateTimeFormat, texts.dateFormat);
  if (!longDatePicture.empty()) settings.longDatePicture = longDatePicture;

  const TimeFormatNumbers numbers =
      TimeNumbersFromTimeFormat(texts.timeFormat, texts.timeFormatAmPm);
  settings.timePicture = TimePictureFromNumbers(numbers, true);
  settings.shortTimePicture = TimePictureFromNumbers(numbers, false);

  settings.amText = texts.amText;
  settings.pmText = texts.pmText;
  settings.dateSeparator = FirstSeparator(dateItems, "/");
  settings.timeSeparator =
      FirstSeparator(SplitFormat(texts.timeFormat, AmPmFormat(texts.timeFormatAmPm)), ":");

  TakeNames(settings.shortMonthNames, texts.shortMonthNames);
  TakeNames(settings.longMonthNames, texts.longMonthNames);
  TakeNames(settings.shortDayNames, texts.shortDayNames);
  TakeNames(settings.longDayNames, texts.longDayNames);

  for (const std::string& entry : texts.eras) {
    if (auto era = ParseEraEntry(entry)) settings.eras.push_back(std::move(*era));
  }
  return settings;
}

}  // namespace pruvo
