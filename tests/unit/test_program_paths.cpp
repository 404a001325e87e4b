// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/program_paths.h"
#include "core/utf8_text.h"

namespace pruvo {
namespace {

TEST(ProgramPaths, ShotFolderAndTitle) {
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

TEST(ProgramPaths, ShotFolderOfAnInstalledProgram) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("pruvo-folders-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "writable");
  fs::create_directories(base / "locked" / "ScreenShots");
  fs::create_directories(base / "locked-with-folder" / "ScreenShots");
  std::ofstream(base / "a-file").put('x');
  const std::string pictures = "/home/someone/Pictures";
  struct Case {
    std::string executable, pictures, expected;
  };
  std::vector<Case> cases = {
      {(base / "writable/prog").string(), pictures, (base / "writable/ScreenShots/").string()},
      // A folder that cannot be written because it is not there, or is no folder at all.
      {"/no/such/folder/prog", pictures, pictures + "/ScreenShots/"},
      {(base / "a-file/prog").string(), pictures + "/", pictures + "/ScreenShots/"},
      // With no pictures folder known the program's own is kept.
      {"/no/such/folder/prog", "", "/no/such/folder/ScreenShots/"},
  };
  // Permission bits hold only for users other than root.
  if (geteuid() != 0) {
    fs::permissions(base / "locked" / "ScreenShots", fs::perms::owner_write,
                    fs::perm_options::remove);
    fs::permissions(base / "locked", fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(base / "locked-with-folder", fs::perms::owner_write, fs::perm_options::remove);
    cases.push_back({(base / "locked/prog").string(), pictures, pictures + "/ScreenShots/"});
    // A ScreenShots folder made writable for its users in a locked program folder is used.
    cases.push_back({(base / "locked-with-folder/prog").string(), pictures,
                     (base / "locked-with-folder/ScreenShots/").string()});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseShotFolder(c.executable, c.pictures), c.expected) << c.executable;
  }
  for (const char* locked : {"locked", "locked/ScreenShots", "locked-with-folder"})
    fs::permissions(base / locked, fs::perms::owner_all, fs::perm_options::add);
  fs::remove_all(base);
}

// One walk of UTF-8 text for every cut: a stray or broken character counts as one, and a cut
// never splits a character.
TEST(Utf8Prefix, NeverSplitsACharacter) {
  EXPECT_EQ(Utf8Prefix("abc", 2), "ab");
  EXPECT_EQ(Utf8Prefix("äöü", 2), "äö");
  EXPECT_EQ(Utf8Prefix("a\xE2\x82", 5), "a\xE2\x82");  // a broken character is kept whole
  EXPECT_EQ(Utf8Prefix("a\xE2"
                       "bc",
                       2),
            "a\xE2");  // a stray lead byte takes nothing after it
}

}  // namespace
}  // namespace pruvo
