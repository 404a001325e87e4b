// What a shot reads from the main window: each setting at the moment a step needs it.
#pragma once

#include <string>

#include "platform/bitmap.h"

namespace pruvo {

class ShotControls {
 public:
  virtual ~ShotControls() = default;

  virtual int CaptureSource() const = 0;  // 0 desktop, 1 active window with frame, 2 without
  virtual bool RemoveTaskBar() const = 0;
  virtual int FileType() const = 0;  // 0 ".Bmp", 1 ".Jpg", 2 ".Png"
  virtual std::string JpegQuality() const = 0;
  virtual std::string NamePrefix() const = 0;
  virtual std::string NameMiddle() const = 0;
  virtual std::string NameSuffix() const = 0;

  virtual bool IncludeCursor() const = 0;
  virtual int Marker() const = 0;  // 0 the cursor's image, 1 a dot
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
