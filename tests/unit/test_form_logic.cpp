// SPDX-License-Identifier: MIT
// The form logic over a front end of the test's own: controls as plain fields made from the
// control table, timers as flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

#include "app/form_layout.h"
#include "app/form_logic.h"
#include "core/exceptions.h"
#include "shot/shot_writers.h"
#include "tests/support/fake_capture_path.h"

namespace pruvo {
namespace {

class FakePrintScreen : public PrintScreenSource {
 public:
  std::deque<bool> presses;  // what each poll takes; none once they are used up
  int descriptor = -1;
  bool queued = false;
  int polls = 0;

  bool TakePress() override {
    ++polls;
    if (presses.empty()) return false;
    const bool press = presses.front();
    presses.pop_front();
    return press;
  }
  int EventDescriptor() override { return descriptor; }
  bool EventsQueued() override { return queued; }
};

class PointerlessDisplay : public test::FakeCapturePath {
 public:
  CaptureAbilities can;
  CaptureAbilities Abilities() const override { return can; }
};

class FakeForm : public FormLogic {
 public:
  struct Control {
    std::string text;
    bool checked = false, enabled = true;
    std::string tip;
  };
  std::map<std::string, Control, std::less<>> controls;
  Rgb colour{255, 255, 0};
  std::string focused;
  int clicks = 0, previews = 0, shows = 0;
  bool visible = false, trayHoldsIcon = true, pollRunning = false;

  FakeForm(CapturePath& display, PrintScreenSource* printScreen)
      : FormLogic(display, printScreen, "/nonexistent/") {
    for (const FormControl& row : FormControls()) {
      controls[std::string(row.name)] = {std::string(row.text), false, true, ""};
      for (size_t i = 0; i < row.items.size(); ++i) {
        controls[RadioItemName(row.name, int(i))] = {std::string(row.items[i]), i == 0, true, ""};
      }
    }
  }

  Control& At(std::string_view name) {
    const auto found = controls.find(name);
    if (found == controls.end()) throw std::out_of_range("no control " + std::string(name));
    return found->second;
  }
  void Choose(std::string_view group, int item) {
    for (int i = 0; controls.count(RadioItemName(group, i)); ++i) {
      At(RadioItemName(group, i)).checked = i == item;
    }
  }

  using FormLogic::CursorPreview;
  using FormLogic::FocusLeft;
  using FormLogic::KeepReachable;
  using FormLogic::LiveStatusTick;
  using FormLogic::PollPrintScreen;
  using FormLogic::StartForm;
  using FormLogic::ToggleForm;
  using FormLogic::WakeKeyPoll;

 protected:
  std::string Text(std::string_view c) const override { return Find(c).text; }
  void SetText(std::string_view c, const std::string& text) override { At(c).text = text; }
  bool Checked(std::string_view c) const override { return Find(c).checked; }
  Rgb Colour(std::string_view) const override { return colour; }
  bool Enabled(std::string_view c) const override { return Find(c).enabled; }
  void SetEnabled(std::string_view c, bool enabled) override { At(c).enabled = enabled; }
  void SetTip(std::string_view c, const std::string& tip) override { At(c).tip = tip; }
  bool Focused(std::string_view c) const override { return focused == c; }
  void Focus(std::string_view c) override { focused = c; }
  void Click(std::string_view button) override {
    EXPECT_EQ(button, kShotButton);
    ++clicks;
  }
  void ShowCursorPreview() override { ++previews; }
  bool FormVisible() const override { return visible; }
  void ShowForm() override {
    ++shows;
    visible = true;
  }
  void HideForm() override { visible = false; }
  bool TrayHoldsIcon() override { return trayHoldsIcon; }
  bool KeyPollRunning() const override { return pollRunning; }
  void RunKeyPoll(bool run) override { pollRunning = run; }

 private:
  const Control& Find(std::string_view name) const { return const_cast<FakeForm*>(this)->At(name); }
};

TEST(FormLogic, SettingsComeFromTheirControls) {
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  const ShotControls& shot = form;

  using Text = std::function<std::string(const ShotControls&)>;
  const std::pair<std::string_view, Text> texts[] = {
      {"edt_jpgquality", &ShotControls::JpegQuality},
      {"edt_name1", &ShotControls::NamePrefix},
      {"edt_namedatetimenumber", &ShotControls::NameMiddle},
      {"edt_name2", &ShotControls::NameSuffix},
      {"edt_timepositionx", &ShotControls::TimeX},
      {"edt_timepositiony", &ShotControls::TimeY},
      {"edt_datepositionx", &ShotControls::DateX},
      {"edt_datepositiony", &ShotControls::DateY},
      {"edt_customtext", &ShotControls::CustomText},
      {"edt_customtextpositionx", &ShotControls::CustomX},
      {"edt_customtextpositiony", &ShotControls::CustomY},
  };
  for (const auto& [name, read] : texts) form.At(name).text = "text of " + std::string(name);
  for (const auto& [name, read] : texts) EXPECT_EQ(read(shot), "text of " + std::string(name));

  using Flag = std::function<bool(const ShotControls&)>;
  const std::pair<std::string_view, Flag> flags[] = {
      {"cb_taskbar", &ShotControls::RemoveTaskBar},
      {"cb_includecursor", &ShotControls::IncludeCursor},
      {"cb_includetime", &ShotControls::IncludeTime},
      {"cb_includedate", &ShotControls::IncludeDate},
      {"cb_includecustomtext", &ShotControls::IncludeCustomText},
  };
  for (const auto& [name, read] : flags) {
    EXPECT_FALSE(read(shot)) << name;
    form.At(name).checked = true;
    EXPECT_TRUE(read(shot)) << name;
    form.At(name).checked = false;
  }

  // Each radio group's checked item, its value's index; the groups are independent.
  EXPECT_EQ(shot.CaptureSource(), Source::Desktop);
  EXPECT_EQ(shot.FileType(), FileTypeOf(".bmp"));
  EXPECT_EQ(shot.Marker(), MarkerKind::Cursor);
  form.Choose("rdo_window", 2);
  form.Choose("rdo_cursor", 1);
  EXPECT_EQ(shot.CaptureSource(), Source::WindowWithoutFrame);
  EXPECT_EQ(shot.Marker(), MarkerKind::Dot);
  // Each File Type item chooses the file type whose caption it shows.
  for (int i = 0; i < kShotFileTypeCount; ++i) {
    const std::string item = RadioItemName("rdo_filetype", i);
    form.Choose("rdo_filetype", i);
    EXPECT_EQ(ShotFileTypeOf(shot.FileType()).caption, form.At(item).text) << item;
  }
  EXPECT_EQ(shot.CaptureSource(), Source::WindowWithoutFrame);
  // With no item chosen there is no file type to write.
  form.Choose("rdo_filetype", -1);
  EXPECT_THROW(ShotFileTypeOf(shot.FileType()), Exception);

  form.colour = {1, 2, 3};
  EXPECT_EQ(shot.DotColour(), (Rgb{1, 2, 3}));
}

TEST(FormLogic, StartFillsTheStampFieldsAndStartsThePoll) {
  test::FakeCapturePath display;
  display.root = {0, 0, 1280, 800};
  FakePrintScreen key;
  FakeForm form(display, &key);
  form.StartForm();
  for (const auto& [name, text] : StampStartTexts(display.PrimaryMonitor())) {
    EXPECT_EQ(form.At(name).text, text) << name;
  }
  EXPECT_EQ(form.At("edt_datepositionx").text, "1200");
  EXPECT_TRUE(form.pollRunning);

  FakeForm keyless(display, nullptr);
  keyless.StartForm();
  EXPECT_FALSE(keyless.pollRunning);
}

// One shot per fresh press, and none while the button is disabled (a shot runs).
TEST(FormLogic, EachFreshPressClicksTheEnabledButtonOnce) {
  struct Case {
    bool press, enabled;
    int clicks;
  };
  const Case cases[] = {
      {false, true, 0},  {true, true, 1}, {false, true, 1}, {true, false, 1},
      {false, false, 1}, {true, true, 2}, {true, true, 3},
  };
  test::FakeCapturePath display;
  FakePrintScreen key;
  FakeForm form(display, &key);
  form.StartForm();
  for (const Case& c : cases) key.presses.push_back(c.press);
  for (const Case& c : cases) {
    form.At(kShotButton).enabled = c.enabled;
    form.PollPrintScreen();
    EXPECT_EQ(form.clicks, c.clicks);
  }
}

// A source that can wake the poll lets it sleep after a second without a press; one that
// cannot is polled on.
TEST(FormLogic, KeyPollSleepsOnlyWhenItCanBeWoken) {
  test::FakeCapturePath display;
  for (const int descriptor : {5, -1}) {
    SCOPED_TRACE(descriptor);
    FakePrintScreen key;
    key.descriptor = descriptor;
    FakeForm form(display, &key);
    form.StartForm();
    for (int i = 0; i < 999; ++i) form.PollPrintScreen();
    EXPECT_TRUE(form.pollRunning);
    form.PollPrintScreen();
    EXPECT_EQ(form.pollRunning, descriptor < 0);
    if (descriptor < 0) continue;

    // Woken by key events, it polls at once: a press waiting there is not lost.
    key.presses = {true};
    form.WakeKeyPoll();
    EXPECT_TRUE(form.pollRunning);
    EXPECT_EQ(form.clicks, 1);
    // Woken again while it runs, it only counts its second anew.
    for (int i = 0; i < 500; ++i) form.PollPrintScreen();
    form.WakeKeyPoll();
    for (int i = 0; i < 999; ++i) form.PollPrintScreen();
    EXPECT_TRUE(form.pollRunning);
    EXPECT_EQ(key.polls, 1000 + 1 + 500 + 999);

    // Key events a display request read into the queue wake it at the next live status.
    form.pollRunning = false;
    key.queued = true;
    key.presses = {true};
    form.LiveStatusTick();
    EXPECT_TRUE(form.pollRunning);
    EXPECT_EQ(form.clicks, 2);
  }
}

TEST(FormLogic, LiveStatusShowsTimeDateAndCount) {
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  form.LiveStatusTick();
  const std::string middle = form.At("edt_namedatetimenumber").text;
  // The time, the date and the shot count, in that order.
  EXPECT_EQ(middle, form.Command().LiveStatus());
  EXPECT_TRUE(middle.ends_with(" 0")) << middle;

  // A shot counts, also when it fails (here the folder is missing).
  EXPECT_THROW(form.Command().Run(), EFCreateError);
  form.LiveStatusTick();
  EXPECT_TRUE(form.At("edt_namedatetimenumber").text.ends_with(" 1"));
  EXPECT_TRUE(form.At(kShotButton).enabled);
}

TEST(FormLogic, CursorPreviewIsDrawnWhenTheCursorChanges) {
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  form.LiveStatusTick();
  EXPECT_EQ(form.previews, 0);
  EXPECT_FALSE(form.CursorPreview().has_value());

  CursorImage arrow{10, 10, 0, 0, 2, 1, {0xFF000000, 0xFFFFFFFF}};
  struct Step {
    std::optional<CursorImage> cursor;
    int previews;
  };
  CursorImage moved = arrow, other = arrow;
  moved.x = 500;  // the place is not in the preview
  other.argb[1] = 0xFF808080;
  const Step steps[] = {
      {arrow, 1}, {arrow, 1}, {moved, 1}, {std::nullopt, 1}, {other, 2}, {CursorImage{}, 3},
  };
  for (const Step& step : steps) {
    display.cursor = step.cursor;
    form.LiveStatusTick();
    EXPECT_EQ(form.previews, step.previews);
  }
  // The preview keeps the last image the display gave.
  EXPECT_EQ(form.CursorPreview()->width, 0);
}

TEST(FormLogic, QualityFieldIsSetRightWhenTheFocusMovesOnInTheWindow) {
  struct Case {
    std::string_view control;
    std::string text;
    bool toThisWindow;
    std::string after;
  };
  const Case cases[] = {
      {"edt_jpgquality", "", true, "100"},     {"edt_jpgquality", "250", true, "100"},
      {"edt_jpgquality", "75", true, "75"},    {"edt_jpgquality", "", false, ""},
      {"edt_jpgquality", "250", false, "250"}, {"edt_name1", "", true, ""},
      {"edt_customtext", "250", true, "250"},
  };
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  for (const Case& c : cases) {
    form.At(c.control).text = c.text;
    form.FocusLeft(c.control, c.toThisWindow);
    EXPECT_EQ(form.At(c.control).text, c.after) << c.control << " '" << c.text << "'";
  }
  // A text that is no integer fails, and the field keeps it.
  form.At("edt_jpgquality").text = "abc";
  EXPECT_THROW(form.FocusLeft("edt_jpgquality", true), EConvertError);
  EXPECT_EQ(form.At("edt_jpgquality").text, "abc");
}

// A hidden window shows itself after three seconds in a row without a tray to hold its icon.
TEST(FormLogic, HiddenWindowWithoutATrayShowsItself) {
  struct Second {
    bool visible, tray;
    int shows;
  };
  const Second seconds[] = {
      {false, true, 0},  {false, false, 0}, {false, false, 0}, {false, true, 0},
      {false, false, 0}, {false, false, 0}, {false, false, 1}, {true, false, 1},
      {false, false, 1}, {false, false, 1}, {false, false, 2},
  };
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  for (const Second& s : seconds) {
    form.visible = s.visible;
    form.trayHoldsIcon = s.tray;
    form.KeepReachable();
    EXPECT_EQ(form.shows, s.shows);
  }
}

// A left click on the tray icon shows the hidden window and hides the shown one.
TEST(FormLogic, TrayClickTogglesTheWindow) {
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  for (const bool shown : {true, false, true}) {
    form.ToggleForm();
    EXPECT_EQ(form.visible, shown);
  }
  EXPECT_EQ(form.shows, 2);
}

// The quality field takes digits, the name fields what a file name may hold, and the other
// fields anything; the front ends watch the filtered ones alone.
TEST(FormLogic, TypedCharactersFollowEachFieldsRule) {
  struct Case {
    std::string_view control;
    char32_t typed;
    bool accepted;
  };
  const Case cases[] = {
      {"edt_jpgquality", U'7', true}, {"edt_jpgquality", U'x', false},   {"edt_name1", U'x', true},
      {"edt_name1", U':', false},     {"edt_name2", U'7', true},         {"edt_name2", U'?', false},
      {"edt_customtext", U':', true}, {"edt_datepositionx", U'x', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedKeyAccepted(c.control, c.typed), c.accepted)
        << c.control << " " << static_cast<uint32_t>(c.typed);
  }
  const std::vector<std::string_view> watched = {"edt_jpgquality", "edt_name1", "edt_name2"};
  EXPECT_EQ(FilteredFields(), watched);
}

// The focus goes back to the button a shot disabled, and only when it had it.
TEST(FormLogic, ShotGivesTheButtonItsFocusBack) {
  test::FakeCapturePath display;
  FakeForm form(display, nullptr);
  for (const bool hadFocus : {true, false}) {
    form.focused = hadFocus ? std::string(kShotButton) : "edt_name1";
    form.SetShotButtonEnabled(false);
    EXPECT_FALSE(form.At(kShotButton).enabled);
    form.focused = "edt_name1";  // where the toolkit moved it
    form.SetShotButtonEnabled(true);
    EXPECT_TRUE(form.At(kShotButton).enabled);
    EXPECT_EQ(form.focused, hadFocus ? kShotButton : "edt_name1");
  }
}

// Each control is enabled from what the path can do alone, and a disabled one says why.
TEST(FormLogic, ControlsTheDisplayCannotServeAreDisabled) {
  using enum PointerInPictures;
  const std::vector<std::string> cursor = {"cb_includecursor", "rdo_cursor", "shp_colour",
                                           "img_cursoricon"};
  const std::vector<std::string> windows = {"rdo_window_item1", "rdo_window_item2"};
  const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    bool window, frame, taskBar, readsPointer;
    PointerInPictures drawn;
    std::vector<std::string> off;
  };
  const Case cases[] = {
      {true, true, true, true, Never, {}},
      {true, true, true, true, InEveryPicture, {}},
      // The pointer's place is told and its image drawn by the desktop: nothing to preview.
      {true, true, true, true, OnRequest, {"img_cursoricon"}},
      {true, true, true, false, Never, cursor},
      {true, true, true, false, InEveryPicture, cursor},
      {true, true, true, false, OnRequest, {"rdo_cursor_item1", "shp_colour", "img_cursoricon"}},
      {false, false, false, false, Never, with(with(windows, {"cb_taskbar"}), cursor)},
      {true, false, true, true, Never, {"rdo_window_item2"}},
      {true, true, false, true, Never, {"cb_taskbar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.window << c.frame << c.taskBar << c.readsPointer << " " << int(c.drawn));
    PointerlessDisplay display;
    display.can.window = c.window;
    display.can.frame = c.frame;
    display.can.taskBar = c.taskBar;
    display.can.pointerPosition = c.readsPointer;
    display.can.pointerImage = c.drawn;
    FakeForm form(display, nullptr);
    form.StartForm();
    std::vector<std::string> off;
    for (const auto& [name, control] : form.controls) {
      if (control.enabled) {
        EXPECT_EQ(control.tip, "") << name;
        continue;
      }
      off.push_back(name);
      EXPECT_NE(control.tip, "") << name;
    }
    std::vector<std::string> expected = c.off;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(off, expected);
  }
}

}  // namespace
}  // namespace pruvo
