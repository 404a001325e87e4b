// SPDX-License-Identifier: MIT
// The program on one GNOME session, in order: with no tray (stock GNOME has no watcher) and
// GNOME's question whether programs may take screenshots not yet asked, then answered "no";
// with the AppIndicator extension's tray; shots once allowed, compared with gnome-screenshot's
// picture; shots while the question is open, and once it is answered "Allow"; and last, the
// portal gone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "tests/gnome/gnome_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kAllowCommand = "SetPermission screenshot true screenshot '' \"['yes']\"";

class GnomeDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<GnomeSession>(1280, 720); }
  static void TearDownTestSuite() { session_.reset(); }
  void SetUp() override { ASSERT_TRUE(session_) << "no GNOME session"; }

  GnomeSession& Session() { return *session_; }
  // GNOME's portal puts its pictures in the pictures folder, else the home folder; each goes
  // with its shot.
  void ExpectNoPortalPictureLeft() {
    for (const fs::path& folder : {Session().Folder(), Session().Folder() / "Pictures"}) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("Screenshot")) << entry.path();
      }
    }
  }
  // Widget `name` as the window has it, waiting for the window to show itself.
  static WaylandProgram::Widget Shown(WaylandProgram& program, const std::string& name) {
    EXPECT_TRUE(Poll([&] { return program.WindowVisible(); }, 10s, 100ms));
    return program.Widgets()[name];
  }
  // --shot fails with `report`: the running copy shows it, and no file is written.
  static void ExpectFailedShot(WaylandProgram& program, const std::string& report) {
    const auto start = std::chrono::steady_clock::now();
    const CommandResult shot = program.Shot();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a shot must not hang";
    EXPECT_EQ(shot.status, 1);
    EXPECT_NE(shot.output.find(report.substr(0, 40)), std::string::npos) << shot.output;
    const auto shown = program.FailureReport();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->find(report), std::string::npos) << *shown;
    EXPECT_TRUE(program.Shots().empty());
  }

 private:
  static std::unique_ptr<GnomeSession> session_;
};

std::unique_ptr<GnomeSession> GnomeDesktop::session_;

TEST_F(GnomeDesktop, WithoutATrayTheWindowShowsItselfQuietlyWithTheQuestionNoted) {
  Session().SetScreenshotPermission("");
  WaylandProgram program(Session());
  const auto note = Shown(program, "lbl_permissionnote");
  EXPECT_TRUE(note.visible);
  EXPECT_NE(note.text.find("GNOME asks once whether programs may take screenshots"),
            std::string::npos)
      << note.text;
  // The toolkit's complaint about a tray signal that Wayland lacks does not come.
  const std::string log = program.Log();
  EXPECT_EQ(log.find("systemTrayWindowChanged"), std::string::npos) << log;
  EXPECT_EQ(log.find("qt.core.qobject.connect"), std::string::npos) << log;
}

TEST_F(GnomeDesktop, RefusedShotSaysHowToAllowScreenshots) {
  Session().SetScreenshotPermission("no");
  WaylandProgram program(Session());
  EXPECT_NE(Shown(program, "lbl_permissionnote").text.find("does not let programs"),
            std::string::npos);
  ExpectFailedShot(program, "GNOME refused the screenshot");
  EXPECT_NE(program.FailureReport()->find(kAllowCommand), std::string::npos);
}

TEST_F(GnomeDesktop, AppIndicatorTrayHoldsTheIconThatTogglesTheWindow) {
  Session().EnableAppIndicator();
  WaylandProgram program(Session());
  // A tray is there: the window stays hidden until the icon is clicked.
  std::this_thread::sleep_for(4s);
  EXPECT_FALSE(program.WindowVisible());
  program.ActivateTrayItem();
  EXPECT_TRUE(Poll([&] { return program.WindowVisible(); }, 5s, 100ms));
  program.ActivateTrayItem();
  EXPECT_TRUE(Poll([&] { return !program.WindowVisible(); }, 5s, 100ms));
}

TEST_F(GnomeDesktop, AllowedShotIsGnomeScreenshotsPicture) {
  // With a tray the window stays hidden, and the screen still.
  Session().EnableAppIndicator();
  Session().SetScreenshotPermission("yes");
  WaylandProgram program(Session());
  // The clock in the top bar may turn over between two pictures: the shot is one of the two
  // gnome-screenshot takes around it.
  const auto before = Session().GnomeScreenshot();
  ASSERT_EQ(before.width, 1280);
  ASSERT_EQ(before.height, 720);
  const CommandResult shot = program.Shot();
  ASSERT_EQ(shot.status, 0) << shot.output;
  const auto after = Session().GnomeScreenshot();
  const auto shots = program.WaitForShots(1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(std::regex_match(shots[0].filename().string(), std::regex(" \\S+ \\S+ 0 \\.bmp")))
      << shots[0].filename();
  const Bmp bmp = ReadBmpFile(shots[0]);
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 720);
  EXPECT_EQ(std::min(Mismatches(bmp.rgb, before.rgb), Mismatches(bmp.rgb, after.rgb)), 0u);
  ExpectNoPortalPictureLeft();
  // Nothing to ask the user once it is allowed.
  EXPECT_EQ(program.Widgets()["lbl_permissionnote"].text, "");
}

// While the question is open no request gets an answer: each shot says so in moments rather
// than wait. Once it is answered "Allow", the next shot goes through, and nothing of the
// unanswered ones is left behind.
TEST_F(GnomeDesktop, UnansweredShotsSayWhereToAnswerAndAllowLetsTheNextThrough) {
  Session().SetScreenshotPermission("");
  WaylandProgram program(Session());
  for (int shot = 0; shot < 2; ++shot) {
    SCOPED_TRACE(shot);
    ExpectFailedShot(program,
                     "Answer \"Allow\" in its question \"Allow Applications to Take "
                     "Screenshots?\"");
    EXPECT_NE(program.Widgets()["lbl_permissionnote"].text.find("GNOME asks once"),
              std::string::npos);
  }
  Session().AnswerAllow();
  EXPECT_TRUE(Poll(
      [&] {
        return Session()
                   .Run(
                       "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
                       "--object-path /org/freedesktop/impl/portal/PermissionStore --method "
                       "org.freedesktop.impl.portal.PermissionStore.Lookup screenshot screenshot")
                   .output.find("'yes'") != std::string::npos;
      },
      5s, 100ms));
  const CommandResult shot = program.Shot();
  EXPECT_EQ(shot.status, 0) << shot.output;
  const auto shots = program.WaitForShots(1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(ReadBmpFile(shots[0]).width, 1280);
  EXPECT_EQ(program.Widgets()["lbl_permissionnote"].text, "");
  std::this_thread::sleep_for(1s);
  ExpectNoPortalPictureLeft();
}

TEST_F(GnomeDesktop, ShotWithThePortalGoneIsAFailureReport) {
  Session().SetScreenshotPermission("yes");
  WaylandProgram program(Session());
  Session().RemovePortal();
  ExpectFailedShot(program, "No screenshot portal is available");
}

}  // namespace
}  // namespace pruvo::test
