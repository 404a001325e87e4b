// SPDX-License-Identifier: MIT
#include "shot/shot_command.h"

#include <cerrno>
#include <memory>

#include "core/exceptions.h"
#include "core/intconv.h"
#include "core/pixel_buffer.h"
#include "shot/capture.h"
#include "shot/marks.h"
#include "shot/shot_writers.h"

namespace pruvo {

namespace {

// Enables the shot button again however the shot ends, and gives the heap the shot freed back to
// the system: the program is idle nearly all the time.
class ButtonReenabler {
 public:
  explicit ButtonReenabler(ShotControls& controls) : controls_(controls) {}
  ~ButtonReenabler() {
    controls_.SetShotButtonEnabled(true);
    ReleaseFreeHeap();
  }
  ButtonReenabler(const ButtonReenabler&) = delete;
  ButtonReenabler& operator=(const ButtonReenabler&) = delete;

 private:
  ShotControls& controls_;
};

}  // namespace

ShotCommand::ShotCommand(ShotControls& controls, CapturePath& display, std::string shotFolder)
    : controls_(controls),
      display_(display),
      shotFolder_(std::move(shotFolder)),
      stampFont_(LoadStampFont(display.PixelsPerInchY())) {}

std::string ShotCommand::LiveStatus() const {
  return texts_.TimeText() + " " + texts_.DateText() + " " + std::to_string(shotCount_);
}

const StampFont& ShotCommand::Font() const {
  if (!stampFont_) throw Exception("This build renders no text");
  return *stampFont_;
}

std::string ShotCommand::OutputPath() const {
  return shotFolder_ + controls_.NamePrefix() + " " + controls_.NameMiddle() + " " +
         controls_.NameSuffix();
}

std::string ShotCommand::FileToCreate(const std::string& path, std::string_view extension) const {
  std::string file = path + std::string(extension);
  // A pasted "/" would lead the file out of the shot folder: such a name cannot be created.
  if (file.find_first_of(std::string("/\0", 2), shotFolder_.size()) != std::string::npos) {
    throw EFCreateError(file, EINVAL);
  }
  return file;
}

void ShotCommand::Run() {
  controls_.SetShotButtonEnabled(false);
  ButtonReenabler reenable(controls_);
  // Two shots with no refresh between them would share a name, and the second would replace
  // the first: give this one the name middle of its own count.
  if (!refreshedSinceShot_) controls_.RefreshLiveStatus();
  refreshedSinceShot_ = false;
  shotCount_ = static_cast<int32_t>(static_cast<uint32_t>(shotCount_) + 1u);

  auto ShotBitmap = std::make_unique<TBitmap>(display_.NewBitmap());
  const Point origin = CaptureScreen(*ShotBitmap, controls_, display_);
  // The marks in this order, so that a later one covers an earlier one where they overlap.
  if (controls_.IncludeCursor()) DrawCursorMarker(*ShotBitmap, controls_, display_, origin);
  if (controls_.IncludeTime()) StampTime(*ShotBitmap, Font(), texts_, controls_, origin);
  if (controls_.IncludeDate()) StampDate(*ShotBitmap, Font(), texts_, controls_, origin);
  if (controls_.IncludeCustomText()) {
    const int32_t y = StrToInt(controls_.CustomY());
    const int32_t x = StrToInt(controls_.CustomX());
    StampText(*ShotBitmap, Font(), controls_.CustomText(), x, y, origin);
  }

  const std::string path = OutputPath();
  const ShotFileType& fileType = ShotFileTypeOf(controls_.FileType());
  fileType.write(ShotBitmap, controls_, [&] { return FileToCreate(path, fileType.extension); });
}

}  // namespace pruvo
