// SPDX-License-Identifier: MIT
#include "core/exceptions.h"

#include <new>
#include <system_error>

#include "core/files.h"

namespace pruvo {

// Turns failures into report text. FailureOf runs a handler and maps what it throws to a message,
// which FailureReportText finishes with a full stop where needed. SystemErrorText strips its own
// ending so that callers can punctuate.
EFCreateError::EFCreateError(const std::string& path, int errorNumber)
    : Exception("Cannot create file \"" + AbsolutePath(path) + "\". " +
                SystemErrorText(errorNumber)) {}

std::string FailureReportText(const std::string& message) {
  // Unsigned comparison makes UTF-8 bytes sort above "."; a closing quote or bracket sorts below
  // it and gains no stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::optional<std::string> FailureOf(const std::function<void()>& handler) {
  try {
    handler();
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return FailureReportText(EOutOfMemory().what());
  } catch (const std::exception& e) {
    return FailureReportText(e.what());
  }
}

std::string SystemErrorText(int errorNumber) {
  // The C library's text for the number, as strerror gives it, on every system.
  std::string text = std::generic_category().message(errorNumber);
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c <= ' ' || c == '.' || c == 0x7F) {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

}  // namespace pruvo
