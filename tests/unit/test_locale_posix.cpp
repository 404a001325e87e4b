// SPDX-License-Identifier: MIT
// The formatting data of locales the C library has installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "core/locale_posix.h"
#include "shot/datetime_format.h"
#include "tests/support/format_samples.h"

namespace pruvo {
namespace {

using test::kWorked;
using test::WithStartSeparators;

// Loads the formatting data of locales installed on the system and compares it with known values
// for C, US English and German. Each locale is opened as a separate object, read by
// LoadFormatSettingsFromLocale and freed again, so the process locale must be the same before and
// after.
struct LocaleFree {
  void operator()(locale_t locale) const { freelocale(locale); }
};

// The system's own locales, opened beside the process locale so that nothing else changes.
FormatSettings SystemLocale(const char* name) {
  const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree> locale(
      newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr)));
  if (!locale) {
    // Records a failure without ending the test, and the default settings returned next let the
    // remaining checks run.
    ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh installs every locale)";
    return {};
  }
  return LoadFormatSettingsFromLocale(locale.get());
}

TEST(SystemLocales, ReadsInstalledLocales) {
  // A null name only asks for the current locale. The answer is copied into a string because later
  // setlocale calls may overwrite the C library's buffer.
  const std::string processLocale = setlocale(LC_ALL, nullptr);

  const FormatSettings c = SystemLocale("C");
  EXPECT_EQ(c.datePicture, "MM/dd/yy");
  EXPECT_EQ(c.timePicture, "hh:mm:ss");
  EXPECT_EQ(c.amText, "AM");
  EXPECT_EQ(c.longDatePicture, "dddd MMMM d yyyy");
  EXPECT_TRUE(c.eras.empty());

  const FormatSettings us = SystemLocale("en_US.UTF-8");
  EXPECT_EQ(us.datePicture, "MM/dd/yyyy");
  EXPECT_EQ(us.timePicture, "hh:mm:ss AMPM");
  EXPECT_EQ(us.pmText, "PM");
  // The sample time 14:05:33 becomes 02 on the 12-hour clock, and the start-up separators turn the
  // colons into full stops.
  EXPECT_EQ(FormatDateTime(us.timePicture, kWorked, WithStartSeparators(us)), "02.05.33 PM");
  EXPECT_EQ(FormatDateTime(us.datePicture, kWorked, WithStartSeparators(us)), "05-15-2009");

  const FormatSettings de = SystemLocale("de_DE.UTF-8");
  EXPECT_EQ(de.datePicture, "dd.MM.yyyy");
  EXPECT_EQ(de.timePicture, "hh:mm:ss");
  EXPECT_EQ(de.longMonthNames[2], "März");
  EXPECT_EQ(de.longDayNames[0], "Sonntag");
  EXPECT_EQ(FormatDateTime(de.timePicture, kWorked, WithStartSeparators(de)), "14.05.33");
  EXPECT_EQ(FormatDateTime(de.datePicture, kWorked, WithStartSeparators(de)), "15.05.2009");

  EXPECT_EQ(setlocale(LC_ALL, nullptr), processLocale);
}

}  // namespace
}  // namespace pruvo
