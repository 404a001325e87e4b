// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "app/input_rules.h"
#include "core/exceptions.h"

namespace pruvo {
namespace {

// Pins the rules behind two text fields through tables: single characters for typing, the whole
// text for leaving the quality field. The quality field takes digits and a few control characters,
// while the name field refuses only the listed punctuation such as the slash and colon. On exit
// the quality rule returns the text to show, or throws EConvertError for text that is no integer.
TEST(InputRules, TypedCharacters) {
  struct Case {
    char32_t typed;
    bool quality, name;
  };
  // clang-format off
  const Case cases[] = {
      {U'0', true, true}, {U'5', true, true}, {U'9', true, true},
      {8, true, true}, {9, true, true}, {13, true, true},  // backspace, tab, return
      {U'a', false, true}, {U'-', false, true}, {U'+', false, true}, {U' ', false, true},
      {U'.', false, true}, {U'$', false, true}, {U'\'', false, true}, {U'\u00e9', false, true},
      {0x16, false, true}, {0x03, false, true}, {10, false, true},  // Ctrl+V, Ctrl+C, line feed
      {0x7f, false, true},
      {U'\\', false, false}, {U'/', false, false}, {U':', false, false}, {U'*', false, false},
      {U'?', false, false}, {U'"', false, false}, {U'<', false, false}, {U'>', false, false},
      {U'|', false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << uint32_t(c.typed));
    EXPECT_EQ(JpegQualityKeyAccepted(c.typed), c.quality);
    EXPECT_EQ(NameKeyAccepted(c.typed), c.name);
  }
}

// An empty text or a value above 100 becomes 100, and other integers keep their spelling: $FF is
// 255 and is replaced, $64 is exactly 100 and stays, and -5 passes unchanged.
TEST(InputRules, QualityAfterExit) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "100"},  {"101", "100"}, {"100", "100"},        {"50", "50"},
      {"0", "0"},   {"-5", "-5"},   {"$FF", "100"},        {"$64", "$64"},  // 100 in hexadecimal
      {" 7", " 7"}, {"007", "007"}, {"2147483647", "100"},
  };
  for (const auto& [text, after] : cases) {
    EXPECT_EQ(JpegQualityAfterExit(text), after) << "text: '" << text << "'";
  }
}

TEST(InputRules, QualityThatIsNoIntegerFails) {
  // 2147483648 is one past the 32-bit range and throws, while 2147483647 still converts and is cut
  // to 100.
  for (const std::string text : {"12 ", "abc", "-", "2147483648", " "}) {
    try {
      JpegQualityAfterExit(text);
      ADD_FAILURE() << "no failure for '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace pruvo
