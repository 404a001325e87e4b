// SPDX-License-Identifier: MIT
// The shot folder of the Windows program: beside the executable, by either slash, else in the
// pictures folder when the program's folder cannot be written.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/program_paths.h"

namespace pruvo {
namespace {

TEST(WindowsShotFolder, BesideTheExecutable) {
  EXPECT_EQ(ShotFolder("C:\\Program Files\\Pruvo\\pruvo-screenshot.exe"),
            "C:\\Program Files\\Pruvo\\ScreenShots\\");
  EXPECT_EQ(ShotFolder("C:/tools/pruvo-screenshot.exe"), "C:/tools\\ScreenShots\\");
  EXPECT_EQ(ApplicationTitle("C:\\Tools\\ScreenGrab.Beta.exe"), "Screengrab");
}

TEST(WindowsShotFolder, PicturesWhenTheProgramsFolderIsClosed) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring wide(temp);
  const std::string open(wide.begin(), wide.end());  // the temporary folder's name is ASCII
  EXPECT_TRUE(FolderWritable(open));
  // The probe leaves nothing behind.
  EXPECT_EQ(GetFileAttributesW((wide + L"~pruvo-write-probe.tmp").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ChooseShotFolder(open + "pruvo-screenshot.exe", "C:\\Pictures"),
            open + "ScreenShots\\");

  const std::string missing = open + "no-such-folder\\";
  EXPECT_FALSE(FolderWritable(missing));
  EXPECT_EQ(ChooseShotFolder(missing + "pruvo-screenshot.exe", "C:\\Users\\a\\Pictures"),
            "C:\\Users\\a\\Pictures\\ScreenShots\\");
  EXPECT_EQ(ChooseShotFolder(missing + "pruvo-screenshot.exe", "C:\\Pictures\\"),
            "C:\\Pictures\\ScreenShots\\");
  // No pictures folder known: beside the executable all the same.
  EXPECT_EQ(ChooseShotFolder(missing + "pruvo-screenshot.exe", ""), missing + "ScreenShots\\");
}

}  // namespace
}  // namespace pruvo
