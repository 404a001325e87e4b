// SPDX-License-Identifier: MIT
#include "tests/support/text_rendering_application.h"

#include <QGuiApplication>

namespace pruvo::test {

// QGuiApplication keeps references to argc and argv, so they must outlive it. Members are
// destroyed in reverse order, hence `application` stays last.
struct TextRenderingApplication::Opened {
  int argc = 3;
  char name[7] = "pruvo";
  char option[10] = "-platform";
  char platform[10] = "offscreen";
  char* argv[4] = {name, option, platform, nullptr};
  std::unique_ptr<QGuiApplication> application;
};

TextRenderingApplication::TextRenderingApplication() {
  // `opened_` stays empty, so the destructor leaves the other application alone.
  if (QCoreApplication::instance()) return;
  opened_ = std::make_unique<Opened>();
  opened_->application = std::make_unique<QGuiApplication>(opened_->argc, opened_->argv);
}

TextRenderingApplication::~TextRenderingApplication() = default;

}  // namespace pruvo::test
