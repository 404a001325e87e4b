// SPDX-License-Identifier: MIT
// The installed package on the X11 test desktop: the menu entry's command starts the program,
// Print Screen takes a shot, and the shot goes to the user's pictures folder (the program's
// own folder, /usr/bin, is not the user's to write).
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/desktop/harness.h"
#include "tests/package/installed_entry.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(InstalledPackage, MenuEntryStartsTheProgramOnX11AndItsShotGoesToPictures) {
  VirtualDesktop desktop({1024, 768, 24});
  // Root could write /usr/bin: the program runs as a user without rights, as users run it, with
  // a home of its own.
  struct Home {
    fs::path path;
    ~Home() { RemoveTestFolder(path, ::testing::Test::HasFailure()); }
  } folder;
  char name[] = "/tmp/pruvo-package-home-XXXXXX";
  folder.path = mkdtemp(name);
  const fs::path home = folder.path;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  }
  auto env = desktop.Environment();
  env["HOME"] = home.string();
  env["XDG_RUNTIME_DIR"] = home.string();
  Child program(command, env, (home / "program.log").string(), home.string());
  // Ready once its tray icon, made after the key watch, has a window.
  ASSERT_TRUE(desktop.WaitFor("xdotool search --pid " + std::to_string(program.Pid()), 15s))
      << ReadText(home / "program.log");

  desktop.PressPrintScreen();
  const fs::path shots = home / "Pictures/ScreenShots";
  std::vector<fs::path> files;
  Poll(
      [&] {
        std::error_code ignored;
        files.clear();
        for (const auto& entry : fs::directory_iterator(shots, ignored))
          files.push_back(entry.path());
        return !files.empty() && fs::file_size(files[0], ignored) >= 1024u * 768u * 3u;
      },
      10s, 100ms);
  ASSERT_EQ(files.size(), 1u) << ReadText(home / "program.log");
  EXPECT_EQ(files[0].extension(), ".bmp");
  EXPECT_GE(fs::file_size(files[0]), 1024u * 768u * 3u);
  EXPECT_FALSE(fs::exists("/usr/bin/ScreenShots"));
}

}  // namespace
}  // namespace pruvo::test
