// SPDX-License-Identifier: MIT
// The command line: --help and --version answer at once, without a display; the program takes
// no other argument.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace pruvo {

// Answers the arguments before anything else starts. Gives the exit status when the program is
// to end here (0 after --help or --version, 2 after a usage message on `err`); nothing when
// there is no argument and the program starts as usual.
std::optional<int> AnswerCommandLine(int argc, const char* const argv[], std::FILE* out,
                                     std::FILE* err);

// The name the program was called by, for its messages: the last part of argv[0].
std::string CalledName(const char* argv0);

}  // namespace pruvo
