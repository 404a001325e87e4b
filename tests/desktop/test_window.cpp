// SPDX-License-Identifier: MIT
// The program as a user meets it on a desktop: hidden start with its tray icon, the window and
// its layout, the input rules, Print Screen, the Help menu, closing, and a panel that restarts.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "shot/shot_writers.h"
#include "tests/desktop/harness.h"
#include "tests/desktop/x_reference.h"
#include "tests/support/program_copy.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void Pause(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}

template <typename Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pause(100ms);
  }
  return true;
}

// The program's windows that the X server shows: those inside the panel (its tray icon) and
// those elsewhere.
struct Shown {
  std::vector<DesktopWindow> icons, others;
};
Shown ShownWindows(const VirtualDesktop& desktop, pid_t pid) {
  Shown shown;
  for (const DesktopWindow& w : desktop.Windows()) {
    if (w.pid != static_cast<unsigned long>(pid) || !w.viewable) continue;
    (w.inPanel ? shown.icons : shown.others).push_back(w);
  }
  return shown;
}

void WritePng(const fs::path& path, const std::vector<uint32_t>& rgb, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = rgb[size_t(y) * width + x];
      row[size_t(x) * 3] = png_byte(p >> 16);
      row[size_t(x) * 3 + 1] = png_byte(p >> 8);
      row[size_t(x) * 3 + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The runs of rows that hold ink in a picture of text, as their first and last rows.
std::vector<std::pair<int, int>> InkBands(const std::vector<uint32_t>& pixels, int width,
                                          int height) {
  std::map<uint32_t, size_t> counts;
  for (const uint32_t p : pixels) ++counts[p];
  const uint32_t background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                              })->first;
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.begin() + ptrdiff_t(y) * width;
    if (std::all_of(row, row + width, [&](uint32_t p) { return p == background; })) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.push_back({y, y});
    }
  }
  return bands;
}

// A press the 1 ms poll cannot miss even on a busy machine.
void PressPrintScreen(const VirtualDesktop& desktop) {
  desktop.Xdotool("keydown Print sleep 0.1 keyup Print");
}

// Clears a field without Ctrl+A, which the quality field's key filter swallows.
void ClearAndType(const VirtualDesktop& desktop, Program& program, const std::string& widget,
                  const std::string& text) {
  program.Click(widget);
  desktop.Xdotool("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  if (!text.empty()) desktop.Xdotool("type --delay 5 '" + text + "'");
  Pause(50ms);
}

// Opens the Help menu and runs its item `index` (0 About, 1 Author) with the keyboard.
void RunHelpCommand(const VirtualDesktop& desktop, Program& program, int index) {
  const WidgetInfo menu = program.Widgets()["MainMenu1"];
  desktop.Xdotool("mousemove " + std::to_string(menu.globalX + 12) + " " +
                  std::to_string(menu.globalY + menu.height / 2) + " click 1");
  Pause(300ms);
  std::string keys = "key";
  for (int i = 0; i <= index; ++i) keys += " Down";
  desktop.Xdotool(keys + " Return");
  Pause(200ms);
}

TEST(Window, StartsHiddenInTheTrayAndTheIconTogglesIt) {
  VirtualDesktop desktop({1024, 768, 24});
  // The title comes from the file name, and the tip holds at most 127 of its characters.
  const std::string name = "Pruvo" + std::string(150, 'X') + ".Beta";
  Program program(desktop, name);
  const std::string title = "Pruvo" + std::string(150, 'x');

  ASSERT_TRUE(Eventually([&] { return ShownWindows(desktop, program.Pid()).icons.size() == 1; }))
      << "the panel holds one icon";
  EXPECT_TRUE(ShownWindows(desktop, program.Pid()).others.empty()) << "no window is shown at start";
  const TrayState tray = program.Tray();
  EXPECT_EQ(tray.tip, title.substr(0, 127));

  // Hovering shows the tip.
  desktop.Xdotool("mousemove " + std::to_string(tray.x + tray.width / 2) + " " +
                  std::to_string(tray.y + tray.height / 2));
  std::optional<std::string> tip;
  EXPECT_TRUE(Eventually([&] { return (tip = program.ToolTip()).has_value(); }));
  EXPECT_EQ(tip.value_or(""), title.substr(0, 127));

  // Other buttons do nothing.
  program.ClickTrayIcon(3);
  program.ClickTrayIcon(2);
  EXPECT_FALSE(program.Window().visible);

  // A left click shows the window at the top-right corner, frame included.
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return program.Window().visible; }));
  XReference screen(desktop.DisplayName());
  const unsigned long id = program.Window().id;
  EXPECT_TRUE(Eventually([&] {
    int x = 0, y = 0, w = 0, h = 0;
    long left = 0, right = 0, top = 0, bottom = 0;
    screen.Geometry(id, &x, &y, &w, &h);
    screen.FrameExtents(id, &left, &right, &top, &bottom);
    return top > 0 && x + w + right == desktop.Width() && y - top == 0;
  })) << "the frame's right edge on the screen's, its top at the top";
  const Shown shown = ShownWindows(desktop, program.Pid());
  ASSERT_EQ(shown.others.size(), 1u);
  EXPECT_EQ(shown.others[0].name, "Pruvo - ScreenShot");
  const std::string hints =
      desktop.Run("xprop -id " + std::to_string(id) + " _NET_WM_STATE WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("_NET_WM_STATE_ABOVE"), std::string::npos) << hints;
  EXPECT_NE(hints.find("minimum size: 191 by"), std::string::npos) << "fixed size: " << hints;
  EXPECT_NE(hints.find("maximum size: 191 by"), std::string::npos) << "fixed size: " << hints;

  // A second click hides it; the fields keep their values.
  program.SetText("edt_name1", "kept");
  program.Click("cb_includedate");
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return !program.Window().visible; }));
  EXPECT_TRUE(ShownWindows(desktop, program.Pid()).others.empty());
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return program.Window().visible; }));
  auto widgets = program.Widgets();
  EXPECT_EQ(widgets["edt_name1"].text, "kept");
  EXPECT_TRUE(widgets["cb_includedate"].checked);

  // A double click toggles once: its second press comes as a double click, which is ignored.
  Pause(600ms);
  desktop.Xdotool("mousemove " + std::to_string(tray.x + tray.width / 2) + " " +
                  std::to_string(tray.y + tray.height / 2) + " click --repeat 2 --delay 80 1");
  Pause(300ms);
  EXPECT_FALSE(program.Window().visible);

  // A window hidden while minimised comes back on the screen, not as an icon.
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return program.Window().visible; }));
  desktop.Xdotool("windowminimize --sync " + std::to_string(id));
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return !program.Window().visible; }));
  program.ClickTrayIcon(1);
  EXPECT_TRUE(Eventually([&] { return ShownWindows(desktop, program.Pid()).others.size() == 1; }));
}

struct Placed {
  const char* name;
  const char* parent;  // "client" is the window's client area
  int x, y, width, height;
  std::string text;
};

TEST(Window, LayoutCaptionsDefaultsAndTabOrder) {
  VirtualDesktop desktop({1280, 1024, 24});
  Program program(desktop);
  program.ShowWindow();
  const int w = desktop.Width(), h = desktop.Height();
  // The layout was drawn for three file types: each one more adds a 16-pixel item to the File
  // Type group, which moves the panels below it down.
  const int more = 16 * (kShotFileTypeCount - 3);
  const Placed table[] = {
      {"btn_screenshot", "client", 8, 8, 177, 25, "Take ScreenShot - [Print Screen]"},
      {"Panel6", "client", 8, 39, 177, 107, ""},
      {"edt_name1Label", "Panel6", 10, 6, 46, 13, "File Name"},
      {"edt_name1", "Panel6", 10, 22, 160, 21, ""},
      {"edt_name2", "Panel6", 10, 76, 160, 21, ""},
      {"Panel5", "client", 8, 152, 177, 84 + more, ""},
      {"rdo_filetype", "Panel5", 10, 8, 63, 65 + more, "File Type"},
      {"edt_jpgqualityLabel", "Panel5", 93, 28, 55, 13, "JPG Quality"},
      {"edt_jpgquality", "Panel5", 93, 44, 59, 21, "50"},
      {"Panel7", "client", 8, 242 + more, 175, 95, ""},
      {"rdo_window", "Panel7", 10, 8, 159, 57, "Desktop or Active Window"},
      {"cb_taskbar", "Panel7", 10, 71, 111, 17, "Remove Task Bar"},
      {"Panel3", "client", 8, 343 + more, 177, 138, ""},
      {"cb_includecursor", "Panel3", 10, 9, 129, 17, "Include Cursor Position"},
      {"rdo_cursor", "Panel3", 10, 32, 63, 97, "Marker"},
      {"Label3", "Panel3", 79, 59, 25, 13, "Icon:"},
      {"img_cursoricon", "Panel3", 137, 50, 33, 35, ""},
      {"Label4", "Panel3", 79, 88, 58, 39, "Dot Colour: (Click to Change)"},
      {"shp_colour", "Panel3", 137, 91, 33, 30, "#ffff00"},
      {"Panel2", "client", 8, 487 + more, 177, 67, ""},
      {"cb_includedate", "Panel2", 10, 9, 81, 17, "Include Date"},
      {"Label2", "Panel2", 10, 35, 41, 13, "Position:"},
      {"edt_datepositionx", "Panel2", 57, 32, 38, 21, std::to_string(w - 80)},
      {"edt_datepositiony", "Panel2", 101, 32, 38, 21, std::to_string(h - 20)},
      {"Panel1", "client", 8, 560 + more, 177, 73, ""},
      {"cb_includetime", "Panel1", 10, 12, 81, 17, "Include Time"},
      {"Label1", "Panel1", 10, 37, 41, 13, "Position:"},
      {"edt_timepositionx", "Panel1", 57, 34, 38, 21, std::to_string(w - 80)},
      {"edt_timepositiony", "Panel1", 101, 34, 38, 21, std::to_string(h - 40)},
      {"Panel4", "client", 8, 639 + more, 177, 87, ""},
      {"cb_includecustomtext", "Panel4", 10, 9, 129, 17, "Include Custom Text"},
      {"edt_customtextLabel", "Panel4", 9, 36, 26, 13, "Text:"},
      {"edt_customtext", "Panel4", 38, 32, 132, 21, "ScreenShot"},
      {"Label5", "Panel4", 10, 63, 41, 13, "Position:"},
      {"edt_customtextpositionx", "Panel4", 57, 60, 38, 21, std::to_string(w - 300)},
      {"edt_customtextpositiony", "Panel4", 101, 60, 38, 21, "10"},
  };
  auto widgets = program.Widgets();
  ASSERT_EQ(widgets["client"].width, 191);
  ASSERT_EQ(widgets["client"].height, 733 + more);

  for (const Placed& p : table) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(widgets.count(p.name));
    const WidgetInfo& c = widgets[p.name];
    const WidgetInfo& parent = widgets[p.parent];
    EXPECT_EQ(std::vector<int>({c.x, c.y, c.width, c.height}),
              std::vector<int>({p.x, p.y, p.width, p.height}));
    EXPECT_EQ(c.globalX - parent.globalX, p.x) << "a child of " << p.parent;
    EXPECT_EQ(c.globalY - parent.globalY, p.y) << "a child of " << p.parent;
    EXPECT_EQ(c.text, p.text);
    EXPECT_TRUE(c.visible);
    EXPECT_FALSE(c.checked);
    // The caption fits: nothing of it is cut off.
    if (!p.text.empty() && c.hintWidth >= 0 && c.className != "QLineEdit" &&
        c.className != "QGroupBox") {
      if (!c.wordWrap) {
        EXPECT_LE(c.hintWidth, c.width);
      }
      EXPECT_LE(c.neededHeight, c.height);
    }
  }
  // The name middle: time text, date text and the count, read-only.
  EXPECT_TRUE(std::regex_match(widgets["edt_namedatetimenumber"].text, std::regex("\\S+ \\S+ 0")))
      << widgets["edt_namedatetimenumber"].text;

  // Radio groups: one column of items spread evenly below the caption, the first selected.
  std::vector<std::string> fileTypes;
  for (const ShotFileType& type : kShotFileTypes) fileTypes.emplace_back(type.caption);
  const std::pair<const char*, std::vector<std::string>> groups[] = {
      {"rdo_filetype", fileTypes},
      {"rdo_window", {"Desktop", "Active Window [Border]", "Active Window [No Border]"}},
      {"rdo_cursor", {"Cursor", "Dot"}},
  };
  for (const auto& [group, items] : groups) {
    const WidgetInfo& g = widgets[group];
    int previousBottom = 12;
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string item = std::string(group) + "_item" + std::to_string(i);
      SCOPED_TRACE(item);
      const WidgetInfo& r = widgets[item];
      EXPECT_EQ(r.text, items[i]);
      EXPECT_EQ(r.checked, i == 0);
      EXPECT_EQ(r.height, widgets[std::string(group) + "_item0"].height);
      EXPECT_EQ(r.x, widgets[std::string(group) + "_item0"].x);
      EXPECT_GE(r.y, previousBottom) << "below the caption and the item before";
      EXPECT_LE(r.y + r.height, g.height - 2);
      EXPECT_LE(r.x + r.width, g.width);
      EXPECT_LE(r.hintWidth, r.width) << "the caption fits";
      EXPECT_LE(r.neededHeight, r.height);
      previousBottom = r.y + r.height;
    }
  }

  // No two controls of one parent overlap.
  for (const Placed& a : table) {
    for (const Placed& b : table) {
      if (&a >= &b || std::string(a.parent) != b.parent) continue;
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << a.name << " and " << b.name;
    }
  }

  // clang-format off
  std::vector<std::string> tabOrder = {
      "btn_screenshot",
      "cb_includedate", "edt_datepositionx", "edt_datepositiony",
      "cb_includetime", "edt_timepositionx", "edt_timepositiony",
      "cb_includecursor", "rdo_cursor_item0", "rdo_cursor_item1",
      "cb_includecustomtext", "edt_customtext", "edt_customtextpositionx", "edt_customtextpositiony",
  };
  for (size_t i = 0; i < fileTypes.size(); ++i) {
    tabOrder.push_back("rdo_filetype_item" + std::to_string(i));
  }
  tabOrder.insert(tabOrder.end(), {
      "edt_jpgquality",
      "edt_name2", "edt_namedatetimenumber", "edt_name1",
      "rdo_window_item0", "rdo_window_item1", "rdo_window_item2", "cb_taskbar",
  });
  // clang-format on
  EXPECT_EQ(program.TabOrder(), tabOrder);
  // Tab really walks it: from the button into the date panel, and from the quality field to
  // the suffix.
  program.Click("btn_screenshot");
  program.WaitForShots(1);
  desktop.Xdotool("key Tab");
  EXPECT_EQ(program.Focus(), "cb_includedate");
  program.Click("edt_jpgquality");
  desktop.Xdotool("key Tab");
  EXPECT_EQ(program.Focus(), "edt_name2");

  // The preview shows the cursor: the pointer's arrow is drawn in its box.
  XReference screen(desktop.DisplayName());
  desktop.Xdotool("mousemove 10 10");
  Pause(300ms);
  const WidgetInfo preview = program.Widgets()["img_cursoricon"];
  const std::vector<uint32_t> box =
      screen.ReadRoot(preview.globalX, preview.globalY, preview.width, preview.height);
  EXPECT_GT(std::count_if(box.begin(), box.end(), [&](uint32_t p) { return p != box.back(); }), 20);

  // The picture of the window, for people to look at.
  const WindowState window = program.Window();
  WritePng(ArtefactFolder() / "main_window.png",
           screen.ReadRoot(window.frameX, window.frameY, window.frameWidth, window.frameHeight),
           window.frameWidth, window.frameHeight);
}

TEST(Window, InputRules) {
  VirtualDesktop desktop({1024, 768, 24});
  Program program(desktop);
  program.ShowWindow();

  // The quality field takes digits only.
  ClearAndType(desktop, program, "edt_jpgquality", "7a5- ");
  EXPECT_EQ(program.Widgets()["edt_jpgquality"].text, "75");
  // Delete and Ctrl+Delete edit the field: they are keys, not typed characters.
  const std::pair<std::string, std::string> edits[] = {{"Home Delete", "5"},
                                                       {"Home ctrl+Delete", ""}};
  for (const auto& [keys, after] : edits) {
    ClearAndType(desktop, program, "edt_jpgquality", "75");
    desktop.Xdotool("key " + keys);
    EXPECT_EQ(program.Widgets()["edt_jpgquality"].text, after) << keys;
  }

  // The clamp when the focus moves to another control.
  struct Clamp {
    std::string entry;
    bool pasted;
    std::string after;
  };
  const Clamp clamps[] = {
      {"", false, "100"}, {"101", false, "100"}, {"100", false, "100"},
      {"0", false, "0"},  {"$FF", true, "100"},  {"-5", true, "-5"},
  };
  for (const Clamp& c : clamps) {
    SCOPED_TRACE(c.entry);
    if (c.pasted) {
      ClearAndType(desktop, program, "edt_jpgquality", "");
      program.Paste("edt_jpgquality", c.entry);
    } else {
      ClearAndType(desktop, program, "edt_jpgquality", c.entry);
    }
    EXPECT_EQ(program.Widgets()["edt_jpgquality"].text, c.entry);
    program.Click("edt_name2");
    EXPECT_EQ(program.Widgets()["edt_jpgquality"].text, c.after);
  }

  // Losing the activation is no focus change: hiding the window leaves "300" alone.
  ClearAndType(desktop, program, "edt_jpgquality", "300");
  program.HideWindow();
  program.ShowWindow();
  EXPECT_EQ(program.Widgets()["edt_jpgquality"].text, "300");

  // A pasted "12 " cannot be read: the failure report, and the field keeps its text.
  ClearAndType(desktop, program, "edt_jpgquality", "");
  program.Paste("edt_jpgquality", "12 ");
  program.Click("edt_name1");
  const auto report = program.WaitForDialog();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->title, "pruvo-screenshot");
  EXPECT_EQ(report->text, "'12 ' is not a valid integer value.");
  desktop.Xdotool("windowactivate --sync " + std::to_string(report->id) + " key Return");
  Pause(200ms);
  EXPECT_EQ(program.Widgets()["edt_jpgquality"].text, "12 ");

  // The name fields refuse the characters a file name cannot hold when typed, not when pasted.
  for (const char* field : {"edt_name1", "edt_name2"}) {
    SCOPED_TRACE(field);
    program.SetText(field, "a:b?c*d");
    EXPECT_EQ(program.Widgets()[field].text, "abcd");
    program.SetText(field, "");
    program.Paste(field, "x:y");
    EXPECT_EQ(program.Widgets()[field].text, "x:y");
  }
  // The name middle cannot be typed into.
  const std::string middle = program.Widgets()["edt_namedatetimenumber"].text;
  program.Click("edt_namedatetimenumber");
  desktop.Xdotool("key End");
  desktop.Xdotool("type abc");
  EXPECT_FALSE(program.Widgets()["edt_namedatetimenumber"].text.ends_with("abc"));

  // The colour dialog opens on its own colour, black, so the first cancel turns the swatch
  // black; the right button opens it too.
  EXPECT_EQ(program.Widgets()["shp_colour"].text, "#ffff00");
  program.Click("shp_colour");
  auto dialog = program.WaitForDialog();
  ASSERT_TRUE(dialog.has_value());
  desktop.Xdotool("windowactivate --sync " + std::to_string(dialog->id) + " key Escape");
  Pause(200ms);
  EXPECT_EQ(program.Widgets()["shp_colour"].text, "#000000");
  const WidgetInfo swatch = program.Widgets()["shp_colour"];
  desktop.Xdotool("mousemove " + std::to_string(swatch.globalX + 5) + " " +
                  std::to_string(swatch.globalY + 5) + " click 3");
  dialog = program.WaitForDialog();
  ASSERT_TRUE(dialog.has_value());
  // A custom colour is kept for the run only: nothing of it is written anywhere.
  desktop.Xdotool("windowactivate --sync " + std::to_string(dialog->id) + " key alt+a Escape");
  Pause(200ms);
  EXPECT_FALSE(program.WaitForDialog(300ms).has_value());
  desktop.Xdotool("windowactivate --sync " + std::to_string(program.Window().id) +
                  " key --clearmodifiers alt+F4");
  EXPECT_EQ(program.WaitForExit(5s), 0);
  EXPECT_FALSE(fs::exists(desktop.Folder() / ".config" / "QtProject.conf"));
}

TEST(Window, PrintScreenHelpMenuAndClosing) {
  VirtualDesktop desktop({1024, 768, 24});
  Program program(desktop);
  EXPECT_TRUE(program.Widgets()["edt_namedatetimenumber"].text.ends_with(" 0"));

  // With the window hidden, one press is one file.
  PressPrintScreen(desktop);
  EXPECT_EQ(program.WaitForShots(1).size(), 1u);
  Pause(500ms);
  EXPECT_EQ(program.Shots().size(), 1u) << "exactly one file";
  EXPECT_TRUE(program.Widgets()["edt_namedatetimenumber"].text.ends_with(" 1"));
  EXPECT_FALSE(program.Window().visible);

  // Ten more presses, ten more files, each with a name of its own.
  for (size_t i = 2; i <= 11; ++i) {
    PressPrintScreen(desktop);
    ASSERT_EQ(program.WaitForShots(i).size(), i);
  }
  // Two presses closer than the name's refresh still give two names.
  desktop.Xdotool(
      "keydown Print sleep 0.03 keyup Print sleep 0.03 keydown Print sleep 0.03 keyup Print");
  const auto shots = program.WaitForShots(13);
  EXPECT_EQ(shots.size(), 13u);
  EXPECT_EQ(std::set<fs::path>(shots.begin(), shots.end()).size(), 13u);
  for (const fs::path& shot : shots)
    EXPECT_EQ(fs::file_size(shot), 54u + 1024u * 768u * 4u) << shot;

  // About hands the home page to the desktop's opener; Author shows the credits box.
  program.ShowWindow();
  RunHelpCommand(desktop, program, 0);
  EXPECT_TRUE(Eventually([&] { return fs::exists(program.Folder() / "opened.txt"); }));
  EXPECT_EQ(ReadText(program.Folder() / "opened.txt"), "https://pruvo.net/\n");
  RunHelpCommand(desktop, program, 1);
  const auto credits = program.WaitForDialog();
  ASSERT_TRUE(credits.has_value());
  EXPECT_EQ(credits->title, "Information");
  EXPECT_TRUE(std::regex_search(credits->text, std::regex("^Pruvo ScreenShot.*\\.\r\r\r\\d{4}$")))
      << credits->text;
  {
    // The carriage returns break the lines: the sentence, two blank lines, then the year, each
    // line a quarter of the text's height.
    Pause(300ms);
    const WidgetInfo text = program.Widgets()["MessageText"];
    ASSERT_GT(text.height, 0);
    XReference screen(desktop.DisplayName());
    const auto bands =
        InkBands(screen.ReadRoot(text.globalX, text.globalY, text.width, text.height), text.width,
                 text.height);
    ASSERT_EQ(bands.size(), 2u) << "the sentence and the year";
    EXPECT_NEAR(bands[1].first - bands[0].first, text.height * 3 / 4.0, 1.5);
  }
  // While the box is open, Print Screen still fires and the icon still hides and shows the window.
  PressPrintScreen(desktop);
  EXPECT_EQ(program.WaitForShots(14).size(), 14u);
  program.ClickTrayIcon(1);
  EXPECT_TRUE(Eventually([&] { return !program.Window().visible; }));
  program.ClickTrayIcon(1);
  EXPECT_TRUE(Eventually([&] { return program.Window().visible; }));
  desktop.Xdotool("windowactivate --sync " + std::to_string(credits->id) + " key Return");

  // Closing the window ends the program and takes the icon with it.
  ASSERT_EQ(ShownWindows(desktop, program.Pid()).icons.size(), 1u);
  const pid_t pid = program.Pid();
  desktop.Xdotool("windowactivate --sync " + std::to_string(program.Window().id) +
                  " key --clearmodifiers alt+F4");
  EXPECT_EQ(program.WaitForExit(5s), 0);
  EXPECT_TRUE(ShownWindows(desktop, pid).icons.empty());
  for (const DesktopWindow& w : desktop.Windows())
    EXPECT_FALSE(w.inPanel && w.viewable && w.className == "pruvo-screenshot");
}

TEST(Window, TheIconOutlivesAPanelRestart) {
  VirtualDesktop desktop({1024, 768, 24});
  Program program(desktop);
  ASSERT_TRUE(Eventually([&] { return ShownWindows(desktop, program.Pid()).icons.size() == 1; }));
  desktop.StopPanel();
  desktop.StartPanel();
  EXPECT_TRUE(Eventually([&] { return ShownWindows(desktop, program.Pid()).icons.size() == 1; }))
      << "the icon is back in the new panel";
  EXPECT_FALSE(program.Window().visible) << "a quick restart leaves the window hidden";
  program.ClickTrayIcon(1);
  EXPECT_TRUE(Eventually([&] { return program.Window().visible; }));
  program.ClickTrayIcon(1);
  EXPECT_TRUE(Eventually([&] { return !program.Window().visible; }));

  // With no panel to hold the icon, the hidden window shows itself rather than stay out of reach.
  desktop.StopPanel();
  EXPECT_TRUE(Eventually([&] { return program.Window().visible; }, 8s));
  desktop.StartPanel();
  EXPECT_TRUE(Eventually([&] { return ShownWindows(desktop, program.Pid()).icons.size() == 1; }));
  program.ClickTrayIcon(1);
  EXPECT_TRUE(Eventually([&] { return !program.Window().visible; }));
}

// The clients the window manager keeps, bottom to top.
std::vector<unsigned long> Stacking(const VirtualDesktop& desktop) {
  const std::string out = desktop.Run("xprop -root -notype _NET_CLIENT_LIST_STACKING");
  const std::regex id("0x[0-9a-fA-F]+");
  std::vector<unsigned long> ids;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), id); it != std::sregex_iterator();
       ++it)
    ids.push_back(std::stoul(it->str(), nullptr, 16));
  return ids;
}

unsigned long ActiveWindow(const VirtualDesktop& desktop) {
  const std::string out = desktop.Run("xprop -root -notype _NET_ACTIVE_WINDOW");
  std::smatch m;
  return std::regex_search(out, m, std::regex("0x[0-9a-fA-F]+")) ? std::stoul(m.str(), nullptr, 16)
                                                                 : 0;
}

// What the user needs of an open box: above the window, frame and all on the screen, the active
// window, with the focus on its OK button.
void ExpectInFront(const VirtualDesktop& desktop, Program& program, unsigned long box) {
  const unsigned long window = program.Window().id;
  EXPECT_TRUE(Eventually([&] {
    const auto stack = Stacking(desktop);
    const auto b = std::find(stack.begin(), stack.end(), box);
    const auto w = std::find(stack.begin(), stack.end(), window);
    return b != stack.end() && (w == stack.end() || b > w);
  })) << "above the window";
  EXPECT_TRUE(Eventually([&] { return ActiveWindow(desktop) == box; })) << "the active window";
  EXPECT_EQ(program.Focus(), "OK");
  XReference screen(desktop.DisplayName());
  int x = 0, y = 0, w = 0, h = 0;
  long left = 0, right = 0, top = 0, bottom = 0;
  // The box settles once the window manager has told its frame.
  const bool onScreen = Eventually([&] {
    screen.Geometry(box, &x, &y, &w, &h);
    screen.FrameExtents(box, &left, &right, &top, &bottom);
    return x - left >= 0 && y - top >= 0 && x + w + right <= desktop.Width() &&
           y + h + bottom <= desktop.Height();
  });
  EXPECT_TRUE(onScreen) << "frame " << x - left << "," << y - top << " to " << x + w + right << ","
                        << y + h + bottom << " on a screen of " << desktop.Width() << "x"
                        << desktop.Height();
}

// Return reaches the box that has the focus, and closes it.
void CloseWithReturn(const VirtualDesktop& desktop, Program& program, unsigned long box) {
  desktop.Xdotool("key Return");
  EXPECT_TRUE(Eventually([&] {
    const auto open = program.WaitForDialog(0ms);
    return !open || open->id != box;
  })) << "Return closes it";
}

TEST(Window, AFailureReportStaysInFrontOfTheWindow) {
  DesktopOptions options;
  options.width = 1024;
  options.height = 768;
  options.panel = false;
  VirtualDesktop desktop(options);
  Program program(desktop);
  fs::remove_all(program.ShotFolder());

  // No tray and the window hidden: the report opens, and the window shows itself later.
  PressPrintScreen(desktop);
  auto report = program.WaitForDialog();
  ASSERT_TRUE(report.has_value());
  ASSERT_TRUE(Eventually([&] { return program.Window().visible; }, 8s));
  Pause(500ms);
  ExpectInFront(desktop, program, report->id);
  CloseWithReturn(desktop, program, report->id);

  // Opened by the button, with a path wider than the screen: it wraps.
  program.SetText("edt_name1", std::string(200, 'x'));
  program.Click("btn_screenshot");
  report = program.WaitForDialog();
  ASSERT_TRUE(report.has_value());
  EXPECT_NE(report->text.find(std::string(200, 'x')), std::string::npos) << report->text;
  ExpectInFront(desktop, program, report->id);

  // Hidden and shown again through the icon, the window comes back below the report.
  desktop.StartPanel();
  ASSERT_TRUE(Eventually([&] { return ShownWindows(desktop, program.Pid()).icons.size() == 1; }));
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return !program.Window().visible; }));
  program.ClickTrayIcon(1);
  ASSERT_TRUE(Eventually([&] { return program.Window().visible; }));
  Pause(500ms);
  ExpectInFront(desktop, program, report->id);
  CloseWithReturn(desktop, program, report->id);
}

// A report the window manager is asked to minimise stays up: minimised, it would keep the window
// blocked with nothing on the screen to close.
TEST(Window, AFailureReportCannotBeMinimised) {
  VirtualDesktop desktop({1024, 768, 24});
  Program program(desktop);
  program.ShowWindow();
  fs::remove_all(program.ShotFolder());
  program.Click("btn_screenshot");
  const auto report = program.WaitForDialog();
  ASSERT_TRUE(report.has_value());
  ExpectInFront(desktop, program, report->id);

  const auto viewable = [&](unsigned long id) {
    const auto windows = desktop.Windows();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const DesktopWindow& w) { return w.id == id && w.viewable; });
  };
  desktop.Xdotool("windowminimize " + std::to_string(report->id));
  Pause(500ms);
  EXPECT_TRUE(Eventually([&] { return viewable(report->id); })) << "still shown";
  // Window managers minimise the window with its box: it comes back too.
  EXPECT_TRUE(Eventually([&] { return viewable(program.Window().id); })) << "the window shown";
  ExpectInFront(desktop, program, report->id);
  CloseWithReturn(desktop, program, report->id);

  // The window is not left blocked: its button takes the next shot (the pointer comes to it
  // from elsewhere, as a user's does).
  fs::create_directory(program.ShotFolder());
  EXPECT_TRUE(Eventually([&] { return ActiveWindow(desktop) == program.Window().id; }));
  desktop.Xdotool("mousemove 5 5");
  Pause(300ms);
  program.Click("btn_screenshot");
  EXPECT_EQ(program.WaitForShots(1).size(), 1u);
}

// Two copies in one session would count apart and give a file the name of one the other wrote:
// of two started at the same moment, one hands over to the other, which shows its window.
TEST(Window, OfTwoCopiesStartedAtOnceOneHandsOver) {
  VirtualDesktop desktop({1024, 768, 24});
  std::vector<fs::path> folders;
  std::vector<Child> copies;
  for (int i = 0; i < 2; ++i) {
    char folder[] = "/tmp/pruvo-copy-XXXXXX";
    folders.emplace_back(mkdtemp(folder));
    CopyProgram(ProgramPath(), folders.back() / "pruvo-screenshot");
  }
  for (const fs::path& folder : folders) {
    copies.emplace_back(std::vector<std::string>{(folder / "pruvo-screenshot").string()},
                        desktop.Environment(), (folder / "program.log").string(), folder.string());
  }
  std::optional<int> status;
  size_t ended = 0;
  ASSERT_TRUE(Poll(
      [&] {
        for (ended = 0; ended < copies.size(); ++ended) {
          if ((status = copies[ended].Wait(0ms))) return true;
        }
        return false;
      },
      20s));
  EXPECT_EQ(*status, 0) << ReadText(folders[ended] / "program.log");
  Child& running = copies[1 - ended];
  const pid_t pid = running.Pid();
  EXPECT_TRUE(Eventually([&] {
    const Shown shown = ShownWindows(desktop, pid);
    return shown.icons.size() == 1 && shown.others.size() == 1;
  })) << "one icon, and the window shown";
  Pause(1s);
  EXPECT_TRUE(running.Running());

  PressPrintScreen(desktop);
  const fs::path shots = folders[1 - ended] / "ScreenShots";
  EXPECT_TRUE(Eventually([&] { return fs::exists(shots) && !fs::is_empty(shots); }));
  EXPECT_FALSE(fs::exists(folders[ended] / "ScreenShots"));
  copies.clear();
  if (!::testing::Test::HasFailure()) {
    for (const fs::path& folder : folders) fs::remove_all(folder);
  }
}

TEST(Window, PrintScreenFiresWhileABoxIsOpen) {
  VirtualDesktop desktop({1024, 768, 24});
  Program program(desktop);
  fs::remove_all(program.ShotFolder());

  // Two key-fired shots fail, the second while the first one's report is open.
  PressPrintScreen(desktop);
  const auto first = program.WaitForDialog();
  ASSERT_TRUE(first.has_value());
  PressPrintScreen(desktop);
  std::optional<DialogInfo> second;
  EXPECT_TRUE(Eventually([&] {
    second = program.WaitForDialog(0ms);
    return second && second->id != first->id;
  })) << "a second report";
  // The folder is back: the next press writes its file under the reports, and the name middle
  // keeps counting.
  fs::create_directory(program.ShotFolder());
  PressPrintScreen(desktop);
  EXPECT_EQ(program.WaitForShots(1).size(), 1u);
  EXPECT_TRUE(
      Eventually([&] { return program.Widgets()["edt_namedatetimenumber"].text.ends_with(" 3"); }));
  ASSERT_TRUE(program.TakeFailureReport().has_value());
  ASSERT_TRUE(program.TakeFailureReport().has_value());

  // The colour dialog's loop keeps the key too.
  program.ShowWindow();
  program.Click("shp_colour");
  const auto colours = program.WaitForDialog();
  ASSERT_TRUE(colours.has_value());
  PressPrintScreen(desktop);
  EXPECT_EQ(program.WaitForShots(2).size(), 2u);
  desktop.Xdotool("windowactivate --sync " + std::to_string(colours->id) + " key Escape");
}

}  // namespace
}  // namespace pruvo::test
