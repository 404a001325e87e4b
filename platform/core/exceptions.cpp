#include "platform/core/exceptions.h"

#include <cstring>

#include "platform/core/files.h"

namespace pruvo {

EFCreateError::EFCreateError(const std::string& path, int errorNumber)
    : Exception("Cannot create file \"" + AbsolutePath(path) + "\". " +
                SystemErrorText(errorNumber)) {}

std::string FailureReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string SystemErrorText(int errorNumber) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in the buffer.
  std::string text = strerror_r(errorNumber, buffer, sizeof buffer);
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
