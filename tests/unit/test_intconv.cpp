// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/exceptions.h"
#include "core/intconv.h"

namespace pruvo {
namespace {

// Checks the conversion of text to a 32-bit integer in its two forms: TryStrToInt, which answers a
// refused text with an empty optional, and StrToInt, which throws EConvertError. A table pairs
// texts with expected values, nullopt standing for refusal, and a second test checks the wording
// of the exception.
struct Case {
  const char* text;
  std::optional<int32_t> value;
};

// The sign takes part in the range check: -2147483648 fits although 2147483648 does not. With
// hexadecimal it negates the 32-bit pattern, so $FFFFFFFF is -1 and -$FFFFFFFF is 1.
TEST(IntConv, TableOfTexts) {
  const Case cases[] = {
      {"0", 0},
      {"12", 12},
      {"  12", 12},  // leading spaces are skipped
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$FF", 255},
      {"$ff", 255},
      {"xA", 10},
      {"XA", 10},
      {"0x1f", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"+0x10", 16},
      {"$FFFFFFFF", -1},  // eight digits are a 32-bit pattern
      {"$80000000", INT32_MIN},
      {"-$FFFFFFFF", 1},
      {"$000000001", 1},  // leading zeros are not significant
      {"$100000000", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$G", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"12 ", std::nullopt},  // nothing may follow
      {"1 2", std::nullopt},
      {"\t12", std::nullopt},  // only the space counts as a blank
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TryStrToInt(c.text), c.value) << "text: '" << c.text << "'";
  }
}

TEST(IntConv, FailureNamesTheWholeText) {
  for (const std::string text : {"abc", "12 ", "", " +"}) {
    try {
      StrToInt(text);
      // FAIL leaves the test at once, so the texts after the first accepted one go unchecked.
      FAIL() << "no failure for '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), "'" + text + "' is not a valid integer value");
      // The report text is the exception's message with a full stop added.
      EXPECT_EQ(FailureReportText(e.what()), "'" + text + "' is not a valid integer value.");
    }
  }
}

}  // namespace
}  // namespace pruvo
