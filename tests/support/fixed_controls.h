// SPDX-License-Identifier: MIT
// Shot settings held in plain fields, at the window's defaults: for the benchmarks and for
// tests that drive the shot without the window.
#pragma once

#include "shot/shot_controls.h"
#include "shot/shot_writers.h"

namespace pruvo {

// Answers each question the shot asks about its settings from a public field, so a caller sets up
// a shot by assigning fields. The getters return copies of what the fields hold at that moment, so
// a change made between two shots counts from the next call on. Only the shot button's state flows
// the other way: the setter stores it in a field that a test can read back.
class FixedShotControls : public ShotControls {
 public:
  Source source = Source::Desktop;
  bool removeTaskBar = false;
  ImageFileType fileType = FileTypeOf(".bmp");
  // Kept as text, like the coordinates below, because the interface hands over strings; nothing
  // here checks or converts them.
  std::string jpegQuality = "50";
  std::string prefix, middle = "00.00.00 01-01-00 0", suffix;
  bool includeCursor = false;
  MarkerKind marker = MarkerKind::Cursor;
  Rgb dotColour{255, 255, 0};
  bool includeTime = false, includeDate = false, includeCustomText = false;
  std::string timeX = "0", timeY = "0", dateX = "0", dateY = "0";
  std::string customText = "ScreenShot", customX = "0", customY = "0";
  bool buttonEnabled = true;

  Source CaptureSource() const override { return source; }
  bool RemoveTaskBar() const override { return removeTaskBar; }
  ImageFileType FileType() const override { return fileType; }
  std::string JpegQuality() const override { return jpegQuality; }
  std::string NamePrefix() const override { return prefix; }
  std::string NameMiddle() const override { return middle; }
  std::string NameSuffix() const override { return suffix; }
  bool IncludeCursor() const override { return includeCursor; }
  MarkerKind Marker() const override { return marker; }
  Rgb DotColour() const override { return dotColour; }
  bool IncludeTime() const override { return includeTime; }
  std::string TimeX() const override { return timeX; }
  std::string TimeY() const override { return timeY; }
  bool IncludeDate() const override { return includeDate; }
  std::string DateX() const override { return dateX; }
  std::string DateY() const override { return dateY; }
  bool IncludeCustomText() const override { return includeCustomText; }
  std::string CustomText() const override { return customText; }
  std::string CustomX() const override { return customX; }
  std::string CustomY() const override { return customY; }
  void SetShotButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
  // Plain fields have no live display to bring up to date, so the call changes nothing.
  void RefreshLiveStatus() override {}
};

}  // namespace pruvo
