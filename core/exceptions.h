// SPDX-License-Identifier: MIT
// The failures of the system: each is an exception class whose message is shown as it stands in
// the failure report. Thrown by value, caught by const reference.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace pruvo {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that holds no integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be created: "Cannot create file "<path>". <system text>".
class EFCreateError : public Exception {
 public:
  EFCreateError(const std::string& path, int errorNumber);
};

// A write that falls short.
class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Stream write error") {}
};

class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// The JPEG library stopped with its message code: "JPEG error #<code>".
class EJPEG : public Exception {
 public:
  explicit EJPEG(int code) : Exception("JPEG error #" + std::to_string(code)), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// The text of the failure report for an exception's message: a full stop is appended when the
// message is not empty and its last character sorts after "." in byte order.
std::string FailureReportText(const std::string& message);

// Runs an event handler and gives the report's text for the failure that ended it, or nothing
// when it ended well: the one place where every front end turns a failure into its report.
std::optional<std::string> FailureOf(const std::function<void()>& handler);

// The system's text for an error number, with trailing blanks, control characters and full
// stops removed.
std::string SystemErrorText(int errorNumber);

}  // namespace pruvo
