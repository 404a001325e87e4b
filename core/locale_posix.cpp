// SPDX-License-Identifier: MIT
// The user's locale as the C library has it: nl_langinfo's strings, converted to UTF-8.
#include "core/locale_posix.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace pruvo {

namespace {

struct IconvClose {
  void operator()(iconv_t converter) const { iconv_close(converter); }
};
using IconvPtr = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

// The locale's strings as UTF-8, whatever character set the locale is written in (EUC-JP,
// ISO-8859-7, TIS-620, ...): the formatter and everything after it take UTF-8 only.
class LocaleTextReader {
 public:
  explicit LocaleTextReader(locale_t locale) : locale_(locale) {
#ifdef __GLIBC__
    // The time category carries its own character set, which need not be LC_CTYPE's.
    const char* codeset = nl_langinfo_l(_NL_TIME_CODESET, locale);
#else
    const char* codeset = nl_langinfo_l(CODESET, locale);
#endif
    if (!codeset || !*codeset || strcasecmp(codeset, "UTF-8") == 0 ||
        strcasecmp(codeset, "UTF8") == 0) {
      return;
    }
    convert_ = true;
    const iconv_t converter = iconv_open("UTF-8", codeset);
    if (converter != reinterpret_cast<iconv_t>(-1)) converter_.reset(converter);
  }

  std::string operator()(nl_item item) const {
    const char* text = nl_langinfo_l(item, locale_);
    return ToUtf8(text ? std::string_view(text) : std::string_view());
  }

  // Text that cannot be converted comes back empty, so it counts as missing.
  std::string ToUtf8(std::string_view text) const {
    if (!convert_) return std::string(text);
    if (!converter_) return {};
    iconv(converter_.get(), nullptr, nullptr, nullptr, nullptr);  // a fresh start
    std::string result;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t done = 0;
    // The input first, then one call without any, which writes what the converter still
    // holds: CP1255 keeps each letter back until it knows that no combining mark follows.
    for (bool flushing = false;;) {
      result.resize(done + inLeft * 4 + 16);
      char* out = result.data() + done;
      size_t outLeft = result.size() - done;
      const size_t status = flushing ? iconv(converter_.get(), nullptr, nullptr, &out, &outLeft)
                                     : iconv(converter_.get(), &in, &inLeft, &out, &outLeft);
      done = result.size() - outLeft;
      if (status != static_cast<size_t>(-1)) {
        if (flushing) break;
        flushing = true;
      } else if (errno != E2BIG) {
        return {};
      }
    }
    result.resize(done);
    return result;
  }

 private:
  locale_t locale_;
  bool convert_ = false;
  IconvPtr converter_;
};

struct LocaleFree {
  void operator()(locale_t locale) const { freelocale(locale); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

}  // namespace

LocaleTexts ReadLocaleTexts(locale_t locale) {
  const LocaleTextReader read(locale);
  LocaleTexts texts;
  texts.dateFormat = read(D_FMT);
  texts.dateTimeFormat = read(D_T_FMT);
  texts.timeFormat = read(T_FMT);
  texts.timeFormatAmPm = read(T_FMT_AMPM);
  texts.amText = read(AM_STR);
  texts.pmText = read(PM_STR);
  for (int i = 0; i < 12; ++i) {
    texts.shortMonthNames[i] = read(ABMON_1 + i);
    texts.longMonthNames[i] = read(MON_1 + i);
  }
  for (int i = 0; i < 7; ++i) {
    texts.shortDayNames[i] = read(ABDAY_1 + i);
    texts.longDayNames[i] = read(DAY_1 + i);
  }
#ifdef __GLIBC__
  // ERA holds its entries one after another, each ending in a NUL; the entry count is a word
  // item, which comes back in the low bits of the pointer.
  const auto count = static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_ERA_NUM_ENTRIES, locale)));
  const char* entry = nl_langinfo_l(ERA, locale);
  for (uint32_t i = 0; i < count && i < 1000 && entry && *entry; ++i) {
    const std::string_view text(entry);
    std::string converted = read.ToUtf8(text);
    if (!converted.empty()) texts.eras.push_back(std::move(converted));
    entry += text.size() + 1;
  }
  texts.localeName = read(_NL_LOCALE_NAME(LC_TIME));
#endif
  return texts;
}

FormatSettings LoadFormatSettingsFromLocale(locale_t locale) {
  return FormatSettingsFromLocaleTexts(ReadLocaleTexts(locale));
}

FormatSettings LoadFormatSettingsFromLocale() {
  // Only the time category: a missing locale named for another category (LC_MONETARY, say)
  // would otherwise fail the whole locale and lose the time data with it.
  const LocalePtr user(newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr)));
  if (!user) return FormatSettings{};
  return LoadFormatSettingsFromLocale(user.get());
}

}  // namespace pruvo
