// SPDX-License-Identifier: MIT
// The shot command: one numbered image file in the shot folder from what the screen shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/capture_path.h"
#include "platform/text/stamp_font.h"
#include "shot/datetime_texts.h"
#include "shot/shot_controls.h"

namespace pruvo {

class ShotCommand {
 public:
  // Loads the stamp font at the display's vertical resolution: the program makes its one
  // command at start, so the font is read once for the run.
  ShotCommand(ShotControls& controls, CapturePath& display, std::string shotFolder);

  // Takes one shot, as the window's button asks. Raises the failure of the step that failed,
  // after enabling the button again and releasing the shot's objects; the count stays raised.
  void Run();

  // Shots begun since start.
  int32_t ShotCount() const { return shotCount_; }
  // The name middle the live-status refresh shows: the time, the date and the shot count.
  std::string LiveStatus() const;
  // Called by the live-status refresh each time it rewrites the name middle.
  void NoteLiveStatusRefreshed() { refreshedSinceShot_ = true; }

  const std::string& ShotFolder() const { return shotFolder_; }

 private:
  // The output path without its extension.
  std::string OutputPath() const;
  // The path plus its extension, refused with EFCreateError when the name would leave the shot
  // folder.
  std::string FileToCreate(const std::string& path, std::string_view extension) const;
  const StampFont& Font() const;

  ShotControls& controls_;
  CapturePath& display_;
  std::string shotFolder_;
  std::unique_ptr<StampFont> stampFont_;
  DateTimeTexts texts_;
  int32_t shotCount_ = 0;
  bool refreshedSinceShot_ = true;
};

}  // namespace pruvo
