// SPDX-License-Identifier: MIT
// What the window does, for every front end alike: the shot settings read from its controls, the
// Print Screen poll, the live status, the quality field's rule and keeping the window within
// reach. No toolkit here: a front end builds the controls from form_layout's table and answers
// the few calls below, naming each control by its name in the table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_layout.h"
#include "platform/capture_path.h"
#include "platform/print_screen_source.h"
#include "shot/shot_command.h"
#include "shot/shot_controls.h"

namespace pruvo {

// The controls the capture path cannot serve, disabled with a tip that says why.
struct ControlLimits {
  std::vector<std::string> controls;
  std::string why;
};

// What the window makes of what the capture path can do about the pointer: the one place that
// reads it. Where the position is unknown, the desktop may still draw the pointer's image.
ControlLimits CursorControlLimits(const CaptureAbilities& can);
// Every control the capture path cannot serve: Active Window (or its frame choice) where the
// desktop does not tell the active window's place, Remove Task Bar where it does not tell the
// bar's, and the cursor controls.
std::vector<ControlLimits> CaptureControlLimits(const CaptureAbilities& can);

// Whether a character typed into `control` goes in: a filtered field (FilteredFields) takes what
// its rule allows, any other control everything.
bool TypedKeyAccepted(std::string_view control, char32_t typed);

// The periods, in milliseconds, of the timers a front end runs: the live status, the Print Screen
// poll and the tray watch.
inline constexpr int kLiveStatusPeriod = 100;
inline constexpr int kKeyPollPeriod = 1;
inline constexpr int kTrayWatchPeriod = 1000;

class FormLogic : public ShotControls {
 public:
  // ShotControls: each setting from the control that holds it (form_layout's SettingControls).
  Source CaptureSource() const override;
  bool RemoveTaskBar() const override;
  ImageFileType FileType() const override;
  std::string JpegQuality() const override;
  std::string NamePrefix() const override;
  std::string NameMiddle() const override;
  std::string NameSuffix() const override;
  bool IncludeCursor() const override;
  MarkerKind Marker() const override;
  Rgb DotColour() const override;
  bool IncludeTime() const override;
  std::string TimeX() const override;
  std::string TimeY() const override;
  bool IncludeDate() const override;
  std::string DateX() const override;
  std::string DateY() const override;
  bool IncludeCustomText() const override;
  std::string CustomText() const override;
  std::string CustomX() const override;
  std::string CustomY() const override;
  // Keeps the focus on the button across a shot that disables it.
  void SetShotButtonEnabled(bool enabled) override;
  void RefreshLiveStatus() override { LiveStatusTick(); }

  ShotCommand& Command() { return command_; }

 protected:
  // `printScreen` is null where the desktop's own binding runs the shot instead.
  FormLogic(CapturePath& display, PrintScreenSource* printScreen, std::string shotFolder);

  // What a front end answers. Text: an edit's or a label's; Checked: a check box's or a radio
  // item's; Colour: the swatch's.
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetText(std::string_view control, const std::string& text) = 0;
  virtual bool Checked(std::string_view control) const = 0;
  virtual Rgb Colour(std::string_view control) const = 0;
  // Disabling a radio group disables its items.
  virtual bool Enabled(std::string_view control) const = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  virtual void SetTip(std::string_view control, const std::string& tip) = 0;
  virtual bool Focused(std::string_view control) const = 0;
  virtual void Focus(std::string_view control) = 0;
  // Clicks a button as the user would: its handler runs, which calls ShotButtonClicked.
  virtual void Click(std::string_view button) = 0;
  // Draws the cursor preview anew from CursorPreview().
  virtual void ShowCursorPreview() = 0;
  // Whether the window is shown; showing it in front; hiding it; whether a tray holds its icon
  // (a front end that can put the icon back tries that first).
  virtual bool FormVisible() const = 0;
  virtual void ShowForm() = 0;
  virtual void HideForm() = 0;
  virtual bool TrayHoldsIcon() = 0;
  // The Print Screen poll's timer: every kKeyPollPeriod while it runs.
  virtual bool KeyPollRunning() const = 0;
  virtual void RunKeyPoll(bool run) = 0;

  // What a front end calls. Once its controls are made: the stamps' start texts, the cursor
  // controls the capture path cannot serve, the first live status and the key poll.
  void StartForm();
  // The shot button's handler.
  void ShotButtonClicked();
  // The key poll's timer: a fresh press clicks the enabled button. After a second without a
  // press, a source that wakes the poll lets it sleep.
  void PollPrintScreen();
  // Key events came in (the source's descriptor became readable): the poll runs again.
  void WakeKeyPoll();
  // Every kLiveStatusPeriod: the name middle from the time, the date and the count, and the cursor
  // preview.
  void LiveStatusTick();
  // The focus left `control`, for another control of the window or not. The quality field is
  // set right when the focus moves on within the window, not when the window loses activation.
  void FocusLeft(std::string_view control, bool toThisWindow);
  // Every kTrayWatchPeriod: a window hidden while no tray holds its icon shows itself after three
  // seconds.
  void KeepReachable();
  // A left click on the tray icon: hides the window when it is shown, else shows it.
  void ToggleForm();

  // The cursor image the preview shows; empty until the capture path gave one.
  const std::optional<CursorImage>& CursorPreview() const { return cursor_; }
  CapturePath& display_;
  PrintScreenSource* const printScreen_;

 private:
  std::string SettingText(ShotSetting setting) const;
  bool SettingChecked(ShotSetting setting) const;
  // The checked item of the radio group that holds `setting`.
  int SettingItem(ShotSetting setting) const;

  ShotCommand command_;
  std::optional<CursorImage> cursor_;
  // Whether the source wakes a sleeping poll; polls in a row without a press.
  bool keyPollSleeps_ = false;
  int idleKeyPolls_ = 0;
  int watchesWithoutTray_ = 0;
  bool buttonHadFocus_ = false;
};

}  // namespace pruvo
