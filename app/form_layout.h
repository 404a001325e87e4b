// SPDX-License-Identifier: MIT
// The window's controls as data: what each front end builds, in pixels of a 96-dpi client area.
// No toolkit here, so that every front end builds the same window from the same rows.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture_path.h"

namespace pruvo {

enum class ControlKind {
  Button,
  Panel,         // a raised frame without a caption
  Label,         // one line of text, centred on its height
  WrappedLabel,  // text that wraps onto as many lines as its width needs, from the top
  Edit,
  ReadOnlyEdit,  // text that can be selected and copied, not typed into
  CheckBox,      // unchecked at start
  RadioGroup,    // a captioned frame with its items in one column, item 0 selected at start
  Swatch,        // the dot colour, painted by the front end
  Image,         // a picture drawn from its top left corner, empty at start
};

struct FormControl {
  ControlKind kind;
  // The parent's name, or kClientArea for the window's client area.
  std::string_view parent;
  std::string_view name;
  // The caption of a button, check box, label or radio group; the initial text of an edit.
  std::string_view text;
  int x, y, width, height;                  // relative to the parent
  std::span<const std::string_view> items;  // a radio group's items, top to bottom
};

inline constexpr std::string_view kClientArea = "client";
inline constexpr int kClientWidth = 191;
// As tall as the column of controls it holds, which every file type makes taller.
extern const int kClientHeight;

// The height of a line of the interface font, as the layout's labels have it.
inline constexpr int kTextHeight = 13;

struct Place {
  int x, y, width, height;
};

// Item `index` of a radio group, relative to the group: the items share the height below the
// caption evenly, in one column, each as wide as the group less its frame; the pixels left over
// go half above the first item.
constexpr Place RadioItemPlace(const FormControl& group, int index) {
  const int count = static_cast<int>(group.items.size());
  const int room = group.height - kTextHeight - 5;
  const int step = room / count;
  return {8, kTextHeight + 1 + (room % count) / 2 + index * step, group.width - 10, step};
}

// The height of a radio group whose `count` items are `itemHeight` tall: the greatest that
// RadioItemPlace shares out so, which leaves a pixel fewer than the items over, around them.
constexpr int RadioGroupHeight(int count, int itemHeight) {
  return kTextHeight + 5 + count * (itemHeight + 1) - 1;
}

// Help's two items: About opens the home page, Author shows the credits (a carriage return
// breaks the line).
inline constexpr const char* kHomePage = "https://pruvo.net/";
inline constexpr const char* kCreditsText =
    "Pruvo ScreenShot, by the Pruvo developers, made for pruvo.net.\r\r\r2026";

// Every control, parents before their children, siblings in the order they are created.
std::span<const FormControl> FormControls();

// The controls that take the focus, in the order Tab walks them; a radio group stands for its
// items, top to bottom.
std::span<const std::string_view> FormTabOrder();
// The same with each radio group's items in its place: every control Tab stops at, in order.
std::vector<std::string> FormTabStops();

// The name of a radio group's item `index` (from 0, top to bottom), the same in every front end.
std::string RadioItemName(std::string_view group, int index);
// The names of a radio group's items, top to bottom; none for another control.
std::vector<std::string> RadioItemNames(std::string_view group);

// The shot settings, each held by one control: a check box's state, a radio group's checked
// item, an edit's text or the swatch's colour.
enum class ShotSetting {
  CaptureSource,
  RemoveTaskBar,
  FileType,
  JpegQuality,
  NamePrefix,
  NameMiddle,  // the live status: time, date and shot count
  NameSuffix,
  IncludeCursor,
  Marker,
  DotColour,
  IncludeTime,
  TimeX,
  TimeY,
  IncludeDate,
  DateX,
  DateY,
  IncludeCustomText,
  CustomText,
  CustomX,
  CustomY,
};

// What a field lets the user type (app/input_rules.h); pasted text is not filtered.
enum class TypedKeys { Any, JpegQuality, FileName };

struct SettingControl {
  ShotSetting setting;
  std::string_view control;
  TypedKeys typed = TypedKeys::Any;
};

// Which control holds each setting, one row a setting in the order of ShotSetting.
std::span<const SettingControl> SettingControls();
inline std::string_view ControlOf(ShotSetting setting) {
  return SettingControls()[static_cast<size_t>(setting)].control;
}
// The fields whose typed characters a front end hands to TypedKeyAccepted (app/form_logic.h).
std::vector<std::string_view> FilteredFields();

// The button that takes a shot: clicked by Print Screen, disabled while a shot runs.
inline constexpr std::string_view kShotButton = "btn_screenshot";
// The cursor's image as the display shows it now, refreshed with the live status.
inline constexpr std::string_view kCursorPreview = "img_cursoricon";

// The stamp fields' texts at start, by the primary monitor's place: date and time near its
// bottom-right corner, the custom text near its top-right, so that they land on it in a desktop
// shot.
struct StartText {
  std::string_view name;
  std::string text;
};
std::vector<StartText> StampStartTexts(const Rect& monitor);

}  // namespace pruvo
