// SPDX-License-Identifier: MIT
// The desktop's Screenshot portal (org.freedesktop.portal.Screenshot), asked for the whole
// desktop without a dialog. The answer comes as a signal on a request object of the portal's;
// the call waits for it without running the program's own event loop, so that nothing else
// happens during a shot.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "core/exceptions.h"

namespace pruvo {

// The desktop answered the request with a refusal (or a failure of its own).
class EPortalRefused : public Exception {
 public:
  EPortalRefused() : Exception("The desktop refused the screenshot") {}
};

// No answer came in the time given.
class EPortalNoAnswer : public Exception {
 public:
  EPortalNoAnswer() : Exception("The desktop did not answer the screenshot request") {}
};

// The file the portal made for one shot: it was made for this request alone, and is removed
// when this object goes, whether it was read or not.
class PortalFile {
 public:
  explicit PortalFile(std::string path) : path_(std::move(path)) {}
  PortalFile(PortalFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PortalFile& operator=(PortalFile&&) = delete;
  PortalFile(const PortalFile&) = delete;
  PortalFile& operator=(const PortalFile&) = delete;
  ~PortalFile();

  // In the file system's encoding.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class ScreenshotPortal {
 public:
  ScreenshotPortal();
  ~ScreenshotPortal();
  ScreenshotPortal(const ScreenshotPortal&) = delete;
  ScreenshotPortal& operator=(const ScreenshotPortal&) = delete;

  // Long enough for a desktop that is slow to start its portal.
  static constexpr std::chrono::seconds kAnswerTimeout{30};

  // The file the portal made with the desktop's picture (a PNG file from the portals seen so
  // far), answered within `timeout`. Raises EPortalRefused, EPortalNoAnswer, or Exception when
  // there is no portal or its answer is not a local file. An unanswered request is left to the
  // portal: should its answer come later, the file it names is removed. Those given up on
  // lately are let finish first, for a moment at most.
  PortalFile Take(std::chrono::milliseconds timeout = kAnswerTimeout);
  // Starts the portal in the background, so that the first shot does not wait for it.
  void Wake();

 private:
  struct Waiter;
  std::unique_ptr<Waiter> waiter_;
  unsigned serial_ = 0;
};

}  // namespace pruvo
