// SPDX-License-Identifier: MIT
// The Win32 window under Wine, built from the shared control table: every control at its place,
// Tab in the table's order, the start values the shot reads, and the input rules on typed
// characters. Run on an Xvfb by on_xvfb.sh; the window stays hidden.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "app/form_layout.h"
#include "app/win32/win32_form.h"
#include "platform/win32/win32_display.h"

namespace pruvo {
namespace {

// A child window as the test finds it: its place in the client area and its class.
struct Child {
  HWND hwnd;
  RECT rect;
  std::wstring type;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM list) {
  Child child{hwnd, {}, std::wstring(64, L'\0')};
  GetWindowRect(hwnd, &child.rect);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&child.rect), 2);
  child.type.resize(static_cast<size_t>(GetClassNameW(hwnd, child.type.data(), 64)));
  reinterpret_cast<std::vector<Child>*>(list)->push_back(child);
  return TRUE;
}

// Handles what is waiting: posted reports and focus notices.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class Win32FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = OpenWin32Display();
    printScreen_ = OpenWin32PrintScreen();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring wide(temp);
    folder_ = std::string(wide.begin(), wide.end()) + "pruvo-form-test\\";
    form_ = std::make_unique<Win32Form>(GetModuleHandleW(nullptr), *display_, *printScreen_,
                                        folder_, "test_win32_form");
    EnumChildWindows(form_->Window(), Collect, reinterpret_cast<LPARAM>(&children_));
    // Each row's place in the client area: its parents' offsets added up.
    std::map<std::string_view, POINT> origins = {{kClientArea, {0, 0}}};
    for (const FormControl& row : FormControls()) {
      const POINT parent = origins.at(row.parent);
      origins[row.name] = {parent.x + row.x, parent.y + row.y};
    }
    origins_ = std::move(origins);
  }
  void TearDown() override {
    form_.reset();
    RemoveDirectoryW(std::wstring(folder_.begin(), folder_.end()).c_str());
  }

  // The control whose top left corner is the named row's.
  const Child* At(std::string_view name) const {
    const POINT corner = origins_.at(name);
    for (const Child& child : children_) {
      if (child.rect.left == corner.x && child.rect.top == corner.y) return &child;
    }
    return nullptr;
  }

  // Item `index` of a radio group: the items share the height below the caption evenly.
  HWND Item(std::string_view group, int index) const {
    for (const FormControl& row : FormControls()) {
      if (row.name != group || row.items.empty()) continue;
      const int count = static_cast<int>(row.items.size());
      const int room = row.height - 13 - 5;
      const POINT corner = origins_.at(group);
      const int x = corner.x + 8, y = corner.y + 14 + (room % count) / 2 + index * (room / count);
      for (const Child& child : children_) {
        if (child.rect.left == x && child.rect.top == y) return child.hwnd;
      }
    }
    return nullptr;
  }

  // Types a character into a control as the keyboard would.
  static void Type(HWND control, wchar_t typed) {
    SetFocus(control);
    // At the end of the text.
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(control));
    SendMessageW(control, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(control, WM_CHAR, typed, 0);
  }

  std::unique_ptr<Display> display_;
  std::unique_ptr<PrintScreenSource> printScreen_;
  std::string folder_;
  std::unique_ptr<Win32Form> form_;
  std::vector<Child> children_;
  std::map<std::string_view, POINT> origins_;
};

TEST_F(Win32FormTest, EveryRowIsAControlAtItsPlace) {
  for (const FormControl& row : FormControls()) {
    const Child* child = At(row.name);
    ASSERT_NE(child, nullptr) << row.name;
    EXPECT_EQ(child->rect.bottom - child->rect.top, row.height) << row.name;
    // A caption wider than its control widens it; nothing is made narrower.
    EXPECT_GE(child->rect.right - child->rect.left, row.width) << row.name;
    const bool edit = row.kind == ControlKind::Edit || row.kind == ControlKind::ReadOnlyEdit;
    EXPECT_EQ(child->type == L"Edit", edit) << row.name;
  }
  RECT client{};
  GetClientRect(form_->Window(), &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_FALSE(IsWindowVisible(form_->Window()));
}

TEST_F(Win32FormTest, TabWalksTheTablesOrder) {
  const HWND form = form_->Window();
  HWND control = At("btn_screenshot")->hwnd;
  for (const std::string_view name : FormTabOrder()) {
    const Child* want = At(name);
    ASSERT_NE(want, nullptr) << name;
    // A radio group is entered at its first item.
    const HWND item = Item(name, 0);
    const HWND expected = item ? item : want->hwnd;
    EXPECT_EQ(control, expected) << name;
    control = GetNextDlgTabItem(form, control, FALSE);
  }
  // Round again to the button.
  EXPECT_EQ(control, At("btn_screenshot")->hwnd);
}

TEST_F(Win32FormTest, StartValuesAreWhatTheShotReads) {
  const Rect screen = display_->PrimaryMonitor();
  EXPECT_EQ(form_->CaptureSource(), Source::Desktop);
  EXPECT_EQ(form_->FileType(), ImageFileType::Bmp);
  EXPECT_EQ(form_->Marker(), MarkerKind::Cursor);
  EXPECT_EQ(form_->JpegQuality(), "50");
  EXPECT_EQ(form_->NamePrefix(), "");
  EXPECT_FALSE(form_->NameMiddle().empty());
  EXPECT_FALSE(form_->IncludeCursor() || form_->IncludeDate() || form_->IncludeTime() ||
               form_->IncludeCustomText() || form_->RemoveTaskBar());
  EXPECT_EQ(form_->CustomText(), "ScreenShot");
  EXPECT_EQ(form_->DateX(), std::to_string(screen.right - 80));
  EXPECT_EQ(form_->DateY(), std::to_string(screen.bottom - 20));
  EXPECT_EQ(form_->TimeY(), std::to_string(screen.bottom - 40));
  EXPECT_EQ(form_->CustomX(), std::to_string(screen.right - 300));
  EXPECT_EQ(form_->CustomY(), std::to_string(screen.top + 10));
  EXPECT_EQ(form_->DotColour(), (Rgb{255, 255, 0}));
  // The shot folder is made at start.
  EXPECT_NE(GetFileAttributesW(std::wstring(folder_.begin(), folder_.end()).c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32FormTest, TypedCharactersFollowTheInputRules) {
  // Shown: only a shown window's controls take the focus.
  ShowWindow(form_->Window(), SW_SHOW);
  const HWND quality = At("edt_jpgquality")->hwnd;
  for (const wchar_t typed : {L'x', L'7', L' ', L'-', L'1'}) Type(quality, typed);
  EXPECT_EQ(form_->JpegQuality(), "5071");

  const HWND name = At("edt_name1")->hwnd;
  for (const wchar_t typed : {L'a', L':', L'\\', L'?', L'b', L'\u00e9'}) Type(name, typed);
  EXPECT_EQ(form_->NamePrefix(), "ab\xc3\xa9");

  // Leaving the quality field for another control clamps it.
  SetFocus(quality);
  SetWindowTextW(quality, L"");
  SetFocus(name);
  Pump();
  EXPECT_EQ(form_->JpegQuality(), "100");
  SetWindowTextW(quality, L"250");
  SetFocus(quality);
  SetFocus(At("btn_screenshot")->hwnd);
  Pump();
  EXPECT_EQ(form_->JpegQuality(), "100");
}

TEST_F(Win32FormTest, RadioItemsChooseOneEach) {
  for (const auto& [group, count] :
       {std::pair{"rdo_filetype", 3}, std::pair{"rdo_window", 3}, std::pair{"rdo_cursor", 2}}) {
    for (int i = 0; i < count; ++i) ASSERT_NE(Item(group, i), nullptr) << group << i;
  }
  SendMessageW(Item("rdo_filetype", 2), BM_CLICK, 0, 0);
  SendMessageW(Item("rdo_window", 1), BM_CLICK, 0, 0);
  SendMessageW(Item("rdo_cursor", 1), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->FileType(), ImageFileType::Png);
  EXPECT_EQ(form_->CaptureSource(), Source::WindowWithFrame);
  EXPECT_EQ(form_->Marker(), MarkerKind::Dot);
  SendMessageW(Item("rdo_filetype", 1), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->FileType(), ImageFileType::Jpg);
  EXPECT_EQ(form_->CaptureSource(), Source::WindowWithFrame);
}

}  // namespace
}  // namespace pruvo
