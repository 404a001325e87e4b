// SPDX-License-Identifier: MIT
// The program through its GNOME Shell extension, on one GNOME session in order. The extension is
// installed for the session answering the program at one path, where each test puts the program
// afresh. With it on: desktop and Active Window shots equal to gnome-screenshot's pictures, the
// pointer's image and the dot at the pointer's place, Remove Task Bar, Print, and the icon in the
// top bar (with the AppIndicator extension's tray on too); last, with it off, the portal and the
// window's note.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "tests/gnome/gnome_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const int kWidth = 1280, kHeight = 720;
using Picture = HeadlessSession::Picture;

Picture ReadShot(const fs::path& path) {
  if (path.extension() == ".png") return ReadPngFile(path);
  const Bmp bmp = ReadBmpFile(path);
  EXPECT_EQ(bmp.bitsPerPixel, 32u);
  return {bmp.width, bmp.height, bmp.rgb};
}

class GnomeExtensionShots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The extension answers the program at the path written in when it is installed.
    std::string folder = (fs::temp_directory_path() / "pruvo-gnome-program-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    programFolder_ = folder;
    session_ = std::make_unique<GnomeSession>(kWidth, kHeight,
                                              GnomeExtension{programFolder_ / "pruvo-screenshot"});
    // The pointer is moved through the top-left corner, where the hot corner would open the
    // overview.
    session_->Check("gsettings set org.gnome.desktop.interface enable-hot-corners false");
    // Each remote desktop session (the keys and the pointer here) shows the shell's sharing
    // indicator in the top bar for some seconds, and moves the bar's icons: one session held
    // throughout keeps them still.
    sharing_ = session_->Start({PRUVO_GNOME_PRESS_KEYS, "wait:900000"}, "sharing.log");
    std::this_thread::sleep_for(1500ms);
  }
  static void TearDownTestSuite() {
    sharing_.Stop();
    session_.reset();
    std::error_code ignored;
    if (!programFolder_.empty()) fs::remove_all(programFolder_, ignored);
  }
  void SetUp() override { ASSERT_TRUE(session_) << "no GNOME session"; }

  static GnomeSession& Session() { return *session_; }
  static std::unique_ptr<WaylandProgram> Start() {
    return std::make_unique<WaylandProgram>(*session_, nullptr,
                                            std::map<std::string, std::string>{}, programFolder_);
  }
  static void Input(const std::string& arguments) {
    Session().Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " " + arguments);
  }
  // The remote desktop moves the pointer by distances: into the top-left corner first, then to
  // the place.
  static std::string MoveTo(int x, int y) {
    return "move:-100000,-100000 move:" + std::to_string(x) + "," + std::to_string(y);
  }
  static Picture GnomeScreenshot(const std::string& options = "") {
    const fs::path path = Session().Folder() / "gnome-screenshot.png";
    std::error_code ignored;
    fs::remove(path, ignored);
    Session().Check("gnome-screenshot " + options + " -f " + ShellQuote(path.string()));
    return ReadPngFile(path);
  }
  // The file the next shot writes: one new file in the shot folder once `fire` has run.
  static Picture NextShot(WaylandProgram& program, const std::function<void()>& fire) {
    const auto old = program.Shots();
    const std::set<fs::path> before(old.begin(), old.end());
    fire();
    for (const fs::path& shot : program.WaitForShots(before.size() + 1)) {
      if (!before.count(shot)) return ReadShot(shot);
    }
    ADD_FAILURE() << "no shot was written";
    return {};
  }
  static Picture ShotOf(WaylandProgram& program) {
    return NextShot(program, [&] {
      const CommandResult shot = program.Shot();
      EXPECT_EQ(shot.status, 0) << shot.output;
    });
  }
  // A shot of a still screen against gnome-screenshot's picture with `options`: the top bar's
  // clock may turn between two pictures, so the shot is one of the two taken around it.
  static void ExpectGnomeScreenshotsPicture(WaylandProgram& program, const std::string& options) {
    const Picture before = GnomeScreenshot(options);
    const Picture shot = ShotOf(program);
    const Picture after = GnomeScreenshot(options);
    ASSERT_EQ(shot.width, before.width) << options;
    ASSERT_EQ(shot.height, before.height) << options;
    EXPECT_EQ(std::min(Mismatches(shot.rgb, before.rgb), Mismatches(shot.rgb, after.rgb)), 0u)
        << options;
  }
  // The shell's shots leave nothing in the pictures or home folder.
  static void ExpectNoPictureLeft() {
    for (const fs::path& folder : {Session().Folder(), Session().Folder() / "Pictures"}) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("Screenshot")) << entry.path();
      }
    }
  }

 private:
  static std::unique_ptr<GnomeSession> session_;
  static fs::path programFolder_;
  static Child sharing_;
};

std::unique_ptr<GnomeSession> GnomeExtensionShots::session_;
fs::path GnomeExtensionShots::programFolder_;
Child GnomeExtensionShots::sharing_;

TEST_F(GnomeExtensionShots, DesktopBmpAndPngAreGnomeScreenshotsPicture) {
  auto program = Start();
  auto widgets = program->Widgets();
  // What the shell tells is offered, and nothing asks the user anything.
  for (const char* control :
       {"rdo_window_item1", "rdo_window_item2", "cb_taskbar", "cb_includecursor",
        "rdo_cursor_item0", "rdo_cursor_item1", "shp_colour"}) {
    EXPECT_TRUE(widgets[control].enabled) << control;
  }
  EXPECT_EQ(widgets["lbl_permissionnote"].text, "");
  ExpectGnomeScreenshotsPicture(*program, "");
  program->Click({"rdo_filetype_item2"});
  ExpectGnomeScreenshotsPicture(*program, "");
  const auto shots = program->Shots();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].extension(), ".bmp");
  EXPECT_EQ(shots[1].extension(), ".png");
  // The icon in the top bar holds the window: it stays hidden.
  EXPECT_FALSE(program->WindowVisible());
  ExpectNoPictureLeft();
  // A later shot paints the screen afresh: a window opened since is in it.
  Child window = Session().Start({PRUVO_GNOME_EXTENSION_CLIENT, "window"}, "window.log");
  std::this_thread::sleep_for(3s);
  ExpectGnomeScreenshotsPicture(*program, "");
}

TEST_F(GnomeExtensionShots, ActiveWindowWithAndWithoutFrameIsGnomeScreenshotsPicture) {
  auto program = Start();
  Child window = Session().Start({PRUVO_GNOME_EXTENSION_CLIENT, "window"}, "window.log");
  // Placed, focused and drawn.
  std::this_thread::sleep_for(3s);
  for (const auto& [item, options] :
       {std::pair{"rdo_window_item1", "-w"}, std::pair{"rdo_window_item2", "-w -B"}}) {
    program->Click({item});
    ExpectGnomeScreenshotsPicture(*program, options);
  }
  // With no window focused the shot takes the whole desktop.
  window.Stop();
  std::this_thread::sleep_for(1s);
  const Picture desktop = ShotOf(*program);
  EXPECT_EQ(desktop.width, kWidth);
  EXPECT_EQ(desktop.height, kHeight);
}

TEST_F(GnomeExtensionShots, CursorImageOnlyWhenAskedAndDotAtThePointersPlace) {
  auto program = Start();
  for (const auto& [x, y] : {std::pair{300, 200}, std::pair{900, 500}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    Input(MoveTo(x, y));
    // Shots of a still screen without a mark, with "Cursor" and with "Dot"; the clock in the top
    // bar may turn meanwhile, and then they are taken again.
    Picture plain, cursor, dot;
    for (int attempt = 0; attempt < 3; ++attempt) {
      program->Click({"rdo_cursor_item0"});
      plain = ShotOf(*program);
      program->Click({"cb_includecursor"});
      cursor = ShotOf(*program);
      program->Click({"rdo_cursor_item1"});
      dot = ShotOf(*program);
      program->Click({"cb_includecursor"});
      if (Difference(plain, ShotOf(*program)).count == 0) break;
    }
    // The pointer's image lies at its place (the arrow's tip) and nowhere else.
    const Box image = Difference(plain, cursor);
    EXPECT_TRUE(!image.Empty() && image.left <= x + 2 && image.right >= x && image.top <= y + 2 &&
                image.bottom >= y && image.right - image.left < 64 && image.bottom - image.top < 64)
        << Describe(image);
    // The dot is 3 x 3 yellow pixels from the pointer's place, without the pointer's image.
    const Box marked = Difference(plain, dot);
    EXPECT_EQ(marked.left, x);
    EXPECT_EQ(marked.top, y);
    EXPECT_EQ(marked.right, x + 2);
    EXPECT_EQ(marked.bottom, y + 2);
    EXPECT_EQ(dot.rgb[size_t(y + 1) * kWidth + x + 1], 0xFFFF00u);
  }
}

TEST_F(GnomeExtensionShots, RemoveTaskBarTakesExactlyTheTopBarsRows) {
  auto program = Start();
  program->Click({"cb_taskbar"});
  const Picture before = GnomeScreenshot();
  const Picture shot = ShotOf(*program);
  const Picture after = GnomeScreenshot();
  ASSERT_EQ(shot.width, kWidth);
  const int bar = kHeight - shot.height;
  // GNOME's top bar: a few dozen rows, black, across the top.
  ASSERT_GT(bar, 16);
  ASSERT_LT(bar, 64);
  for (const Picture* screen : {&before, &after}) {
    EXPECT_EQ(screen->rgb[size_t(bar - 1) * kWidth + 4], 0u);
    EXPECT_NE(screen->rgb[size_t(bar) * kWidth + 4], 0u);
  }
  const std::vector<uint32_t> below(before.rgb.begin() + size_t(bar) * kWidth, before.rgb.end());
  EXPECT_EQ(Mismatches(shot.rgb, below), 0u);
}

TEST_F(GnomeExtensionShots, PrintIsOneFilePerPressAndGnomesAgainOnceTheProgramEnds) {
  auto program = Start();
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    const Picture shot = NextShot(*program, [] { Input("ff61"); });
    EXPECT_EQ(shot.width, kWidth);
    EXPECT_EQ(program->Shots().size(), size_t(press));
  }
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(program->Shots().size(), 3u);
  program.reset();
  // Print opens GNOME's own screenshot UI again, and Escape shuts it. The UI changes much of the
  // screen; the clock turning, a few dozen pixels.
  std::this_thread::sleep_for(1s);
  const Picture plain = GnomeScreenshot();
  const auto changed = [&] { return Mismatches(GnomeScreenshot().rgb, plain.rgb); };
  Input("ff61");
  EXPECT_TRUE(Poll([&] { return changed() > size_t(kWidth) * 10; }, 5s, 200ms))
      << "Print did not open GNOME's screenshot UI";
  Input("ff1b");
  EXPECT_TRUE(Poll([&] { return changed() < size_t(kWidth); }, 5s, 200ms));
}

TEST_F(GnomeExtensionShots, TopBarIconComesTogglesTheWindowAndGoesAloneBesideAppIndicator) {
  // A second tray in the session, which the program's toolkit icon would show in as well.
  Session().EnableAppIndicator();
  Input(MoveTo(640, 400));
  std::this_thread::sleep_for(1s);
  const Picture plain = GnomeScreenshot();
  auto program = Start();
  // What came into the top bar, once it has settled (the bar's other icons may slide aside).
  // The clock in the middle may turn meanwhile, and a slow start (under the sanitizers) would
  // take its digits for the icon: the icon is looked for right of it.
  const int rightOfClock = kWidth * 5 / 8;
  Box icon, last;
  ASSERT_TRUE(Poll(
      [&] {
        last = icon;
        icon = Difference(plain, GnomeScreenshot(), rightOfClock);
        return !icon.Empty() && icon.count == last.count && icon.left == last.left;
      },
      10s, 300ms))
      << "no icon came into the top bar";
  // In the top bar; nothing registered with the AppIndicator's watcher.
  EXPECT_LT(icon.bottom, 40);
  const std::string items = Session().Check(
      "gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path "
      "/StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get "
      "org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems");
  EXPECT_NE(items.find("[]"), std::string::npos) << items;

  // The new icon is the leftmost change: whatever the bar moved aside lies right of it.
  const std::string click =
      MoveTo(icon.left + std::min(8, (icon.right - icon.left) / 2), (icon.top + icon.bottom) / 2) +
      " click " + MoveTo(640, 400);
  EXPECT_FALSE(program->WindowVisible());
  Input(click);
  EXPECT_TRUE(Poll([&] { return program->WindowVisible(); }, 5s, 100ms));
  Input(click);
  EXPECT_TRUE(Poll([&] { return !program->WindowVisible(); }, 5s, 100ms));

  // Once the program ends the bar is as before, from the icon's place on (the clock, left of
  // it, may have turned meanwhile).
  program.reset();
  Box left;
  EXPECT_TRUE(Poll(
      [&] {
        left = Difference(plain, GnomeScreenshot());
        return left.Empty() || left.right < icon.left;
      },
      5s, 200ms))
      << "the icon stayed: " << Describe(left);
}

TEST_F(GnomeExtensionShots, WithTheExtensionOffThePortalTakesTheShotAndTheNoteSaysSo) {
  {
    // Turned off under a running program: a shot says what happened, and the window, whose icon
    // has gone, shows itself.
    auto program = Start();
    Session().SetExtensionEnabled(false);
    const CommandResult shot = program->Shot();
    EXPECT_EQ(shot.status, 1);
    EXPECT_NE(shot.output.find("extension no longer answers"), std::string::npos) << shot.output;
    EXPECT_TRUE(Poll([&] { return program->WindowVisible(); }, 10s, 200ms));
  }
  Session().SetScreenshotPermission("");
  {
    auto program = Start();
    const std::string note = program->Widgets()["lbl_permissionnote"].text;
    EXPECT_NE(note.find("installed but off"), std::string::npos) << note;
    EXPECT_NE(note.find("gnome-extensions enable pruvo-screenshot@pruvo.net"), std::string::npos)
        << note;
    // GNOME's question comes after it.
    EXPECT_GT(note.find("GNOME asks once"), note.find("gnome-extensions enable")) << note;
    EXPECT_FALSE(program->Widgets()["rdo_window_item1"].enabled);
    EXPECT_FALSE(program->Widgets()["cb_taskbar"].enabled);
  }
  Session().SetScreenshotPermission("yes");
  auto program = Start();
  ExpectGnomeScreenshotsPicture(*program, "");
  const std::string note = program->Widgets()["lbl_permissionnote"].text;
  EXPECT_NE(note.find("installed but off"), std::string::npos) << note;
  EXPECT_EQ(note.find("GNOME asks once"), std::string::npos) << note;
  program.reset();
  Session().SetExtensionEnabled(true);
}

}  // namespace
}  // namespace pruvo::test
