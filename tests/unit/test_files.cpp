// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "core/files.h"

namespace pruvo {
namespace {

TEST(FailureReport, FullStopRule) {
  EXPECT_EQ(FailureReportText(""), "");
  EXPECT_EQ(FailureReportText("Stream write error"), "Stream write error.");
  EXPECT_EQ(FailureReportText("ends."), "ends.");
  EXPECT_EQ(FailureReportText("ends!"), "ends!");  // '!' sorts before '.'
  EXPECT_EQ(FailureReportText("ends-"), "ends-");  // '-' sorts before '.'
  // '/' (0x2F) comes directly after '.' (0x2E), so it is the lowest character that still gets the
  // full stop.
  EXPECT_EQ(FailureReportText("ends/"), "ends/.");
  EXPECT_EQ(FailureReportText("#41"), "#41.");
}

TEST(Files, SystemTextIsTrimmed) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  const std::string text = SystemErrorText(EACCES);
  // Stops the test here on an empty text, since back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), ' ');
}

TEST(Files, CreateErrorNamesTheAbsolutePath) {
  const std::string relative = "no-such-folder-here/x.bmp";
  try {
    OutputFile::CreateNew(relative);
    FAIL();
  } catch (const EFCreateError& e) {
    // The path given is relative, so the expected message is built from the working directory of
    // this run.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + cwd + "/" + relative + "\". No such file or directory");
  }
}

// Moving hands the descriptor on: it is closed once, by its last owner, or by one that takes
// another in its place.
TEST(Files, UniqueFdClosesOnceByItsLastOwner) {
  // F_GETFD only reads the descriptor's flags and fails once the number is closed, so asking
  // changes nothing.
  const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
  const auto openNull = [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); };
  const int fd = openNull();
  ASSERT_GE(fd, 0);
  {
    UniqueFd first(fd);
    UniqueFd second(std::move(first));
    UniqueFd third;
    third = std::move(second);
    EXPECT_FALSE(first.Valid());
    EXPECT_FALSE(second.Valid());
    EXPECT_EQ(third.Get(), fd);
    EXPECT_TRUE(isOpen(fd));
  }
  // Must be asked before anything else is opened: the system hands out the lowest free number, so
  // a later open could make fd look open again.
  EXPECT_FALSE(isOpen(fd));

  // Both are opened before either is closed, so their numbers differ and each can be checked on
  // its own.
  const int replaced = openNull(), kept = openNull();
  UniqueFd held(replaced);
  held = UniqueFd(kept);
  EXPECT_FALSE(isOpen(replaced));
  EXPECT_TRUE(isOpen(kept));
  EXPECT_EQ(held.Close(), 0);
  EXPECT_FALSE(isOpen(kept));
  EXPECT_EQ(held.Close(), 0);  // nothing left to close
}

TEST(Files, ShortWriteIsReported) {
  // /dev/full opens normally but fails every write with ENOSPC, so the error has to come out of
  // Write itself.
  OutputFile file(UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC)));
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
