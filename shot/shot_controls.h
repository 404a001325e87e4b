// SPDX-License-Identifier: MIT
// What a shot reads from the main window: each setting at the moment a step needs it.
#pragma once

#include <string>

#include "core/bitmap.h"

namespace pruvo {

// The radio groups' choices; each value is its item's index in the window.
enum class Source { Desktop = 0, WindowWithFrame = 1, WindowWithoutFrame = 2 };
// A file type by its row in the file types' table (shot/shot_writers.h), which is also its File
// Type item's index: FileTypeOf(".png") names one.
enum class ImageFileType : int {};
enum class MarkerKind { Cursor = 0, Dot = 1 };

class ShotControls {
 public:
  virtual ~ShotControls() = default;

  virtual Source CaptureSource() const = 0;
  virtual bool RemoveTaskBar() const = 0;
  virtual ImageFileType FileType() const = 0;
  virtual std::string JpegQuality() const = 0;
  virtual std::string NamePrefix() const = 0;
  virtual std::string NameMiddle() const = 0;
  virtual std::string NameSuffix() const = 0;

  virtual bool IncludeCursor() const = 0;
  virtual MarkerKind Marker() const = 0;
  virtual Rgb DotColour() const = 0;
  virtual bool IncludeTime() const = 0;
  virtual std::string TimeX() const = 0;
  virtual std::string TimeY() const = 0;
  virtual bool IncludeDate() const = 0;
  virtual std::string DateX() const = 0;
  virtual std::string DateY() const = 0;
  virtual bool IncludeCustomText() const = 0;
  virtual std::string CustomText() const = 0;
  virtual std::string CustomX() const = 0;
  virtual std::string CustomY() const = 0;

  virtual void SetShotButtonEnabled(bool enabled) = 0;
  // Rewrites the name middle from the current time, date and shot count.
  virtual void RefreshLiveStatus() = 0;
};

}  // namespace pruvo
