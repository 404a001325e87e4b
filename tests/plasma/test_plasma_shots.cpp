// SPDX-License-Identifier: MIT
// Shots on a headless Plasma session, compared with spectacle's pictures of the same still
// screen: through the desktop portal, and through KWin's own screenshots where the installed
// desktop entry allows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/plasma/plasma_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;

// Where two pictures of one size differ: the bounding box of the differing pixels, empty when
// they are equal.
struct Difference {
  int count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// `slack` is the difference per channel that still counts as equal.
Difference Compare(const std::vector<uint32_t>& got, const HeadlessSession::Picture& want,
                   int slack = 0) {
  Difference d;
  if (got.size() != want.rgb.size()) {
    d.count = -1;
    return d;
  }
  for (size_t i = 0; i < got.size(); ++i) {
    bool same = true;
    for (int shift : {0, 8, 16}) {
      same =
          same && std::abs(int(got[i] >> shift & 0xFF) - int(want.rgb[i] >> shift & 0xFF)) <= slack;
    }
    if (same) continue;
    const int x = int(i % want.width), y = int(i / want.width);
    ++d.count;
    d.left = std::min(d.left, x), d.right = std::max(d.right, x);
    d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
  }
  return d;
}

class PlasmaShots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = std::make_unique<PlasmaSession>(1280, 720);
    session_->ShowPattern();
    // The active window, which holds still, unlike the program's own, whose name field counts
    // the time.
    session_->ShowPattern("301x203");
  }
  static void TearDownTestSuite() { session_.reset(); }

  // The one shot `program` takes with --shot, read back.
  static Bmp ShotOf(const WaylandProgram& program) {
    const size_t before = program.Shots().size();
    const CommandResult shot = program.Shot();
    EXPECT_EQ(shot.status, 0) << shot.output;
    const auto shots = program.WaitForShots(before + 1);
    EXPECT_EQ(shots.size(), before + 1);
    return shots.empty() ? Bmp{} : ReadBmpFile(shots.back());
  }

  static std::unique_ptr<PlasmaSession> session_;
};

std::unique_ptr<PlasmaSession> PlasmaShots::session_;

// A fresh account has no pictures folder, where Plasma's portal saves its picture: the program
// makes it first, and the shot is the screen, pointer aside.
TEST_F(PlasmaShots, PortalShotOnFreshAccount) {
  const fs::path pictures = session_->Folder() / "Pictures";
  ASSERT_FALSE(fs::exists(pictures));
  WaylandProgram program(*session_);
  const auto reference = session_->Spectacle("-f");
  const Bmp bmp = ShotOf(program);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 720);
  const Difference d = Compare(bmp.rgb, reference);
  // The portal draws the pointer in; spectacle leaves it out.
  EXPECT_LE(d.right - d.left, 64) << d.count;
  EXPECT_LE(d.bottom - d.top, 64) << d.count;
  EXPECT_TRUE(fs::is_directory(pictures));
}

// Through the portal, an Active Window shot is the portal's picture cropped to the place KWin
// tells: the window's own area is spectacle's picture of it, pointer aside; with its frame it
// is taller.
TEST_F(PlasmaShots, PortalActiveWindowIsCroppedToIt) {
  WaylandProgram program(*session_);
  EXPECT_FALSE(program.Widgets()["cb_includecursor"].enabled);
  program.Click({"rdo_window_item2"});
  const auto client = session_->Spectacle("-a -e");
  Bmp bmp = ShotOf(program);
  ASSERT_EQ(bmp.width, client.width);
  ASSERT_EQ(bmp.height, client.height);
  const Difference d = Compare(bmp.rgb, client);
  EXPECT_LE(d.right - d.left, 64) << d.count;
  EXPECT_LE(d.bottom - d.top, 64) << d.count;

  // Breeze's frame is its title bar: no side borders.
  program.Click({"rdo_window_item1"});
  bmp = ShotOf(program);
  EXPECT_GE(bmp.width, client.width);
  EXPECT_GT(bmp.height, client.height);
  EXPECT_LT(bmp.height, 720);
}

// With the desktop entry that authorises it, the program takes KWin's own pictures: the same as
// spectacle's, which come from KWin as well, for the desktop and for the active window with and
// without its frame; the pointer is in them only when the cursor marker asks for its image.
TEST_F(PlasmaShots, KWinScreenshots) {
  WaylandProgram program(*session_,
                         [](const fs::path& path) { session_->AuthoriseScreenShot2(path); });
  auto widgets = program.Widgets();
  EXPECT_TRUE(widgets["cb_includecursor"].enabled);
  EXPECT_TRUE(widgets["rdo_cursor_item0"].enabled);
  EXPECT_FALSE(widgets["rdo_cursor_item1"].enabled);
  EXPECT_NE(widgets["rdo_cursor_item1"].text, "");

  const auto desktop = session_->Spectacle("-f");
  Bmp bmp = ShotOf(program);
  ASSERT_EQ(bmp.width, 1280);
  ASSERT_EQ(bmp.height, 720);
  EXPECT_EQ(Compare(bmp.rgb, desktop).count, 0);

  struct Case {
    const char* item;
    const char* spectacle;
    bool frame;
  };
  for (const Case& c :
       {Case{"rdo_window_item1", "-a", true}, Case{"rdo_window_item2", "-a -e", false}}) {
    SCOPED_TRACE(c.item);
    program.Click({c.item});
    const auto window = session_->Spectacle(c.spectacle);
    bmp = ShotOf(program);
    ASSERT_EQ(bmp.width, window.width);
    ASSERT_EQ(bmp.height, window.height);
    EXPECT_EQ(bmp.width > 301, c.frame);
    EXPECT_EQ(bmp.height > 203, c.frame);
    // The frame's rounded edges and shadow carry alpha; spectacle's file keeps it apart from the
    // colour, which may differ by a rounding from KWin's, by more where the alpha is faint. A
    // shifted or skewed picture differs almost everywhere.
    const Difference d = Compare(bmp.rgb, window, 1);
    EXPECT_LE(d.count, window.width * window.height / 1000)
        << d.left << "," << d.top << " " << d.right << "," << d.bottom;
  }

  // "Include Cursor Position" with the cursor marker: KWin draws the pointer in, as spectacle's
  // -p has it, and nothing else changes.
  program.Click({"rdo_window_item0", "cb_includecursor"});
  const auto withPointer = session_->Spectacle("-f -p");
  bmp = ShotOf(program);
  EXPECT_EQ(Compare(bmp.rgb, withPointer).count, 0);
  const Difference pointer = Compare(bmp.rgb, session_->Spectacle("-f"));
  EXPECT_GT(pointer.count, 20);
  EXPECT_LE(pointer.right - pointer.left, 64);
}

// Print is the program's global shortcut through the portal: each press is one shot. The tray
// icon shows and hides the window.
TEST_F(PlasmaShots, PrintThroughGlobalShortcut) {
  WaylandProgram program(*session_);
  // The portal registers the shortcut with kglobalaccel a moment after the program starts.
  const std::string infos =
      "gdbus call --session --dest org.kde.kglobalaccel --object-path "
      "/component/pruvo_screenshot --method "
      "org.kde.kglobalaccel.Component.allShortcutInfos";
  ASSERT_TRUE(
      Poll([&] { return session_->Run(infos).output.find("print-screen") != std::string::npos; },
           std::chrono::seconds(5)));
  for (size_t press = 1; press <= 3; ++press) {
    session_->InvokeShortcut("pruvo_screenshot", "print-screen");
    EXPECT_EQ(program.WaitForShots(press).size(), press);
  }
  // No shot comes late.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(program.Shots().size(), 3u);

  // The tray icon is in kded's watcher: its Activate shows the window, and hides it again.
  program.ShowWindow();
  program.ActivateTrayItem();
  EXPECT_TRUE(Poll([&] { return !program.WindowVisible(); }, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace pruvo::test
