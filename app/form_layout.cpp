// SPDX-License-Identifier: MIT
#include "app/form_layout.h"

#include <array>

#include "shot/shot_writers.h"

namespace pruvo {

namespace {

// The File Type items: the file types' captions, in their rows' order.
constexpr auto kFileTypes = [] {
  // The lambda runs at compile time and fills a constant with static storage, so the spans that
  // kControls keeps on these captions stay valid for the life of the program.
  std::array<std::string_view, kShotFileTypeCount> captions{};
  // Caption i comes from row i of kShotFileTypes, and FormLogic::FileType casts the chosen item's
  // index straight to ImageFileType. The table's row order is therefore part of that mapping, not
  // just the order on screen.
  for (int i = 0; i < kShotFileTypeCount; ++i) captions[i] = kShotFileTypes[i].caption;
  return captions;
}();
// An item's place here is its Source value: FormLogic::CaptureSource casts the index of the
// checked item, and CaptureControlLimits turns Source values back into item names. Reordering the
// captions alone would make an item take a different kind of shot than it says.
constexpr std::string_view kSources[] = {"Desktop", "Active Window [Border]",
                                         "Active Window [No Border]"};
// The order follows MarkerKind in the same way, as FormLogic::Marker casts the item's index and
// CursorControlLimits finds the "Dot" item by MarkerKind::Dot.
constexpr std::string_view kMarkers[] = {"Cursor", "Dot"};

// An item of 15 pixels for each file type.
constexpr int kFileTypeHeight = RadioGroupHeight(kShotFileTypeCount, 15);

// The client area is one column: the button, then the panels, 6 pixels apart, 8 pixels from the
// top and 7 from the bottom. Each top follows from the heights above it, so that the File Type
// group, grown by a file type, moves the panels below it down.
enum ColumnRow { kButton, kNames, kFileType, kSource, kCursor, kDate, kTime, kCustom, kRows };
// One height for each ColumnRow, in the enum's order. The File Type panel's is made up of the 8
// pixels above its radio group, the group itself and 11 pixels below it; the others are fixed, so
// a control added to one of those panels needs its number raised by hand.
constexpr int kRowHeights[kRows] = {25, 107, 8 + kFileTypeHeight + 11, 95, 138, 67, 73, 87};
// Walks up the column, adding each earlier row's height and the gap. The name panel comes to 8 +
// 25 + 6 = 39, and the File Type panel to 39 + 107 + 6 = 152; the rows after that depend on the
// number of file types.
constexpr int RowTop(int row) {
  return row == 0 ? 8 : RowTop(row - 1) + kRowHeights[row - 1] + 6;
}

using enum ControlKind;

// A control of the column: at its row's top, as tall as its row.
constexpr FormControl InColumn(ControlKind kind, std::string_view name, std::string_view text,
                               int width, ColumnRow row) {
  // Top and height both come from `row`, so a control cannot disagree with the space the column
  // reserves for it. The closing empty braces mean no radio items, which is how RadioItemNames
  // tells such a control from a group.
  return {kind, kClientArea, name, text, 8, RowTop(row), width, kRowHeights[row], {}};
}

// The labels named after an edit are its own: 3 pixels above it, or to its left for "Text:".
// clang-format off
constexpr FormControl kControls[] = {
    InColumn(Button, "btn_screenshot", "Take ScreenShot - [Print Screen]", 177, kButton),

    InColumn(Panel, "Panel6", "", 177, kNames),
    {Label,        "Panel6", "edt_name1Label", "File Name", 10, 6, 46, 13, {}},
    {Edit,         "Panel6", "edt_name1", "", 10, 22, 160, 21, {}},
    {ReadOnlyEdit, "Panel6", "edt_namedatetimenumber", "", 10, 49, 160, 21, {}},
    {Edit,         "Panel6", "edt_name2", "", 10, 76, 160, 21, {}},

    InColumn(Panel, "Panel5", "", 177, kFileType),
    {RadioGroup,   "Panel5", "rdo_filetype", "File Type", 10, 8, 63, kFileTypeHeight, kFileTypes},
    {Label,        "Panel5", "edt_jpgqualityLabel", "JPG Quality", 93, 28, 55, 13, {}},
    {Edit,         "Panel5", "edt_jpgquality", "50", 93, 44, 59, 21, {}},

    InColumn(Panel, "Panel7", "", 175, kSource),
    {RadioGroup,   "Panel7", "rdo_window", "Desktop or Active Window", 10, 8, 159, 57, kSources},
    {CheckBox,     "Panel7", "cb_taskbar", "Remove Task Bar", 10, 71, 111, 17, {}},

    InColumn(Panel, "Panel3", "", 177, kCursor),
    {CheckBox,     "Panel3", "cb_includecursor", "Include Cursor Position", 10, 9, 129, 17, {}},
    {RadioGroup,   "Panel3", "rdo_cursor", "Marker", 10, 32, 63, 97, kMarkers},
    {Label,        "Panel3", "Label3", "Icon:", 79, 59, 25, 13, {}},
    {Image,        "Panel3", "img_cursoricon", "", 137, 50, 33, 35, {}},
    {WrappedLabel, "Panel3", "Label4", "Dot Colour: (Click to Change)", 79, 88, 58, 39, {}},
    {Swatch,       "Panel3", "shp_colour", "", 137, 91, 33, 30, {}},

    InColumn(Panel, "Panel2", "", 177, kDate),
    {CheckBox,     "Panel2", "cb_includedate", "Include Date", 10, 9, 81, 17, {}},
    {Label,        "Panel2", "Label2", "Position:", 10, 35, 41, 13, {}},
    {Edit,         "Panel2", "edt_datepositionx", "", 57, 32, 38, 21, {}},
    {Edit,         "Panel2", "edt_datepositiony", "", 101, 32, 38, 21, {}},

    InColumn(Panel, "Panel1", "", 177, kTime),
    {CheckBox,     "Panel1", "cb_includetime", "Include Time", 10, 12, 81, 17, {}},
    {Label,        "Panel1", "Label1", "Position:", 10, 37, 41, 13, {}},
    {Edit,         "Panel1", "edt_timepositionx", "", 57, 34, 38, 21, {}},
    {Edit,         "Panel1", "edt_timepositiony", "", 101, 34, 38, 21, {}},

    InColumn(Panel, "Panel4", "", 177, kCustom),
    {CheckBox,     "Panel4", "cb_includecustomtext", "Include Custom Text", 10, 9, 129, 17, {}},
    {Label,        "Panel4", "edt_customtextLabel", "Text:", 9, 36, 26, 13, {}},
    {Edit,         "Panel4", "edt_customtext", "", 38, 32, 132, 21, {}},
    {Label,        "Panel4", "Label5", "Position:", 10, 63, 41, 13, {}},
    {Edit,         "Panel4", "edt_customtextpositionx", "", 57, 60, 38, 21, {}},
    {Edit,         "Panel4", "edt_customtextpositiony", "", 101, 60, 38, 21, {}},
};

// The button, then the panels from date to capture source; the name panel runs bottom to top.
constexpr std::string_view kTabOrder[] = {
    "btn_screenshot",
    "cb_includedate", "edt_datepositionx", "edt_datepositiony",
    "cb_includetime", "edt_timepositionx", "edt_timepositiony",
    "cb_includecursor", "rdo_cursor",
    "cb_includecustomtext", "edt_customtext", "edt_customtextpositionx", "edt_customtextpositiony",
    "rdo_filetype", "edt_jpgquality",
    "edt_name2", "edt_namedatetimenumber", "edt_name1",
    "rdo_window", "cb_taskbar",
};

using enum ShotSetting;

// ControlOf uses a ShotSetting's value as an index into this table, so the rows must stand in the
// enum's order with none left out; a row out of place would make settings read each other's
// controls. Rows that name no TypedKeys get Any, which leaves typing unfiltered.
constexpr SettingControl kSettings[] = {
    {CaptureSource, "rdo_window"},
    {RemoveTaskBar, "cb_taskbar"},
    {FileType, "rdo_filetype"},
    {JpegQuality, "edt_jpgquality", TypedKeys::JpegQuality},
    {NamePrefix, "edt_name1", TypedKeys::FileName},
    {NameMiddle, "edt_namedatetimenumber"},
    {NameSuffix, "edt_name2", TypedKeys::FileName},
    {IncludeCursor, "cb_includecursor"},
    {Marker, "rdo_cursor"},
    {DotColour, "shp_colour"},
    {IncludeTime, "cb_includetime"},
    {TimeX, "edt_timepositionx"},
    {TimeY, "edt_timepositiony"},
    {IncludeDate, "cb_includedate"},
    {DateX, "edt_datepositionx"},
    {DateY, "edt_datepositiony"},
    {IncludeCustomText, "cb_includecustomtext"},
    {CustomText, "edt_customtext"},
    {CustomX, "edt_customtextpositionx"},
    {CustomY, "edt_customtextpositiony"},
};
// clang-format on

}  // namespace

// The custom text panel is the last row, so its bottom edge plus the margin closes the window.
// With four file types, for example, the radio group is 13 + 5 + 4 * 16 - 1 = 81 pixels tall and
// the client area 749. A new last row has to be named here too.
const int kClientHeight = RowTop(kCustom) + kRowHeights[kCustom] + 7;

// The span looks into a constant table, so callers may keep it, and the names in it, without
// copying.
std::span<const FormControl> FormControls() {
  return kControls;
}

// Radio groups appear here under their own names; FormTabStops gives the list with the groups
// replaced by their items.
std::span<const std::string_view> FormTabOrder() {
  return kTabOrder;
}

// Builds on the tab order, so a control added to kTabOrder shows up here without further work.
// "rdo_cursor", for example, becomes "rdo_cursor_item0" and "rdo_cursor_item1" at the same place
// in the list.
std::vector<std::string> FormTabStops() {
  std::vector<std::string> stops;
  for (const std::string_view name : FormTabOrder()) {
    const std::vector<std::string> items = RadioItemNames(name);
    // Having no items is the test for "not a radio group": the control is then a stop itself, and
    // the insert below adds nothing.
    if (items.empty()) stops.emplace_back(name);
    stops.insert(stops.end(), items.begin(), items.end());
  }
  return stops;
}

// For "rdo_window" and 2 this gives "rdo_window_item2". FormLogic looks items up by these names to
// read, disable and explain them, so a front end has to register its radio buttons under the same
// ones.
std::string RadioItemName(std::string_view group, int index) {
  return std::string(group) + "_item" + std::to_string(index);
}

// Searches the whole control table for the name. An unknown name and a control without items both
// give an empty list, not an error, and callers rely on that.
std::vector<std::string> RadioItemNames(std::string_view group) {
  std::vector<std::string> names;
  for (const FormControl& row : FormControls()) {
    if (row.name != group) continue;
    for (int i = 0; i < static_cast<int>(row.items.size()); ++i) {
      names.push_back(RadioItemName(group, i));
    }
  }
  return names;
}

std::span<const SettingControl> SettingControls() {
  return kSettings;
}

// Takes the fields from the rows of kSettings that set a filter, so giving a row a TypedKeys value
// is enough to have its field included. The views point at string literals and outlive the
// returned vector.
std::vector<std::string_view> FilteredFields() {
  std::vector<std::string_view> fields;
  for (const SettingControl& row : kSettings) {
    if (row.typed != TypedKeys::Any) fields.push_back(row.control);
  }
  return fields;
}

std::vector<StartText> StampStartTexts(const Rect& monitor) {
  // For a monitor from 0,0 to 1920,1080 the date goes to 1840,1060, the time 20 pixels above it at
  // 1840,1040, and the custom text to 1620,10. The offsets are taken from the monitor's own edges,
  // so a primary monitor that does not start at 0,0 still gets the stamps. Nothing is clamped: on
  // one narrower than 300 pixels the custom text starts left of its edge.
  return {{"edt_datepositionx", std::to_string(monitor.right - 80)},
          {"edt_datepositiony", std::to_string(monitor.bottom - 20)},
          {"edt_timepositionx", std::to_string(monitor.right - 80)},
          {"edt_timepositiony", std::to_string(monitor.bottom - 40)},
          {"edt_customtext", "ScreenShot"},
          {"edt_customtextpositionx", std::to_string(monitor.right - 300)},
          {"edt_customtextpositiony", std::to_string(monitor.top + 10)}};
}

}  // namespace pruvo
