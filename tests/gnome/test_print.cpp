// SPDX-License-Identifier: MIT
// Print through the desktop portal's global shortcuts, which GNOME 48 has and GNOME 43 lacks:
// the program asks for Print, GNOME's settings ask the user once whether to add it, and from
// then on each press of Print is one shot, at this start and the next, without asking again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "tests/gnome/gnome_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kPrint = "ff61";
// GNOME's dialog's face is about 480 by 200 pixels: far more than this.
constexpr size_t kDialogPixels = 20000;
// The top bar's height, where the clock and the remote desktop's indicator come and go.
constexpr int kTopBar = 40;

class GnomePrint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<GnomeSession>(1280, 720); }
  static void TearDownTestSuite() { session_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(session_) << "no GNOME session";
    if (!session_->HasGlobalShortcuts()) {
      GTEST_SKIP() << "this GNOME's portal has no GlobalShortcuts (GNOME 43): Print is bound to "
                      "--shot in Settings there";
    }
  }

  GnomeSession& Session() { return *session_; }
  // The program with its desktop entry installed: GNOME binds shortcuts only for a program it
  // knows by one.
  std::unique_ptr<WaylandProgram> StartProgram() {
    return std::make_unique<WaylandProgram>(
        Session(), [this](const fs::path& path) { Session().InstallDesktopEntry(path); });
  }
  // GNOME's dialog on the screen, which is `still` without it: the box of the light pixels (its
  // face) that were not light before, below the top bar.
  struct Box {
    int left, top, right, bottom;
  };
  std::optional<Box> DialogBox(const HeadlessSession::Picture& still) {
    const auto now = Session().GnomeScreenshot();
    if (now.width != still.width || now.height != still.height) return std::nullopt;
    const auto light = [](uint32_t rgb) {
      return (rgb >> 16 & 0xff) > 0xe0 && (rgb >> 8 & 0xff) > 0xe0 && (rgb & 0xff) > 0xe0;
    };
    Box box{now.width, now.height, -1, -1};
    size_t count = 0;
    for (int y = kTopBar; y < now.height; ++y) {
      for (int x = 0; x < now.width; ++x) {
        const size_t i = static_cast<size_t>(y) * now.width + x;
        if (!light(now.rgb[i]) || light(still.rgb[i])) continue;
        ++count;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
      }
    }
    if (count < kDialogPixels) return std::nullopt;
    return box;
  }
  // Each press of Print is one shot, none late. The shell takes the key for the portal a moment
  // after the binding: until then a press goes nowhere, so Print is pressed until a first shot
  // comes, and counted from there.
  void ExpectEachPressIsOneShot(const WaylandProgram& program) {
    ASSERT_TRUE(Poll(
        [&] {
          Session().PressKeys(kPrint);
          return !program.WaitForShots(1, 3s).empty();
        },
        30s, 0ms))
        << "Print took no shot";
    for (size_t press = 2; press <= 3; ++press) {
      Session().PressKeys(kPrint);
      EXPECT_EQ(program.WaitForShots(press).size(), press);
    }
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(program.Shots().size(), 3u);
  }

 private:
  static std::unique_ptr<GnomeSession> session_;
};

std::unique_ptr<GnomeSession> GnomePrint::session_;

TEST_F(GnomePrint, PrintIsTheProgramsShortcutOnceAddedAndAtTheNextStart) {
  Session().SetScreenshotPermission("yes");
  // With a tray the program's window stays hidden: the screen holds still but for a dialog.
  Session().EnableAppIndicator();
  // GNOME's own screenshot tool holds Print, and the shell would keep the key.
  Session().Check("gsettings set org.gnome.shell.keybindings show-screenshot-ui '[]'");
  const auto still = Session().GnomeScreenshot();
  {
    const auto program = StartProgram();
    ASSERT_TRUE(Poll([&] { return DialogBox(still).has_value(); }, 30s, 300ms))
        << "GNOME did not ask to add the program's shortcut";
    // GNOME does not give the dialog the keyboard (its "Add" mnemonic, Alt+A, went nowhere
    // even after a click on the dialog, most times): its "Add" button is clicked, at the right of
    // its header.
    ASSERT_TRUE(Poll(
        [&] {
          const auto dialog = DialogBox(still);
          if (!dialog) return true;
          Session().Click(dialog->right - 40, dialog->top + 23);
          return Poll([&] { return !DialogBox(still); }, 3s, 300ms);
        },
        30s, 0ms))
        << "the dialog stayed";
    ExpectEachPressIsOneShot(*program);
  }
  // GNOME keeps the key added for the program, and binds it again without a question.
  const auto program = StartProgram();
  ExpectEachPressIsOneShot(*program);
  EXPECT_FALSE(DialogBox(still)) << "GNOME asked again";
}

}  // namespace
}  // namespace pruvo::test
