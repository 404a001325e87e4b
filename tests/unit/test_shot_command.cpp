// SPDX-License-Identifier: MIT
// The shot command and the capture against a display of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/exceptions.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/png/png_writer.h"
#include "shot/capture.h"
#include "shot/shot_command.h"
#include "tests/support/fake_capture_path.h"
#include "tests/support/fixed_controls.h"
#include "tests/support/format_files.h"

namespace pruvo {
namespace {

namespace fs = std::filesystem;

using test::FakeCapturePath;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Records the button's states and refreshes the name middle as the window would.
class FakeControls : public FixedShotControls {
 public:
  FakeControls() { middle = "12.00.00 05-15-09 0"; }
  int refreshes = 0;
  std::function<int()> count;
  std::vector<bool> buttonHistory;

  void SetShotButtonEnabled(bool enabled) override {
    buttonEnabled = enabled;
    buttonHistory.push_back(enabled);
  }
  void RefreshLiveStatus() override {
    ++refreshes;
    middle = "12.00.01 05-15-09 " + std::to_string(count());
  }
};

// The rectangle of the desktop a shot covers.
Rect CoveredRect(const ShotControls& controls, FakeCapturePath& display) {
  TBitmap bitmap = display.NewBitmap();
  CaptureScreen(bitmap, controls, display);
  return display.lastSource;
}

TEST(CoveredRect, TaskBarComesOffTheEdgeItIsDockedAt) {
  struct Case {
    Rect bar;
    Rect expected;
  };
  const Case cases[] = {
      {{0, 1040, 1920, 1080}, {0, 0, 1920, 1040}},  // bottom
      {{0, 0, 1920, 40}, {0, 40, 1920, 1080}},      // top
      {{0, 0, 60, 1080}, {60, 0, 1920, 1080}},      // left
      {{1860, 0, 1920, 1080}, {0, 0, 1860, 1080}},  // right
  };
  FakeCapturePath display;
  FakeControls controls;
  controls.removeTaskBar = true;
  for (const Case& c : cases) {
    display.taskBar = c.bar;
    EXPECT_EQ(CoveredRect(controls, display), c.expected);
  }
  display.taskBar.reset();
  EXPECT_EQ(CoveredRect(controls, display), display.root);
  // Removal does nothing for window shots.
  display.taskBar = Rect{0, 1040, 1920, 1080};
  controls.source = Source::WindowWithoutFrame;
  EXPECT_EQ(CoveredRect(controls, display), display.client);
}

TEST(CaptureScreen, SourcesAndWhatStaysWhite) {
  FakeCapturePath display;
  FakeControls controls;
  TBitmap bitmap = display.NewBitmap();

  controls.source = Source::WindowWithFrame;
  CaptureScreen(bitmap, controls, display);
  ASSERT_EQ(bitmap.Width(), 416);
  ASSERT_EQ(bitmap.Height(), 338);
  EXPECT_EQ(bitmap.GetPixel(0, 0), uint32_t(92 + 4096 * 20));

  // A maximised window's frame reaches beyond the screen: what lies outside stays white.
  display.frame = {-8, -8, 1928, 1088};
  TBitmap maximised = display.NewBitmap();
  CaptureScreen(maximised, controls, display);
  ASSERT_EQ(maximised.Width(), 1936);
  EXPECT_EQ(maximised.GetPixel(0, 0), maximised.WhiteValue());
  EXPECT_EQ(maximised.GetPixel(1935, 100), maximised.WhiteValue());
  EXPECT_EQ(maximised.GetPixel(8, 8), 0u);

  // Without an active window the shot is the whole desktop.
  display.foreground.reset();
  TBitmap desktop = display.NewBitmap();
  CaptureScreen(desktop, controls, display);
  EXPECT_EQ(desktop.Width(), 1920);
  EXPECT_EQ(desktop.Height(), 1080);

  // A dock that covers the whole screen leaves an empty bitmap, and nothing is read.
  controls.source = Source::Desktop;
  controls.removeTaskBar = true;
  display.taskBar = Rect{0, 0, 1920, 2000};
  TBitmap none = display.NewBitmap();
  const int readsBefore = display.reads;
  CaptureScreen(none, controls, display);
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(display.reads, readsBefore);
}

TEST(CaptureScreen, AScreenThatShrankLeavesWhiteNotOldMemory) {
  FakeCapturePath display;
  FakeControls controls;
  display.readable = Rect{0, 0, 1900, 1000};
  TBitmap bitmap = display.NewBitmap();
  CaptureScreen(bitmap, controls, display);
  ASSERT_EQ(bitmap.Width(), 1920);
  EXPECT_EQ(bitmap.GetPixel(1899, 999), uint32_t(1899 + 4096 * 999) & 0xFFFFFF);
  EXPECT_EQ(bitmap.GetPixel(1900, 0), bitmap.WhiteValue());
  EXPECT_EQ(bitmap.GetPixel(0, 1000), bitmap.WhiteValue());
  EXPECT_EQ(bitmap.GetPixel(1919, 1079), bitmap.WhiteValue());
}

// With the task bar taken off the top or left edge, or a monitor left of or above the primary
// one, the picture does not start at the screen's origin, and the marks move with it: the dot
// stays on the cursor's screen point and a stamp on its screen position.
TEST(CaptureScreen, MarksFollowThePictureWhenItDoesNotStartAtTheOrigin) {
  struct Case {
    Rect root;
    std::optional<Rect> bar;
    Point shift;
  };
  const Rect one{0, 0, 1920, 1080};
  const Case cases[] = {{one, Rect{0, 0, 1920, 40}, {0, -40}},
                        {one, Rect{0, 0, 60, 1080}, {-60, 0}},
                        {one, Rect{0, 1040, 1920, 1080}, {0, 0}},
                        // A monitor left of the primary one, and one above and left of it.
                        {{-1280, 0, 1920, 1080}, std::nullopt, {1280, 0}},
                        {{-1280, -300, 1920, 1080}, std::nullopt, {1280, 300}}};
  for (const Case& c : cases) {
    FakeCapturePath display;
    FakeControls controls;
    controls.removeTaskBar = true;
    display.root = c.root;
    display.taskBar = c.bar;
    TBitmap bitmap = display.NewBitmap();
    EXPECT_EQ(CaptureScreen(bitmap, controls, display), c.shift);
    if (!c.bar) {
      EXPECT_EQ(bitmap.Width(), c.root.Width());
    }
    // The picture's pixel at the shifted point is the screen's at (500, 300).
    EXPECT_EQ(bitmap.GetPixel(500 + c.shift.x, 300 + c.shift.y), uint32_t(500 + 4096 * 300));
  }
  // A window shot's marks count from the window's corner.
  FakeCapturePath display;
  FakeControls controls;
  controls.source = Source::WindowWithFrame;
  TBitmap window = display.NewBitmap();
  EXPECT_EQ(CaptureScreen(window, controls, display), (Point{0, 0}));
}

// The request a shot hands the path: the pointer drawn in only for the "Cursor" marker, the task
// bar asked off only where the controls say.
TEST(CaptureScreen, RequestFollowsTheControls) {
  class RecordingPath : public FakeCapturePath {
   public:
    std::vector<CaptureRequest> requests;
    Rect Take(const CaptureRequest& request, PictureSizer& picture, TBitmap& bitmap) override {
      requests.push_back(request);
      return FakeCapturePath::Take(request, picture, bitmap);
    }
  };
  struct Case {
    Source source;
    bool removeTaskBar, includeCursor;
    MarkerKind marker;
    CaptureTarget target;
    bool drawPointer;
  };
  const Case cases[] = {
      {Source::Desktop, true, true, MarkerKind::Cursor, CaptureTarget::Desktop, true},
      {Source::Desktop, false, true, MarkerKind::Dot, CaptureTarget::Desktop, false},
      {Source::WindowWithFrame, false, false, MarkerKind::Cursor, CaptureTarget::WindowWithFrame,
       false},
      {Source::WindowWithoutFrame, true, true, MarkerKind::Cursor, CaptureTarget::Window, true},
  };
  for (const Case& c : cases) {
    RecordingPath display;
    FakeControls controls;
    controls.source = c.source;
    controls.removeTaskBar = c.removeTaskBar;
    controls.includeCursor = c.includeCursor;
    controls.marker = c.marker;
    TBitmap bitmap = display.NewBitmap();
    CaptureScreen(bitmap, controls, display);
    ASSERT_EQ(display.requests.size(), 1u);
    EXPECT_EQ(display.requests[0].target, c.target);
    EXPECT_EQ(display.requests[0].withoutTaskBar, c.removeTaskBar);
    EXPECT_EQ(display.requests[0].drawPointer, c.drawPointer);
  }
}

class ShotCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("shot-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_ / "ScreenShots");
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  FakeCapturePath display_;
  FakeControls controls_;
};

TEST_F(ShotCommandTest, WritesTheNamedFileAndCounts) {
  ShotCommand command(controls_, display_, (folder_ / "ScreenShots/").string());
  controls_.count = [&] { return command.ShotCount(); };
  controls_.prefix = "pre";
  controls_.suffix = "post";
  command.NoteLiveStatusRefreshed();
  command.Run();
  EXPECT_EQ(command.ShotCount(), 1);
  EXPECT_TRUE(fs::exists(folder_ / "ScreenShots" / "pre 12.00.00 05-15-09 0 post.bmp"));
  EXPECT_EQ(fs::file_size(folder_ / "ScreenShots" / "pre 12.00.00 05-15-09 0 post.bmp"),
            54u + 1920 * 1080 * 4);
  EXPECT_EQ(controls_.buttonHistory, (std::vector<bool>{false, true}));

  // A second shot with no refresh between: it refreshes first and gets a name of its own.
  command.Run();
  EXPECT_EQ(controls_.refreshes, 1);
  EXPECT_TRUE(fs::exists(folder_ / "ScreenShots" / "pre 12.00.01 05-15-09 1 post.bmp"));

  // After a refresh of the window's own, the name is taken as it stands.
  controls_.middle = "12.00.02 05-15-09 2";
  command.NoteLiveStatusRefreshed();
  command.Run();
  EXPECT_EQ(controls_.refreshes, 1);
  EXPECT_TRUE(fs::exists(folder_ / "ScreenShots" / "pre 12.00.02 05-15-09 2 post.bmp"));
  EXPECT_EQ(command.ShotCount(), 3);
}

// Each file type gives its extension and the bytes its writer makes of the captured picture;
// the JPEG quality is the field's value modulo 256.
TEST_F(ShotCommandTest, EachFileTypeHasItsWriterAndExtension) {
  ShotCommand command(controls_, display_, (folder_ / "ScreenShots/").string());
  controls_.count = [&] { return command.ShotCount(); };
  controls_.source = Source::WindowWithFrame;
  controls_.jpegQuality = "300";
  TBitmap picture = display_.NewBitmap();
  CaptureScreen(picture, controls_, display_);
  const fs::path expected = folder_ / "expected";
  const struct {
    ImageFileType type;
    const char* extension;
    std::function<void()> write;
  } cases[] = {
      {FileTypeOf(".bmp"), ".bmp", [&] { WriteBmpFile(picture, expected.string()); }},
      {FileTypeOf(".jpg"), ".jpg",
       [&] { WriteJpegFile(*BitmapToJpeg(picture, 44), expected.string()); }},
      {FileTypeOf(".png"), ".png", [&] { WritePngFile(*BitmapToPng(picture), expected.string()); }},
  };
  for (const auto& c : cases) {
    controls_.fileType = c.type;
    command.NoteLiveStatusRefreshed();
    command.Run();
    fs::remove(expected);
    c.write();
    const fs::path shot =
        folder_ / "ScreenShots" / (" 12.00.00 05-15-09 0 " + std::string(c.extension));
    EXPECT_EQ(ReadFile(shot), ReadFile(expected)) << c.extension;
  }
}

TEST_F(ShotCommandTest, FailureReenablesTheButtonAndKeepsTheCount) {
  ShotCommand command(controls_, display_, (folder_ / "missing/").string());
  controls_.count = [&] { return command.ShotCount(); };
  try {
    command.Run();
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + (folder_ / "missing").string() +
                                         "/ 12.00.00 05-15-09 0 .bmp\". No such file or directory");
  }
  EXPECT_TRUE(controls_.buttonEnabled);
  EXPECT_EQ(command.ShotCount(), 1);
}

TEST_F(ShotCommandTest, AScreenThatCannotBeReadFailsTheShot) {
  ShotCommand command(controls_, display_, (folder_ / "ScreenShots/").string());
  controls_.count = [&] { return command.ShotCount(); };
  display_.readFails = true;
  try {
    command.Run();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read the screen");
  }
  EXPECT_TRUE(controls_.buttonEnabled);
  EXPECT_EQ(command.ShotCount(), 1);
  EXPECT_TRUE(fs::is_empty(folder_ / "ScreenShots"));
}

TEST_F(ShotCommandTest, TheDotLandsOnTheCursorWithTheTaskBarOffTheTop) {
  ShotCommand command(controls_, display_, (folder_ / "ScreenShots/").string());
  controls_.count = [&] { return command.ShotCount(); };
  display_.taskBar = Rect{0, 0, 1920, 40};
  display_.cursor = CursorImage{
      .x = 500, .y = 300, .xhot = 0, .yhot = 0, .width = 1, .height = 1, .argb = {0xFF000000}};
  controls_.removeTaskBar = true;
  controls_.includeCursor = true;
  controls_.marker = MarkerKind::Dot;
  controls_.dotColour = {1, 2, 3};
  command.Run();
  const std::vector<uint8_t> file = ReadFile(folder_ / "ScreenShots" / " 12.00.00 05-15-09 0 .bmp");
  ASSERT_EQ(file.size(), 54u + 1920 * 1040 * 4);
  // Picture row 260 is screen row 300; BMP rows run bottom-up.
  auto pixel = [&](int x, int y) {
    const size_t at = 54 + (size_t(1039 - y) * 1920 + size_t(x)) * 4;
    return std::vector<uint8_t>(file.begin() + long(at), file.begin() + long(at) + 3);
  };
  EXPECT_EQ(pixel(500, 260), (std::vector<uint8_t>{3, 2, 1}));
  EXPECT_EQ(pixel(502, 262), (std::vector<uint8_t>{3, 2, 1}));
  EXPECT_NE(pixel(500, 259), (std::vector<uint8_t>{3, 2, 1}));
  EXPECT_NE(pixel(503, 262), (std::vector<uint8_t>{3, 2, 1}));
}

TEST_F(ShotCommandTest, ANameCannotLeaveTheShotFolder) {
  ShotCommand command(controls_, display_, (folder_ / "ScreenShots/").string());
  controls_.count = [&] { return command.ShotCount(); };
  for (const char* prefix : {"../escape", "a/b", "/tmp/x"}) {
    controls_.prefix = prefix;
    command.NoteLiveStatusRefreshed();
    EXPECT_THROW(command.Run(), EFCreateError) << prefix;
    EXPECT_TRUE(controls_.buttonEnabled);
  }
  EXPECT_FALSE(fs::exists(folder_ / "escape 12.00.00 05-15-09 0 .bmp"));
  // The refusal names the whole file, extension included, and comes where the file is created:
  // after the quality field has been read.
  controls_.prefix = "a/b";
  controls_.fileType = FileTypeOf(".jpg");
  command.NoteLiveStatusRefreshed();
  try {
    command.Run();
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + (folder_ / "ScreenShots").string() +
                                         "/a/b 12.00.00 05-15-09 0 .jpg\". Invalid argument");
  }
  controls_.jpegQuality = "abc";
  command.NoteLiveStatusRefreshed();
  EXPECT_THROW(command.Run(), EConvertError);
  controls_.fileType = FileTypeOf(".bmp");
  controls_.jpegQuality = "50";
  EXPECT_TRUE(fs::is_empty(folder_ / "ScreenShots"));
  // Dots alone stay inside the folder.
  controls_.prefix = "..";
  command.NoteLiveStatusRefreshed();
  command.Run();
  EXPECT_TRUE(fs::exists(folder_ / "ScreenShots" / ".. 12.00.00 05-15-09 0 .bmp"));
}

}  // namespace
}  // namespace pruvo
