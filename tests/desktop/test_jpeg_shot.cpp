// SPDX-License-Identifier: MIT
// ".Jpg" shots on a real X server at each display depth: the file decoded by libjpeg's own
// decompressor against what the screen shows, within what JPEG compression loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/harness.h"
#include "tests/desktop/x_reference.h"
#include "tests/support/jpeg_decode.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the file holds a whole stream: the start-of-image marker first and the end-of-image
// marker last. The file exists, empty, while the shot is still being encoded.
bool Complete(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  return bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
         bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9;
}

// Presses Print Screen and gives the new .jpg shot once it is complete.
fs::path TakeShot(const VirtualDesktop& desktop, const Program& program) {
  const std::vector<fs::path> before = program.Shots();
  desktop.PressPrintScreen();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const fs::path& shot : program.Shots()) {
      if (std::find(before.begin(), before.end(), shot) == before.end() &&
          shot.extension() == ".jpg" && Complete(shot)) {
        return shot;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "no complete .jpg shot";
  return {};
}

// The shot as libjpeg's own decompressor reads it.
DecodedJpeg Decode(const Bytes& file) {
  DecodedJpeg out = DecodeJpeg(file);
  EXPECT_TRUE(out.Clean()) << out.problem;
  return out;
}

int Channel(uint32_t rgb, int shift) {
  return int((rgb >> shift) & 0xFF);
}

// Flat areas large enough that JPEG keeps their colour, away from the program's window corner
// (top right) and the panel (bottom).
struct Patch {
  int x, y;
  uint32_t rgb;
};
constexpr int kPatchSize = 128;
constexpr std::array<Patch, 4> kPatches = {
    {{48, 48, 0xFF0000}, {224, 48, 0x00FF00}, {48, 224, 0x0000FF}, {224, 224, 0xFFFFFF}}};

class JpegShot : public ::testing::TestWithParam<int> {};

// The root's colour bands with four flat windows of pure colours over them, shot at the default
// quality 50: the decoded picture is the screen's, every channel in its own place.
TEST_P(JpegShot, DecodesToTheScreenWithColoursInPlace) {
  constexpr int kWidth = 800, kHeight = 600;
  const int depth = GetParam();
  VirtualDesktop desktop({kWidth, kHeight, depth});
  XReference screen(desktop.DisplayName());
  ASSERT_EQ(screen.Depth(), depth);
  screen.PaintRootPattern();
  for (const Patch& p : kPatches) {
    screen.CreateWindow(p.x, p.y, kPatchSize, kPatchSize, p.rgb, "patch");
  }
  Program program(desktop);
  program.ShowWindow();
  program.Click("rdo_filetype_item1");
  program.HideWindow();
  // The pointer rests on the tray icon after the click: moved off it, no tool tip comes up on
  // the screen being shot.
  desktop.Xdotool("mousemove 600 300 sleep 0.3");

  const std::vector<uint32_t> truth = screen.ReadRoot(0, 0, kWidth, kHeight);
  const fs::path shot = TakeShot(desktop, program);
  ASSERT_FALSE(shot.empty());
  const DecodedJpeg picture = Decode(ReadFile(shot));
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);
  ASSERT_EQ(picture.components, 3);

  // The windows' frames moved them: find each patch's client area on the screen.
  std::vector<std::pair<int, int>> centres;
  for (const DesktopWindow& w : desktop.Windows()) {
    if (w.name == "patch" && w.width == kPatchSize) {
      centres.emplace_back(w.x + kPatchSize / 2, w.y + kPatchSize / 2);
    }
  }
  ASSERT_EQ(centres.size(), kPatches.size());
  // Inside a flat area only rounding remains.
  for (auto [x, y] : centres) {
    for (auto [dx, dy] : {std::pair{0, 0}, std::pair{-40, -40}, std::pair{40, 40}}) {
      const uint32_t want = truth[size_t(y + dy) * kWidth + size_t(x + dx)];
      const uint32_t got = picture.Colour(x + dx, y + dy);
      for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(Channel(got, shift), Channel(want, shift), 4)
            << std::hex << "at " << std::dec << x + dx << "," << y + dy << ": got " << std::hex
            << got << ", screen " << want;
      }
    }
  }

  // Over the whole picture, the bands' sharp edges included.
  double error[3] = {};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t want = truth[size_t(y) * kWidth + size_t(x)];
      const uint32_t got = picture.Colour(x, y);
      for (int c = 0; c < 3; ++c)
        error[c] += std::abs(Channel(got, 16 - 8 * c) - Channel(want, 16 - 8 * c));
    }
  }
  for (int c = 0; c < 3; ++c) {
    const double mean = error[c] / (double(kWidth) * kHeight);
    EXPECT_LT(mean, 6.0) << "mean absolute error of channel "
                         << "RGB"[c];
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, JpegShot, ::testing::Values(24, 16, 8),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Depth" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace pruvo::test
