// SPDX-License-Identifier: MIT
// The installed package on the headless sway: the menu entry's command starts the program as a
// Wayland client, `pruvo-screenshot --shot` (what Print is bound to there) takes a shot through
// the desktop portal, and the shot goes to the user's pictures folder.
#include <unistd.h>

#include "tests/package/installed_entry.h"
#include "tests/sway/sway_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(InstalledPackage, MenuEntryStartsTheProgramOnWaylandAndItsShotGoesToPictures) {
  WaylandSession session(800, 600);
  ChildOptions options;
  options.deathSignal = SIGTERM;
  Child program(command, session.Environment(), (session.Folder() / "program.log").string(),
                session.Folder().string(), options);

  // --shot answers 1 until the program has taken its name on the session bus, then 0 once the
  // shot is written.
  CommandResult shot;
  Poll(
      [&] {
        shot = session.Run("pruvo-screenshot --shot");
        return shot.status == 0;
      },
      30s, 500ms);
  ASSERT_EQ(shot.status, 0) << shot.output << ReadText(session.Folder() / "program.log");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(session.Folder() / "Pictures/ScreenShots"))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".bmp");
  EXPECT_GE(fs::file_size(files[0]), 800u * 600u * 4u);
}

}  // namespace
}  // namespace pruvo::test
