// SPDX-License-Identifier: MIT
// Each sway session's /tmp is its own: what one session (its portal, say) leaves there is seen
// by every command the test runs in it and by the program, and by no other session or the test
// itself, while the session's folder is seen by all at the same path.
#include <gtest/gtest.h>

#include "tests/sway/sway_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

TEST(PrivateTmp, SessionsDoNotMeetInTmp) {
  WaylandSession first(640, 480, false);
  WaylandSession second(640, 480, false);
  // Names no other run on the machine makes, removed from the machine's /tmp should they land
  // there.
  const std::string probe = "/tmp/probe-" + first.Folder().filename().string();
  const std::string forProgram = probe + "-program";

  first.Check("echo first > " + probe);
  EXPECT_EQ(first.Check("cat " + probe), "first\n") << "a later command in the same /tmp";
  EXPECT_NE(second.Run("test -e " + probe).status, 0) << "another session's /tmp";
  EXPECT_FALSE(fs::exists(probe)) << "the machine's /tmp";

  // The program, started by the test, reads the /tmp the session's own processes write.
  first.Check("echo program > " + forProgram);
  {
    WaylandProgram program(first);
    EXPECT_EQ(first.Check("cat /proc/" + std::to_string(program.Pid()) + "/root" + forProgram),
              "program\n");
  }

  // The folders are shared: written by the session, read by the test.
  for (const WaylandSession* session : {&first, &second}) {
    const fs::path mark = session->Folder() / "mark";
    session->Check("echo mark > " + mark.string());
    EXPECT_EQ(ReadText(mark), "mark\n");
  }
  std::error_code ignored;
  fs::remove(probe, ignored);
  fs::remove(forProgram, ignored);
}

}  // namespace
}  // namespace pruvo::test
