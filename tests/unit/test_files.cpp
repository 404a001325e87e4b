#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "platform/exceptions.h"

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
    file.Write(data, sizeof data);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

TEST(Files, ShotFolderAndTitle) {
  EXPECT_EQ(ShotFolder("/opt/pruvo/pruvo-screenshot"), "/opt/pruvo/ScreenShots/");
  EXPECT_EQ(ShotFolder("/pruvo"), "//ScreenShots/");  // the root keeps its slash

  std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(ApplicationTitle("/opt/ScreenGrab.Beta.exe"), "Screengrab");
  EXPECT_EQ(ApplicationTitle("/opt/pruvo-screenshot"), "pruvo-screenshot");
  EXPECT_EQ(ApplicationTitle("/opt/PRUVO"), "Pruvo");
  EXPECT_EQ(ApplicationTitle("/opt/ÄÖÜx.y"), "Äöüx");
  EXPECT_EQ(ApplicationTitle("/opt/" + std::string(300, 'A')), "A" + std::string(254, 'a'));
  std::setlocale(LC_CTYPE, "C");
}

TEST(Files, CutUtf8NeverSplitsACharacter) {
  EXPECT_EQ(CutUtf8("abc", 2), "ab");
  EXPECT_EQ(CutUtf8("äöü", 2), "äö");
  EXPECT_EQ(CutUtf8("a\xE2\x82", 5), "a");  // a truncated character is dropped
}

}  // namespace
}  // namespace pruvo
