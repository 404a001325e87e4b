// SPDX-License-Identifier: MIT
#include "app/form_logic.h"

#include "app/form_layout.h"
#include "app/input_rules.h"

namespace pruvo {

namespace {

// After a second of polls without a press, a poll that can be woken sleeps.
constexpr int kPollsBeforeSleep = 1000 / kKeyPollPeriod;
// Three seconds a hidden window waits for a tray: a panel that is restarting gets a moment first.
constexpr int kWatchesBeforeShowing = 3000 / kTrayWatchPeriod;

}  // namespace

// Picks the controls to disable from two facts: whether the pointer's position is known, and how
// its image gets into a picture. A dot needs the position, while "Cursor" can also be met by a
// desktop that draws the image itself.
ControlLimits CursorControlLimits(const CaptureAbilities& can) {
  const std::string swatch(ControlOf(ShotSetting::DotColour)), preview(kCursorPreview);
  const std::string box(ControlOf(ShotSetting::IncludeCursor)),
      marker(ControlOf(ShotSetting::Marker));
  if (can.pointerPosition) {
    // The empty result names no control, so StartForm's loop over it disables nothing.
    if (can.pointerImage != PointerInPictures::OnRequest) return {};
    // The desktop tells the place and draws the image into the shot: there is none to preview.
    return {{preview},
            "The desktop draws the pointer's image into the shot itself and shows it to no "
            "program"};
  }
  switch (can.pointerImage) {
    // Leaves the switch for the return at the end, which disables every cursor control, as there
    // is neither a position nor an image to work with.
    case PointerInPictures::Never:
      break;
    case PointerInPictures::InEveryPicture:
      return {{box, marker, swatch, preview},
              "The desktop draws the pointer into every picture it gives and does not tell "
              "programs where it is: the cursor is in every shot, and no position can be marked"};
    // The check box and the "Cursor" item stay usable here; of the marker group only the "Dot"
    // item is named, not the group as a whole.
    case PointerInPictures::OnRequest:
      // "Cursor" has the desktop draw the pointer's image; a dot needs the position.
      return {{RadioItemName(marker, static_cast<int>(MarkerKind::Dot)), swatch, preview},
              "The desktop draws the pointer's image into the shot but does not tell programs "
              "where it is, so no dot can be marked"};
  }
  return {{box, marker, swatch, preview},
          "The desktop does not tell programs where the pointer is, so no cursor position can be "
          "marked"};
}

// Looks the control up among the settings and lets its row choose the rule. The front end passes
// the character before it enters the field, and false means it should be dropped.
bool TypedKeyAccepted(std::string_view control, char32_t typed) {
  for (const SettingControl& row : SettingControls()) {
    if (row.control != control) continue;
    switch (row.typed) {
      case TypedKeys::Any:
        return true;
      case TypedKeys::JpegQuality:
        return JpegQualityKeyAccepted(typed);
      case TypedKeys::FileName:
        return NameKeyAccepted(typed);
    }
  }
  // A control that holds no setting has no filter, so whatever is typed there is accepted.
  return true;
}

// Translates what the desktop can do into groups of controls, each with the one reason shown as
// their tip. It only reports; StartForm does the disabling.
std::vector<ControlLimits> CaptureControlLimits(const CaptureAbilities& can) {
  const std::string_view source = ControlOf(ShotSetting::CaptureSource);
  const auto item = [source](Source s) { return RadioItemName(source, static_cast<int>(s)); };
  std::vector<ControlLimits> limits;
  // Not knowing the active window outweighs not knowing its frame, hence the else: otherwise the
  // "No Border" item would be listed twice, and the second tip would replace the first in
  // StartForm.
  if (!can.window) {
    limits.push_back({{item(Source::WindowWithFrame), item(Source::WindowWithoutFrame)},
                      "The desktop does not tell programs which window is active or where: "
                      "shots take the whole desktop"});
  } else if (!can.frame) {
    limits.push_back({{item(Source::WindowWithoutFrame)},
                      "The desktop does not tell programs a window's frame from its contents"});
  }
  if (!can.taskBar) {
    limits.push_back({{std::string(ControlOf(ShotSetting::RemoveTaskBar))},
                      "The desktop does not tell programs where its task bar is: shots take the "
                      "whole desktop"});
  }
  // Added even when it names no control, so the list can hold an entry with nothing to disable.
  limits.push_back(CursorControlLimits(can));
  return limits;
}

// The window's controls do not exist yet, and a virtual call made here would not reach the derived
// window's overrides. Work that touches controls therefore waits for StartForm. The key poll may
// sleep only if the source has a descriptor that can signal new events; without one it has to keep
// polling.
FormLogic::FormLogic(CapturePath& display, PrintScreenSource* printScreen, std::string shotFolder)
    : display_(display),
      printScreen_(printScreen),
      command_(*this, display, std::move(shotFolder)),
      keyPollSleeps_(printScreen && printScreen->EventDescriptor() >= 0) {}

// Must run once the controls are built, since it writes texts, states and tips through the
// window's overrides.
void FormLogic::StartForm() {
  // The stamps' defaults land on the primary monitor in a desktop shot.
  for (const auto& [name, text] : StampStartTexts(display_.PrimaryMonitor())) SetText(name, text);
  // Done once, at start. The limited controls keep their starting state, because nothing in this
  // class enables them again.
  for (const ControlLimits& limits : CaptureControlLimits(display_.Abilities())) {
    for (const std::string& control : limits.controls) {
      SetEnabled(control, false);
      SetTip(control, limits.why);
    }
  }
  // Fills the status field and the cursor preview at once instead of leaving them empty until the
  // first timer tick.
  LiveStatusTick();
  if (printScreen_) RunKeyPoll(true);
}

void FormLogic::ShotButtonClicked() {
  // Key events that came in during the shot wait in the queue, not on the connection.
  WakeKeyPoll();
  command_.Run();
}

// Needs a print screen source: StartForm and WakeKeyPoll check for one before they start the poll
// or call this.
void FormLogic::PollPrintScreen() {
  const bool pressed = printScreen_->TakePress();
  // Counts polls in a row without a press; a single press starts the count afresh.
  idleKeyPolls_ = pressed ? 0 : idleKeyPolls_ + 1;
  // Between key events no press can come: the poll sleeps until the source wakes it.
  if (keyPollSleeps_ && idleKeyPolls_ >= kPollsBeforeSleep) RunKeyPoll(false);
  // The press has already been taken from the source, so one that arrives while the button is
  // disabled is dropped, not saved for after the shot.
  if (pressed && Enabled(kShotButton)) Click(kShotButton);
}

void FormLogic::WakeKeyPoll() {
  if (!printScreen_) return;
  // A poll that is still running also gets a full idle second again before it may sleep.
  idleKeyPolls_ = 0;
  // Only a sleeping poll is restarted and polled on the spot, so the key event that woke it does
  // not wait for the next timer tick. A running poll will come to the event by itself.
  if (!KeyPollRunning()) {
    RunKeyPoll(true);
    PollPrintScreen();
  }
}

// Refreshes what the window shows of the present moment: the middle part of the file name and the
// cursor preview.
void FormLogic::LiveStatusTick() {
  const std::string_view field = ControlOf(ShotSetting::NameMiddle);
  const std::string middle = command_.LiveStatus();
  // Writing only a changed text leaves the field alone between changes, along with anything the
  // user has selected in it to copy.
  if (Text(field) != middle) SetText(field, middle);
  command_.NoteLiveStatusRefreshed();
  // The preview keeps its last image while the display gives none.
  if (auto cursor = display_.Cursor()) {
    // The first image counts as a change. After that the sizes are compared as well as the pixels,
    // since images of different shapes can hold the same run of pixels: 16 by 4 and 8 by 8 both
    // have 64.
    if (!cursor_ || cursor_->width != cursor->width || cursor_->height != cursor->height ||
        cursor_->argb != cursor->argb) {
      // Stored before the call, because ShowCursorPreview takes no argument and has to find the
      // new image in the member.
      cursor_ = std::move(cursor);
      ShowCursorPreview();
    }
  }
  // The cursor request may have read key events into the queue.
  if (printScreen_ && printScreen_->EventsQueued()) WakeKeyPoll();
}

void FormLogic::FocusLeft(std::string_view control, bool toThisWindow) {
  const std::string_view quality = ControlOf(ShotSetting::JpegQuality);
  // Only the JPG quality is corrected on leaving. Switching to another window does not count as
  // leaving, so a half-typed number is still there when the user comes back.
  if (control != quality || !toThisWindow) return;
  const std::string text = Text(quality);
  const std::string after = JpegQualityAfterExit(text);
  if (after != text) SetText(quality, after);
}

// Keeps a hidden window from being lost when there is no tray icon to bring it back with. Each
// call is one watch, and only an unbroken run of watches without a tray shows the window.
void FormLogic::KeepReachable() {
  if (TrayHoldsIcon() || FormVisible()) {
    watchesWithoutTray_ = 0;
    return;
  }
  // With a watch period of 500, for example, the sixth watch in a row shows the window. The count
  // is not cleared here; the next watch that finds the window visible does that.
  if (++watchesWithoutTray_ >= kWatchesBeforeShowing) ShowForm();
}

void FormLogic::ToggleForm() {
  if (FormVisible()) {
    HideForm();
  } else {
    ShowForm();
  }
}

void FormLogic::SetShotButtonEnabled(bool enabled) {
  // Has to be read before the button is disabled, as the focus has moved elsewhere afterwards.
  if (!enabled) buttonHadFocus_ = Focused(kShotButton);
  SetEnabled(kShotButton, enabled);
  // Disabling the button moved the focus on; the shot gives it back.
  if (enabled && buttonHadFocus_) {
    // Cleared so that a later enabling without a disabling before it does not pull the focus away
    // from where the user put it. The focus itself can only return now that the button is enabled,
    // since a disabled control does not take it.
    buttonHadFocus_ = false;
    Focus(kShotButton);
  }
}

std::string FormLogic::SettingText(ShotSetting setting) const {
  return Text(ControlOf(setting));
}

// Reads the state whether or not the control is enabled. A check box disabled by StartForm
// therefore still answers, with the unchecked state it began in.
bool FormLogic::SettingChecked(ShotSetting setting) const {
  return Checked(ControlOf(setting));
}

// Finds the checked item by asking for each one by name, top to bottom. The result is the item's
// index, which the callers cast to their enum, so item order and enum order must agree.
int FormLogic::SettingItem(ShotSetting setting) const {
  const std::vector<std::string> items = RadioItemNames(ControlOf(setting));
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (Checked(items[i])) return i;
  }
  // Reached when no item is checked, and also when the setting's control is not a radio group, as
  // the list of names is then empty.
  return -1;
}

Source FormLogic::CaptureSource() const {
  return static_cast<Source>(SettingItem(ShotSetting::CaptureSource));
}
bool FormLogic::RemoveTaskBar() const {
  return SettingChecked(ShotSetting::RemoveTaskBar);
}
ImageFileType FormLogic::FileType() const {
  return static_cast<ImageFileType>(SettingItem(ShotSetting::FileType));
}
// Handed on as typed, without parsing or a range check; the position getters below do the same.
std::string FormLogic::JpegQuality() const {
  return SettingText(ShotSetting::JpegQuality);
}
std::string FormLogic::NamePrefix() const {
  return SettingText(ShotSetting::NamePrefix);
}
// Reads the text the field shows instead of asking for a new status, so it is as old as the last
// write by LiveStatusTick.
std::string FormLogic::NameMiddle() const {
  return SettingText(ShotSetting::NameMiddle);
}
std::string FormLogic::NameSuffix() const {
  return SettingText(ShotSetting::NameSuffix);
}
bool FormLogic::IncludeCursor() const {
  return SettingChecked(ShotSetting::IncludeCursor);
}
MarkerKind FormLogic::Marker() const {
  return static_cast<MarkerKind>(SettingItem(ShotSetting::Marker));
}
Rgb FormLogic::DotColour() const {
  return Colour(ControlOf(ShotSetting::DotColour));
}
bool FormLogic::IncludeTime() const {
  return SettingChecked(ShotSetting::IncludeTime);
}
std::string FormLogic::TimeX() const {
  return SettingText(ShotSetting::TimeX);
}
std::string FormLogic::TimeY() const {
  return SettingText(ShotSetting::TimeY);
}
bool FormLogic::IncludeDate() const {
  return SettingChecked(ShotSetting::IncludeDate);
}
std::string FormLogic::DateX() const {
  return SettingText(ShotSetting::DateX);
}
std::string FormLogic::DateY() const {
  return SettingText(ShotSetting::DateY);
}
bool FormLogic::IncludeCustomText() const {
  return SettingChecked(ShotSetting::IncludeCustomText);
}
std::string FormLogic::CustomText() const {
  return SettingText(ShotSetting::CustomText);
}
std::string FormLogic::CustomX() const {
  return SettingText(ShotSetting::CustomX);
}
std::string FormLogic::CustomY() const {
  return SettingText(ShotSetting::CustomY);
}

}  // namespace pruvo
