// SPDX-License-Identifier: MIT
// Runs the date-time formatter on arbitrary pictures, moments and formatting data. The data come
// either as they stand or through the translation from locale strings. The text must never hold
// more than 256 characters, and must be valid UTF-8 whenever everything it was made from is.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/locale_data.h"
#include "core/utf8_text.h"
#include "shot/datetime_format.h"

namespace {

// The length of the strictly valid UTF-8 character at `pos` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
size_t ValidCharLength(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (i == 1 ? (byte < low || byte > high) : !pruvo::IsUtf8Continuation(byte)) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = ValidCharLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// The text with every byte that starts no valid character replaced by "?".
std::string MadeValid(std::string_view text) {
  std::string valid;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = ValidCharLength(text, pos);
    valid.append(length == 0 ? std::string_view("?") : text.substr(pos, length));
    pos += length == 0 ? 1 : length;
  }
  return valid;
}

class Input {
 public:
  // Half of the inputs are made valid UTF-8, so that the check on the text has work to do.
  Input(const uint8_t* data, size_t size)
      : provider_(data, size), makeValid_(provider_.ConsumeBool()) {}

  FuzzedDataProvider& Provider() { return provider_; }
  bool AllValid() const { return allValid_; }

  std::string Text(size_t maxLength) {
    std::string text = provider_.ConsumeRandomLengthString(maxLength);
    if (makeValid_) text = MadeValid(text);
    allValid_ = allValid_ && IsValidUtf8(text);
    return text;
  }
  std::string Rest() {
    std::string text = provider_.ConsumeRemainingBytesAsString();
    if (makeValid_) text = MadeValid(text);
    allValid_ = allValid_ && IsValidUtf8(text);
    return text;
  }
  // Mostly a value in range, sometimes anything at all.
  int Number(int low, int high) {
    return provider_.ConsumeBool() ? provider_.ConsumeIntegralInRange(low, high)
                                   : provider_.ConsumeIntegral<int>();
  }
  template <size_t N>
  void Names(std::array<std::string, N>& names) {
    for (std::string& name : names) name = Text(12);
  }

 private:
  FuzzedDataProvider provider_;
  bool makeValid_;
  bool allValid_ = true;
};

pruvo::CalendarDate Date(Input& input) {
  return {input.Number(-3000, 3000), input.Number(1, 12), input.Number(1, 31)};
}

pruvo::FormatSettings DirectSettings(Input& input) {
  pruvo::FormatSettings data;
  data.datePicture = input.Text(48);
  data.longDatePicture = input.Text(48);
  data.timePicture = input.Text(32);
  data.shortTimePicture = input.Text(32);
  data.amText = input.Text(12);
  data.pmText = input.Text(12);
  data.dateSeparator = input.Text(4);
  data.timeSeparator = input.Text(4);
  input.Names(data.shortMonthNames);
  input.Names(data.longMonthNames);
  input.Names(data.shortDayNames);
  input.Names(data.longDayNames);
  const int eras = input.Provider().ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < eras; ++i) {
    pruvo::EraEntry era;
    era.direction = input.Provider().ConsumeBool() ? 1 : -1;
    era.offset = input.Number(-100, 100);
    era.start = input.Provider().ConsumeBool() ? pruvo::kDawnOfTime : Date(input);
    era.end = input.Provider().ConsumeBool() ? pruvo::kEndOfTime : Date(input);
    era.name = input.Text(16);
    data.eras.push_back(era);
  }
  return data;
}

pruvo::FormatSettings TranslatedSettings(Input& input) {
  pruvo::LocaleTexts texts;
  texts.dateFormat = input.Text(48);
  texts.dateTimeFormat = input.Text(48);
  texts.timeFormat = input.Text(32);
  texts.timeFormatAmPm = input.Text(32);
  texts.amText = input.Text(12);
  texts.pmText = input.Text(12);
  input.Names(texts.shortMonthNames);
  input.Names(texts.longMonthNames);
  input.Names(texts.shortDayNames);
  input.Names(texts.longDayNames);
  const int eras = input.Provider().ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < eras; ++i) texts.eras.push_back(input.Text(64));
  texts.localeName = input.Text(16);
  return pruvo::FormatSettingsFromLocaleTexts(texts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  pruvo::DateTimeMoment moment{};
  moment.year = input.Number(-9999, 9999);
  moment.month = input.Number(1, 12);
  moment.day = input.Number(1, 31);
  moment.hour = input.Number(0, 23);
  moment.minute = input.Number(0, 59);
  moment.second = input.Number(0, 59);
  moment.millisecond = input.Number(0, 999);
  moment.dayOfWeek = input.Number(0, 6);
  const pruvo::FormatSettings settings =
      input.Provider().ConsumeBool() ? DirectSettings(input) : TranslatedSettings(input);
  const std::string picture = input.Rest();

  const std::string text = pruvo::FormatDateTime(picture, moment, settings);
  if (pruvo::Utf8CharCount(text) > pruvo::kMaxDateTimeTextChars) {
    std::fprintf(stderr, "text of %zu characters\n", pruvo::Utf8CharCount(text));
    std::abort();
  }
  if (input.AllValid() && !IsValidUtf8(text)) {
    std::fprintf(stderr, "invalid UTF-8 from valid input\n");
    std::abort();
  }
  return 0;
}
