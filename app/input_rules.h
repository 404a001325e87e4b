// SPDX-License-Identifier: MIT
// The rules the window puts on what the user types, for every front end alike. They look at
// typed characters only: pasted text reaches the fields unfiltered.
#pragma once

#include <string>
#include <string_view>

namespace pruvo {

// edt_jpgqualityKeyPress: digits, backspace, tab and return; every other character, control
// characters included, is swallowed.
bool JpegQualityKeyAccepted(char32_t typed);

// edt_name1KeyPress and edt_name2KeyPress: everything but the characters a file name cannot
// hold, \ / : * ? " < > |.
bool NameKeyAccepted(char32_t typed);

// edt_jpgqualityExit: the quality field's text once the focus has left it. Empty and above 100
// become "100"; any other integer stays as it was typed. A text that is no integer raises
// EConvertError, and the field keeps it.
std::string JpegQualityAfterExit(std::string_view text);

}  // namespace pruvo
