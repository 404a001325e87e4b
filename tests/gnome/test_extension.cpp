// SPDX-License-Identifier: MIT
// The program's GNOME Shell extension through its interface, on one GNOME session in order. The
// extension is installed for the session with the tests' client (extension_client) as the
// program it answers; the client stands in for the program, and a copy of it at another path for
// any other process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/gnome/gnome_session.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const int kWidth = 1280, kHeight = 720;

// An answer of the client: "ok" and numbers, or "error NAME: message".
struct Answer {
  bool ok = false;
  std::vector<int> values;
  std::string error;  // the D-Bus error's name
  std::string text;
};

Answer Parse(const CommandResult& result) {
  Answer answer;
  answer.text = result.output;
  // The answer's line; Qt may warn on lines of its own.
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line) && !line.starts_with("ok") && !line.starts_with("error ")) {
  }
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "ok") {
    answer.ok = result.status == 0;
    for (int v = 0; in >> v;) answer.values.push_back(v);
  } else if (word == "error") {
    in >> answer.error;
    if (!answer.error.empty() && answer.error.back() == ':') answer.error.pop_back();
  }
  return answer;
}

// The number of times `line` is a line of `text`.
int Lines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int count = 0;
  for (std::string l; std::getline(in, l);) count += l == line;
  return count;
}

// The pixels of `picture` inside `box`, row by row.
std::vector<uint32_t> Within(const HeadlessSession::Picture& picture, const Box& box) {
  std::vector<uint32_t> pixels;
  for (int y = box.top; y <= box.bottom; ++y) {
    for (int x = box.left; x <= box.right; ++x) {
      pixels.push_back(picture.rgb[size_t(y) * picture.width + x]);
    }
  }
  return pixels;
}

// The rows below the top bar (and its clock, which turns each minute).
std::vector<uint32_t> BelowTopBar(const HeadlessSession::Picture& picture) {
  const size_t skip = size_t(std::min(picture.height, 40)) * picture.width;
  return {picture.rgb.begin() + std::min(skip, picture.rgb.size()), picture.rgb.end()};
}

// The picture with its top bar blanked, for comparing two pictures taken a moment apart.
HeadlessSession::Picture TopBarBlanked(HeadlessSession::Picture picture) {
  const size_t bar = size_t(std::min(picture.height, 40)) * picture.width;
  std::fill_n(picture.rgb.begin(), std::min(bar, picture.rgb.size()), 0u);
  return picture;
}

// The rows the interface writes (RGBA, 8 bits each, top to bottom), when the file holds exactly a
// picture of `width` x `height` pixels; an empty picture otherwise.
HeadlessSession::Picture ReadRgbaRows(const fs::path& path, int width, int height) {
  const std::string bytes = ReadText(path);
  HeadlessSession::Picture picture;
  if (width <= 0 || height <= 0 || bytes.size() != size_t(width) * height * 4) return picture;
  picture.width = width;
  picture.height = height;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const auto byte = [&](size_t k) { return uint32_t(uint8_t(bytes[i + k])); };
    picture.rgb.push_back(byte(0) << 16 | byte(1) << 8 | byte(2));
  }
  return picture;
}

class GnomeExtensionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = std::make_unique<GnomeSession>(kWidth, kHeight,
                                              GnomeExtension{PRUVO_GNOME_EXTENSION_CLIENT});
  }
  static void TearDownTestSuite() { session_.reset(); }
  void TearDown() override {
    // The shell says why an extension failed only in its log.
    if (HasFailure()) std::cerr << "shell.log:\n" << Log("shell.log") << "\n";
  }
  void SetUp() override { ASSERT_TRUE(session_) << "no GNOME session"; }

  static GnomeSession& Session() { return *session_; }
  static fs::path File(const std::string& name) { return Session().Folder() / name; }
  static Answer Client(const std::string& arguments,
                       const std::string& client = PRUVO_GNOME_EXTENSION_CLIENT) {
    return Parse(Session().Run(ShellQuote(client) + " " + arguments));
  }
  // The extension's picture, and where it lies and where the pointer was.
  static Answer Capture(const std::string& kind, bool frame, bool pointer,
                        HeadlessSession::Picture* picture) {
    const fs::path path = File("capture.rgba");
    const Answer answer = Client("capture " + kind + (frame ? " true" : " false") +
                                 (pointer ? " true " : " false ") + ShellQuote(path.string()));
    if (answer.ok && picture) {
      *picture = ReadRgbaRows(path, answer.values[2], answer.values[3]);
      EXPECT_GT(picture->width, 0) << "no picture of the size told in " << answer.text << ": "
                                   << fs::file_size(path) << " bytes";
    }
    return answer;
  }
  static HeadlessSession::Picture Desktop(bool pointer = false) {
    HeadlessSession::Picture picture;
    EXPECT_TRUE(Capture("desktop", false, pointer, &picture).ok);
    return picture;
  }
  // gnome-screenshot's picture, with `options`.
  static HeadlessSession::Picture GnomeScreenshot(const std::string& options) {
    const fs::path path = File("gnome-screenshot.png");
    std::error_code ignored;
    fs::remove(path, ignored);
    Session().Check("gnome-screenshot " + options + " -f " + ShellQuote(path.string()));
    return ReadPngFile(path);
  }
  // Ours and gnome-screenshot's picture of the same still screen: the top bar's clock may turn
  // between two pictures, so they are taken again until ours is the same before and after.
  static void ExpectSamePicture(const std::string& kind, bool frame, const std::string& options) {
    size_t mismatches = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      HeadlessSession::Picture before, after;
      ASSERT_TRUE(Capture(kind, frame, false, &before).ok);
      const HeadlessSession::Picture gnome = GnomeScreenshot(options);
      ASSERT_TRUE(Capture(kind, frame, false, &after).ok);
      if (Mismatches(before.rgb, after.rgb) != 0) continue;
      EXPECT_EQ(before.width, gnome.width);
      EXPECT_EQ(before.height, gnome.height);
      mismatches = Mismatches(before.rgb, gnome.rgb);
      if (mismatches == 0) return;
    }
    ADD_FAILURE() << kind << (frame ? " with" : " without") << " frame: " << mismatches
                  << " pixels differ from gnome-screenshot " << options;
  }
  // Moves the pointer to (x, y) by the distance from where the extension says it is: the remote
  // desktop moves it by distances alone. Where it lands is checked against the pointer's image
  // by the pointer's test.
  static void MovePointer(int x, int y) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const Answer where = Capture("desktop", false, false, nullptr);
      ASSERT_TRUE(where.ok) << where.text;
      const int dx = x - where.values[4], dy = y - where.values[5];
      if (dx == 0 && dy == 0) return;
      Input("move:" + std::to_string(dx) + "," + std::to_string(dy));
    }
    FAIL() << "the pointer did not come to " << x << "," << y;
  }
  // Every remote desktop session (the keys and the pointer here) shows the shell's sharing
  // indicator in the top bar, for five seconds at least, and the top bar's icons move left by
  // its width. One session held from before the first picture of the top bar keeps it there and
  // the icons in place.
  static Child HoldSharingIndicator() {
    Child held = Session().Start({PRUVO_GNOME_PRESS_KEYS, "wait:120000"}, "indicator.log");
    std::this_thread::sleep_for(1500ms);
    return held;
  }
  static void Input(const std::string& arguments) {
    Session().Check(ShellQuote(PRUVO_GNOME_PRESS_KEYS) + " " + arguments);
  }
  static std::string Log(const std::string& name) { return ReadText(Session().Folder() / name); }
  static bool Ready(const std::string& log) {
    return Poll([&] { return Lines(Log(log), "ready") == 1; }, 10s, 50ms);
  }

 private:
  static std::unique_ptr<GnomeSession> session_;
};

std::unique_ptr<GnomeSession> GnomeExtensionTest::session_;

TEST_F(GnomeExtensionTest, IsOnFromTheStartAndTurnsOffAndOn) {
  ASSERT_TRUE(Session().ExtensionAnswers());
  // The version is for anyone to read: it shows no pixels.
  EXPECT_NE(Session()
                .Check("gdbus call --session --dest net.pruvo.ScreenShot.GnomeShell "
                       "--object-path /net/pruvo/ScreenShot/GnomeShell --method "
                       "org.freedesktop.DBus.Properties.Get net.pruvo.ScreenShot.GnomeShell "
                       "Version")
                .find("<uint32 2>"),
            std::string::npos);
  Session().SetExtensionEnabled(false);
  const Answer off = Client("topbar");
  EXPECT_EQ(off.error, "org.freedesktop.DBus.Error.ServiceUnknown") << off.text;
  Session().SetExtensionEnabled(true);
  EXPECT_TRUE(Client("topbar").ok);
}

TEST_F(GnomeExtensionTest, DesktopIsGnomeScreenshotsPicture) {
  HeadlessSession::Picture picture;
  const Answer answer = Capture("desktop", false, false, &picture);
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(std::vector<int>(answer.values.begin(), answer.values.begin() + 4),
            (std::vector<int>{0, 0, kWidth, kHeight}));
  EXPECT_EQ(picture.width, kWidth);
  EXPECT_EQ(picture.height, kHeight);
  ExpectSamePicture("desktop", false, "");
}

TEST_F(GnomeExtensionTest, TopBarIsTheTopBarsRows) {
  const Answer bar = Client("topbar");
  ASSERT_TRUE(bar.ok) << bar.text;
  ASSERT_EQ(bar.values.size(), 4u);
  EXPECT_EQ(bar.values[0], 0);
  EXPECT_EQ(bar.values[1], 0);
  EXPECT_EQ(bar.values[2], kWidth);
  const int height = bar.values[3];
  ASSERT_GT(height, 10);
  ASSERT_LT(height, 80);
  // The bar is one colour at its left end, down to its last row and no further.
  const HeadlessSession::Picture desktop = Desktop();
  const uint32_t bar_colour = desktop.rgb[0];
  for (int y = 0; y < height; ++y) EXPECT_EQ(desktop.rgb[size_t(y) * kWidth], bar_colour) << y;
  EXPECT_NE(desktop.rgb[size_t(height) * kWidth], bar_colour);
}

TEST_F(GnomeExtensionTest, WindowWithoutFocusIsAnError) {
  EXPECT_EQ(Capture("window", true, false, nullptr).error,
            "net.pruvo.ScreenShot.GnomeShell.Error.NoWindow");
}

TEST_F(GnomeExtensionTest, WindowWithAndWithoutFrameIsGnomeScreenshotsPicture) {
  Child window = Session().Start({PRUVO_GNOME_EXTENSION_CLIENT, "window"}, "window.log");
  ASSERT_TRUE(Poll([] { return Capture("window", true, false, nullptr).ok; }, 15s, 200ms))
      << Log("window.log");
  // Let it settle where the shell places it.
  std::this_thread::sleep_for(1s);
  HeadlessSession::Picture framed, bare;
  const Answer withFrame = Capture("window", true, false, &framed);
  const Answer withoutFrame = Capture("window", false, false, &bare);
  ASSERT_TRUE(withFrame.ok && withoutFrame.ok);
  EXPECT_EQ(withFrame.values[2], framed.width);
  EXPECT_EQ(withFrame.values[3], framed.height);
  EXPECT_EQ(withoutFrame.values[2], bare.width);
  EXPECT_GE(withFrame.values[2], withoutFrame.values[2]);
  ExpectSamePicture("window", true, "-w");
  ExpectSamePicture("window", false, "-w -B");
  window.Stop();
  EXPECT_TRUE(Poll(
      [] {
        return Capture("window", true, false, nullptr).error ==
               "net.pruvo.ScreenShot.GnomeShell.Error.NoWindow";
      },
      10s, 100ms));
}

TEST_F(GnomeExtensionTest, PointerIsDrawnOnlyWhenAskedAndItsPlaceTold) {
  // So that the two pictures differ in the pointer alone.
  Child indicator = HoldSharingIndicator();
  for (const auto& [x, y] : {std::pair{300, 200}, std::pair{900, 500}}) {
    MovePointer(x, y);
    HeadlessSession::Picture without, with;
    const Answer plain = Capture("desktop", false, false, &without);
    const Answer pointed = Capture("desktop", false, true, &with);
    ASSERT_TRUE(plain.ok && pointed.ok);
    EXPECT_EQ(plain.values[4], x);
    EXPECT_EQ(plain.values[5], y);
    EXPECT_EQ(pointed.values[4], x);
    EXPECT_EQ(pointed.values[5], y);
    // The pointer's image lies at its place and nowhere else (below the top bar, whose clock may
    // turn between the two pictures).
    const Box box = Difference(TopBarBlanked(without), TopBarBlanked(with));
    ASSERT_FALSE(box.Empty()) << "no pointer drawn at " << x << "," << y;
    EXPECT_LE(box.left, x + 2);
    EXPECT_GE(box.right, x);
    EXPECT_LE(box.top, y + 2);
    EXPECT_GE(box.bottom, y);
    EXPECT_LT(box.right - box.left, 64);
    EXPECT_LT(box.bottom - box.top, 64);
  }
}

TEST_F(GnomeExtensionTest, BadCallsAreErrorsAndTheShellKeepsRunning) {
  const fs::path untouched = File("untouched.png");
  Session().Check("printf kept >" + ShellQuote(untouched.string()));
  const struct {
    std::string arguments;
  } cases[] = {
      {"capture screen false false " + ShellQuote(File("unknown.png").string())},
      {"capture desktop false false " + ShellQuote("read-only:" + untouched.string())},
      {"capture desktop false false broken-pipe"},
      {"capture window true false broken-pipe"},
  };
  for (const auto& c : cases) {
    const Answer answer = Client(c.arguments);
    EXPECT_EQ(answer.error, "org.freedesktop.DBus.Error.InvalidArgs") << c.arguments << "\n"
                                                                      << answer.text;
  }
  EXPECT_EQ(ReadText(untouched), "kept");
  EXPECT_TRUE(Session().ShellAnswers());
  EXPECT_TRUE(Session().ExtensionAnswers());
  EXPECT_TRUE(Capture("desktop", false, false, nullptr).ok);
}

TEST_F(GnomeExtensionTest, OtherProcessesAreDeniedAndGetNoByte) {
  // The client itself from another path.
  const fs::path other = File("other-client");
  fs::copy_file(PRUVO_GNOME_EXTENSION_CLIENT, other);
  Session().GiveToSessionUser(other);
  const fs::path picture = File("denied.png");
  for (const std::string& arguments :
       {"capture desktop false false " + ShellQuote(picture.string()),
        "capture window true true " + ShellQuote(picture.string()), std::string("topbar"),
        std::string("hold print"), std::string("hold tray tip")}) {
    EXPECT_EQ(Client(arguments, other.string()).error, "org.freedesktop.DBus.Error.AccessDenied")
        << arguments;
  }
  EXPECT_EQ(fs::file_size(picture), 0u);
  // And a tool of the desktop's own.
  const CommandResult gdbus = Session().Run(
      "gdbus call --session --dest net.pruvo.ScreenShot.GnomeShell --object-path "
      "/net/pruvo/ScreenShot/GnomeShell --method net.pruvo.ScreenShot.GnomeShell.TopBar");
  EXPECT_NE(gdbus.status, 0);
  EXPECT_NE(gdbus.output.find("AccessDenied"), std::string::npos) << gdbus.output;
}

TEST_F(GnomeExtensionTest, PrintAndTrayAreTheirCallersAloneAndGoWithThem) {
  Child indicator = HoldSharingIndicator();
  const HeadlessSession::Picture plain = Desktop();
  Child print = Session().Start({PRUVO_GNOME_EXTENSION_CLIENT, "hold", "print"}, "print.log");
  ASSERT_TRUE(Ready("print.log")) << Log("print.log");
  Child tray = Session().Start({PRUVO_GNOME_EXTENSION_CLIENT, "hold", "tray", "Pruvo ScreenShot"},
                               "tray.log");
  ASSERT_TRUE(Ready("tray.log")) << Log("tray.log");

  // One PrintPressed for each press, to the taker alone; GNOME's screenshot UI stays shut.
  Input("ff61 ff61 ff61");
  EXPECT_TRUE(Poll([&] { return Lines(Log("print.log"), "PrintPressed") == 3; }, 5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Lines(Log("print.log"), "PrintPressed"), 3);
  EXPECT_EQ(Lines(Log("tray.log"), "PrintPressed"), 0);

  // The icon is what came into the top bar; a click on it is the tray's caller's alone.
  const HeadlessSession::Picture withIcon = Desktop();
  const Box icon = Difference(plain, withIcon);
  ASSERT_FALSE(icon.Empty()) << "no icon in the top bar";
  const int barHeight = Client("topbar").values.at(3);
  EXPECT_LT(icon.bottom, barHeight);
  EXPECT_GT(icon.left, kWidth / 2);
  MovePointer((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
  Input("move:0,0 click");
  EXPECT_TRUE(Poll([&] { return Lines(Log("tray.log"), "TrayActivated") == 1; }, 5s))
      << Log("tray.log");
  EXPECT_EQ(Lines(Log("print.log"), "TrayActivated"), 0);
  MovePointer(640, 400);

  // The icon goes with its caller.
  tray.Stop();
  EXPECT_TRUE(Poll([&] { return Within(Desktop(), icon) == Within(plain, icon); }, 5s, 200ms))
      << "the icon stayed";

  // Print is GNOME's again once its taker has gone: its screenshot UI opens, and Escape shuts
  // it.
  print.Stop();
  std::this_thread::sleep_for(500ms);
  Input("ff61");
  EXPECT_TRUE(
      Poll([&] { return Mismatches(Desktop().rgb, plain.rgb) > size_t(kWidth * 10); }, 5s, 200ms))
      << "Print did not open GNOME's screenshot UI";
  Input("ff1b");
  EXPECT_TRUE(Poll([&] { return BelowTopBar(Desktop()) == BelowTopBar(plain); }, 5s, 200ms))
      << "the screenshot UI stayed open";
}

TEST_F(GnomeExtensionTest, ReleasedPrintAndHiddenIconAreGoneWhileTheCallerRuns) {
  Child indicator = HoldSharingIndicator();
  const HeadlessSession::Picture plain = Desktop();
  Child caller = Session().Start(
      {PRUVO_GNOME_EXTENSION_CLIENT, "hold", "print", "tray", "tip", "release", "hide"},
      "released.log");
  ASSERT_TRUE(Ready("released.log")) << Log("released.log");
  EXPECT_EQ(BelowTopBar(Desktop()), BelowTopBar(plain));
  Input("ff61");
  EXPECT_TRUE(
      Poll([&] { return Mismatches(Desktop().rgb, plain.rgb) > size_t(kWidth * 10); }, 5s, 200ms))
      << "Print did not open GNOME's screenshot UI";
  Input("ff1b");
  EXPECT_EQ(Lines(Log("released.log"), "PrintPressed"), 0);
  EXPECT_TRUE(Poll([&] { return BelowTopBar(Desktop()) == BelowTopBar(plain); }, 5s, 200ms));
  // No icon: the top bar's right half is as it was.
  const Box rightHalf{kWidth / 2 + 100, 0, kWidth - 1, 20};
  EXPECT_EQ(Within(Desktop(), rightHalf), Within(plain, rightHalf));
}

TEST_F(GnomeExtensionTest, TurningOffUndoesPrintAndTheIcon) {
  Child indicator = HoldSharingIndicator();
  const HeadlessSession::Picture plain = Desktop();
  Child holder = Session().Start(
      {PRUVO_GNOME_EXTENSION_CLIENT, "hold", "print", "tray", "Pruvo ScreenShot"}, "holder.log");
  ASSERT_TRUE(Ready("holder.log")) << Log("holder.log");
  const Box icon = Difference(plain, Desktop());
  ASSERT_FALSE(icon.Empty()) << "no icon in the top bar";
  Session().SetExtensionEnabled(false);
  Input("ff61");
  HeadlessSession::Picture screen;
  bool opened = false;
  // The screenshot UI's picture comes from the shell, which the extension no longer answers
  // for: gnome-screenshot's is used here.
  Poll(
      [&] {
        screen = GnomeScreenshot("");
        opened = Mismatches(screen.rgb, plain.rgb) > size_t(kWidth * 10);
        return opened;
      },
      5s, 200ms);
  EXPECT_TRUE(opened) << "Print did not open GNOME's screenshot UI";
  Input("ff1b");
  EXPECT_EQ(Lines(Log("holder.log"), "PrintPressed"), 0);
  Session().SetExtensionEnabled(true);
  // The clock may have turned: of the top bar only the icon's place is compared.
  const HeadlessSession::Picture now = Desktop();
  EXPECT_EQ(BelowTopBar(now), BelowTopBar(plain)) << "the screenshot UI stayed open";
  EXPECT_EQ(Within(now, icon), Within(plain, icon)) << "the icon stayed";
}

}  // namespace
}  // namespace pruvo::test
