// SPDX-License-Identifier: MIT
// Shots on a headless Plasma session, compared with spectacle's pictures of the same still
// screen: through the desktop portal, and through KWin's own screenshots where the installed
// desktop entry allows them.
#include <gtest/gtest.h>

#include <memory>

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

Difference Compare(const std::vector<uint32_t>& got, const WaylandSession::Picture& want) {
  Difference d;
  if (got.size() != want.rgb.size()) {
    d.count = -1;
    return d;
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want.rgb[i]) continue;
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

}  // namespace
}  // namespace pruvo::test
