// SPDX-License-Identifier: MIT
// Text is rendered only while the toolkit's GUI application exists. A process that has none of
// its own (a benchmark, a test) holds one of these for as long as it stamps text: it opens one
// off screen, and does nothing when the process already has one or renders no text.
#pragma once

#include <memory>

namespace pruvo::test {

class TextRenderingApplication {
 public:
  TextRenderingApplication();
  ~TextRenderingApplication();
  TextRenderingApplication(const TextRenderingApplication&) = delete;
  TextRenderingApplication& operator=(const TextRenderingApplication&) = delete;

 private:
  struct Opened;
  std::unique_ptr<Opened> opened_;
};

}  // namespace pruvo::test
