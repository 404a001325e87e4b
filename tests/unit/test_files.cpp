#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/exceptions.h"

namespace pruvo {
namespace {

TEST(FailureReport, FullStopRule) {
  EXPECT_EQ(FailureReportText(""), "");
  EXPECT_EQ(FailureReportText("Stream write error"), "Stream write error.");
  EXPECT_EQ(FailureReportText("ends."), "ends.");
  EXPECT_EQ(FailureReportText("ends!"), "ends!");  // '!' sorts before '.'
  EXPECT_EQ(FailureReportText("ends-"), "ends-");  // '-' sorts before '.'
  EXPECT_EQ(FailureReportText("ends/"), "ends/.");
  EXPECT_EQ(FailureReportText("#41"), "#41.");
}

TEST(Files, SystemTextIsTrimmed) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  const std::string text = SystemErrorText(EACCES);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), ' ');
}

TEST(Files, CreateErrorNamesTheAbsolutePath) {
  const std::string relative = "no-such-folder-here/x.bmp";
  try {
    OutputFile::CreateAlways(relative);
    FAIL();
  } catch (const EFCreateError& e) {
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + cwd + "/" + relative + "\". No such file or directory");
  }
}

TEST(Files, ShortWriteIsReported) {
  OutputFile file = OutputFile::CreateAlways("/dev/full");
  const char data[10] = {};
  try {
    file.Write(std::as_bytes(std::span(data)));
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

}  // namespace
}  // namespace pruvo
