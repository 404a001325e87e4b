// SPDX-License-Identifier: MIT
// The Win32 window under Wine, built from the shared control table: every control at its place
// (scaled to the screen's resolution), Tab in the table's order, the start values the shot reads,
// the input rules on typed characters, and on a desktop of several monitors the window and the
// stamps on the primary one and a shot of them all. Run by on_xvfb.sh, at 96 or 144 dots per
// inch, on one monitor or two; the window stays hidden. The program's manifest is linked in, so
// the test is aware of the monitors' resolution as the program is.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/form_layout.h"
#include "app/win32/win32_form.h"
#include "core/wide_text.h"
#include "platform/text/stamp_font.h"
#include "platform/win32/gdi_path.h"
#include "shot/shot_writers.h"
#include "tests/support/bmp_file.h"
#include "tests/windows/xwd_picture.h"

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
    display_ = OpenGdiPath();
    printScreen_ = OpenWin32PrintScreen();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring wide(temp);
    folder_ = std::string(wide.begin(), wide.end()) + "pruvo-form-test\\";
    form_ = std::make_unique<Win32Form>(GetModuleHandleW(nullptr), *display_, *printScreen_,
                                        folder_, "test_win32_form");
    const HDC screen = GetDC(nullptr);
    pixelsPerInch_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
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

  // Layout pixels on the screen: 1.5 times as many at 144 dots per inch.
  int Scale(int pixels) const { return MulDiv(pixels, pixelsPerInch_, 96); }

  // The control whose top left corner is the layout point's.
  const Child* AtPoint(int x, int y) const {
    for (const Child& child : children_) {
      if (child.rect.left == Scale(x) && child.rect.top == Scale(y)) return &child;
    }
    return nullptr;
  }
  // The control whose top left corner is the named row's.
  const Child* At(std::string_view name) const {
    const POINT corner = origins_.at(name);
    return AtPoint(corner.x, corner.y);
  }

  // Item `index` of a radio group, at its place in the group.
  HWND Item(std::string_view group, int index) const {
    for (const FormControl& row : FormControls()) {
      if (row.name != group || row.items.empty()) continue;
      const Place place = RadioItemPlace(row, index);
      const POINT corner = origins_.at(group);
      const Child* child = AtPoint(corner.x + place.x, corner.y + place.y);
      return child ? child->hwnd : nullptr;
    }
    return nullptr;
  }
  HWND Item(ImageFileType type) const { return Item("rdo_filetype", static_cast<int>(type)); }

  // Types a character into a control as the keyboard would.
  static void Type(HWND control, wchar_t typed) {
    SetFocus(control);
    // At the end of the text.
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(control));
    SendMessageW(control, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(control, WM_CHAR, typed, 0);
  }

  std::unique_ptr<CapturePath> display_;
  std::unique_ptr<PrintScreenSource> printScreen_;
  std::string folder_;
  std::unique_ptr<Win32Form> form_;
  std::vector<Child> children_;
  std::map<std::string_view, POINT> origins_;
  int pixelsPerInch_ = 96;
};

// The resolution on_xvfb.sh set, which the window and the stamps are scaled to.
int DesktopPixelsPerInch() {
  const char* dpi = std::getenv("PRUVO_DPI");
  return dpi ? std::atoi(dpi) : 96;
}

TEST_F(Win32FormTest, ScaledToTheScreensResolution) {
  EXPECT_EQ(pixelsPerInch_, DesktopPixelsPerInch());
  EXPECT_EQ(display_->PixelsPerInchY(), DesktopPixelsPerInch());
  // In device pixels: the X server's screen, unscaled.
  RootPicture root = ReadXwd(std::getenv("PRUVO_ROOT_XWD"));
  EXPECT_EQ(display_->DesktopRect().Width(), root.width);
  EXPECT_EQ(display_->DesktopRect().Height(), root.height);
}

TEST_F(Win32FormTest, EveryRowIsAControlAtItsPlace) {
  for (const FormControl& row : FormControls()) {
    const Child* child = At(row.name);
    ASSERT_NE(child, nullptr) << row.name;
    EXPECT_EQ(child->rect.bottom - child->rect.top, Scale(row.height)) << row.name;
    // A caption wider than its control widens it; nothing is made narrower.
    EXPECT_GE(child->rect.right - child->rect.left, Scale(row.width)) << row.name;
    const bool edit = row.kind == ControlKind::Edit || row.kind == ControlKind::ReadOnlyEdit;
    EXPECT_EQ(child->type == L"Edit", edit) << row.name;
  }
  RECT client{};
  GetClientRect(form_->Window(), &client);
  EXPECT_EQ(client.right, Scale(kClientWidth));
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
  EXPECT_EQ(form_->FileType(), FileTypeOf(".bmp"));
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
  for (const auto& [group, count] : {std::pair{"rdo_filetype", kShotFileTypeCount},
                                     std::pair{"rdo_window", 3}, std::pair{"rdo_cursor", 2}}) {
    for (int i = 0; i < count; ++i) ASSERT_NE(Item(group, i), nullptr) << group << i;
  }
  SendMessageW(Item(FileTypeOf(".png")), BM_CLICK, 0, 0);
  SendMessageW(Item("rdo_window", 1), BM_CLICK, 0, 0);
  SendMessageW(Item("rdo_cursor", 1), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->FileType(), FileTypeOf(".png"));
  EXPECT_EQ(form_->CaptureSource(), Source::WindowWithFrame);
  EXPECT_EQ(form_->Marker(), MarkerKind::Dot);
  SendMessageW(Item(FileTypeOf(".jpg")), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->FileType(), FileTypeOf(".jpg"));
  EXPECT_EQ(form_->CaptureSource(), Source::WindowWithFrame);
}

// The window's frame at the primary monitor's top-right corner, though a monitor lies left of it.
TEST_F(Win32FormTest, WindowAtThePrimaryMonitorsTopRight) {
  const Rect primary = display_->PrimaryMonitor();
  EXPECT_EQ(primary, (Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  RECT frame{};
  GetWindowRect(form_->Window(), &frame);
  EXPECT_EQ(frame.right, primary.right);
  EXPECT_EQ(frame.top, primary.top);
}

// The rectangles of the shown top-level windows.
BOOL CALLBACK CollectShown(HWND window, LPARAM list) {
  RECT r{};
  if (IsWindowVisible(window) && GetWindowRect(window, &r))
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(r);
  return TRUE;
}

// The rows from `top` to `bottom` of a stamp that hold black: its glyphs' height.
int InkHeight(const test::BmpFile& shot, int left, int top, int right, int bottom) {
  int first = -1, last = -1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (shot.Colour(x, y) == 0) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// A desktop shot with the time stamp at its default place: every monitor at its true place,
// equal to the X server's picture, and the stamp on the primary monitor, its glyphs as tall as
// the stamp font at the screen's resolution draws them.
TEST_F(Win32FormTest, ShotHoldsEveryMonitorAndTheStampOnThePrimary) {
  const RootPicture root = ReadXwd(std::getenv("PRUVO_ROOT_XWD"));
  ASSERT_EQ(root.bitsPerPixel, 32);
  SendMessageW(At("cb_includetime")->hwnd, BM_SETCHECK, BST_CHECKED, 0);
  const HWND button = At("btn_screenshot")->hwnd;
  SendMessageW(form_->Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  WIN32_FIND_DATAW found{};
  const std::wstring folder = WideFromUtf8(folder_);
  const HANDLE search = FindFirstFileW((folder + L"*.bmp").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no shot";
  FindClose(search);
  const std::wstring file = folder + found.cFileName;
  const test::BmpFile shot = test::ReadBmp(Utf8FromWide(file));
  DeleteFileW(file.c_str());
  ASSERT_EQ(static_cast<int>(shot.width), root.width);
  ASSERT_EQ(shot.height < 0 ? -shot.height : shot.height, root.height);

  // The stamp's box: from its place plus 3, moved into the picture, as high as the font's cells.
  const Rect desktop = display_->DesktopRect(), primary = display_->PrimaryMonitor();
  const auto font = LoadStampFont(DesktopPixelsPerInch());
  ASSERT_EQ(font->PixelSize(), StampFontPixelSize(DesktopPixelsPerInch()));
  const ArgbImage digits = font->TextBox("0123456789");
  const int left = std::stoi(form_->TimeX()) + 3 - desktop.left;
  const int top = std::stoi(form_->TimeY()) + 3 - desktop.top;
  // Room for any time text: twice the ten digits' width.
  const int right = std::min(left + 2 * digits.width, primary.right - desktop.left);
  const int bottom = top + digits.height;
  EXPECT_GE(left, primary.left - desktop.left);
  EXPECT_LE(bottom, primary.bottom - desktop.top);
  // The X server's picture is of the root window alone: Wine's own windows on it (its tray's
  // window, where no tray takes the icon) are left out.
  std::vector<RECT> windows;
  EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&windows));
  const auto onAWindow = [&](int x, int y) {
    const POINT point{x + desktop.left, y + desktop.top};
    return std::any_of(windows.begin(), windows.end(),
                       [&](const RECT& r) { return PtInRect(&r, point) != FALSE; });
  };
  int wrong = 0;
  for (int y = 0; y < root.height; ++y) {
    for (int x = 0; x < root.width; ++x) {
      if (onAWindow(x, y)) continue;
      const uint32_t colour = shot.Colour(x, y);
      const bool stamp = x >= left && x < right && y >= top && y < bottom;
      const bool ok =
          stamp ? colour == 0 || colour == 0xFFFFFF || colour == (root.At(x, y) & 0xFFFFFF)
                : colour == (root.At(x, y) & 0xFFFFFF);
      if (!ok && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
    }
  }
  EXPECT_EQ(wrong, 0);
  // The time's digits, as tall in the shot as in the font; 8 points are 16 pixels at 144 dots
  // per inch, as on Linux, and a sans face's digits about 0.73 of that.
  int fontInk = 0;
  for (int y = 0, first = -1; y < digits.height; ++y) {
    for (int x = 0; x < digits.width; ++x) {
      if ((digits.At(x, y) & 0xFFFFFF) == 0) {
        if (first < 0) first = y;
        fontInk = y - first + 1;
        break;
      }
    }
  }
  EXPECT_EQ(InkHeight(shot, left, top, right, bottom), fontInk);
  EXPECT_NEAR(fontInk, 0.73 * font->PixelSize(), 1.0) << font->Face();
}

}  // namespace
}  // namespace pruvo
