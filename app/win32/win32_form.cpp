// SPDX-License-Identifier: MIT
#include "app/win32/win32_form.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/exceptions.h"
#include "core/utf8_text.h"
#include "core/wide_text.h"

namespace pruvo {

namespace {

const wchar_t* const kWindowClass = L"PruvoScreenShotForm";
// The program's icon among its resources: the window's, the task bar's and the tray's.
const wchar_t* const kIconName = L"MAINICON";
// The shell's callback for the tray icon, WM_USER + 1; the mouse message comes in lParam.
constexpr UINT kTrayIconMessage = WM_USER + 1;
// A failure report waiting for its event to end; lParam holds the text (a std::string).
constexpr UINT kFailureReportMessage = WM_APP + 1;
// A watched field lost the focus: wParam holds the field, lParam whether the focus went to another
// control of the window.
constexpr UINT kFocusLeftMessage = WM_APP + 2;

constexpr UINT_PTR kTimerIcon = 1;
constexpr UINT_PTR kTimerStartScreenShot = 2;
constexpr UINT_PTR kTrayWatch = 3;

// Menu items; the controls take the identifiers from kFirstControl on. IDOK and IDCANCEL, which
// the dialog keys send, name nothing.
constexpr int kAbout1 = 40001;
constexpr int kAuthor1 = 40002;
constexpr int kFirstControl = 1000;

std::string TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  const int n = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return Utf8FromWide(text);
}

// The colour of a premultiplied pixel drawn over `under`.
uint32_t Over(uint32_t argb, uint32_t under) {
  const uint32_t alpha = argb >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t top = (argb >> shift) & 0xFF;
    const uint32_t bottom = (under >> shift) & 0xFF;
    out |= std::min<uint32_t>(255, top + bottom * (255 - alpha) / 255) << shift;
  }
  return out;
}

}  // namespace

Win32Form::Win32Form(HINSTANCE instance, CapturePath& display, PrintScreenSource& printScreen,
                     std::string shotFolder, std::string title)
    : FormLogic(display, &printScreen, std::move(shotFolder)),
      instance_(instance),
      title_(std::move(title)) {
  icon_ =
      static_cast<HICON>(LoadImageW(instance_, kIconName, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  smallIcon_ =
      static_cast<HICON>(LoadImageW(instance_, kIconName, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = WindowProcedure;
  type.hInstance = instance_;
  type.hIcon = icon_;
  type.hIconSm = smallIcon_;
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kWindowClass;
  RegisterClassExW(&type);

  HMENU menu = CreateMenu();
  HMENU help = CreatePopupMenu();
  AppendMenuW(help, MF_STRING, kAbout1, L"About");
  AppendMenuW(help, MF_STRING, kAuthor1, L"Author");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Help");

  // The window paints its face under the controls too: the group frames and panels draw only
  // their lines.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Stays on top, and Tab walks into the controls.
  const DWORD exStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
  window_ =
      CreateWindowExW(exStyle, kWindowClass, L"Pruvo - ScreenShot", style, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance_, this);
  if (!window_) throw EOutOfResources("Out of system resources");
  pixelsPerInch_ = WindowPixelsPerInch(window_);
  RECT frame{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  AdjustWindowRectEx(&frame, style, TRUE, exStyle);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  BuildControls();
  FormCreate();
}

Win32Form::~Win32Form() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
  if (icon_) DestroyIcon(icon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

int Win32Form::Scale(int pixels) const {
  return MulDiv(pixels, pixelsPerInch_, 96);
}

int Win32Form::WindowPixelsPerInch(HWND window) {
  // The resolution of the window's monitor from Windows 10 (1607) on; the system's before.
  using WindowDpiFunction = UINT(WINAPI*)(HWND);
  const auto windowDpi = reinterpret_cast<WindowDpiFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  int ppi = windowDpi ? static_cast<int>(windowDpi(window)) : 0;
  if (ppi <= 0) {
    const HDC screen = GetDC(nullptr);
    ppi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  return ppi > 0 ? ppi : 96;
}

HFONT Win32Form::DialogFont() const {
  // The dialog face the layout was drawn for, 8 points at the window's resolution.
  return CreateFontW(-MulDiv(8, pixelsPerInch_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2");
}

void Win32Form::ChangePixelsPerInch(int pixelsPerInch, const RECT& suggested) {
  // Moved to a monitor of another resolution: every control to its table place at the new
  // scale, in the font at the new size, and the window to the place the system suggests.
  pixelsPerInch_ = pixelsPerInch;
  const HFONT old = font_;
  font_ = DialogFont();
  for (const Control& control : controls_) {
    SetWindowPos(control.hwnd, nullptr, Scale(control.place.left), Scale(control.place.top),
                 Scale(control.place.right), Scale(control.place.bottom),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  if (old) DeleteObject(old);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND Win32Form::AddControl(const wchar_t* type, std::string_view name, ControlKind kind,
                           std::string_view text, DWORD style, DWORD exStyle, int x, int y,
                           int width, int height) {
  const int id = kFirstControl + static_cast<int>(controls_.size());
  const HWND control = CreateWindowExW(
      exStyle, type, WideFromUtf8(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
      Scale(x), Scale(y), Scale(width), Scale(height), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  if (!control) throw EOutOfResources("Out of system resources");
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  controls_.push_back({std::string(name), kind, control, {x, y, width, height}});
  return control;
}

void Win32Form::BuildControls() {
  font_ = DialogFont();

  // Every control is a child of the window, placed by its parents' offsets added up, so that
  // the window hears every control's notifications.
  struct Origin {
    std::string_view name;
    int x, y, right;
  };
  std::vector<Origin> origins = {{kClientArea, 0, 0, kClientWidth}};
  const auto originOf = [&](std::string_view parent) {
    for (const Origin& origin : origins) {
      if (origin.name == parent) return origin;
    }
    std::abort();  // the table names its parents first
  };
  // A caption wider than its control widens it, as far as the parent's frame allows, rather
  // than be cut off: the system's face may be wider than the one the layout was drawn for.
  const HDC measure = CreateCompatibleDC(nullptr);
  const HGDIOBJ oldFont = SelectObject(measure, font_);
  const auto fitted = [&](std::string_view text, bool box, int x, int width, int right) {
    const std::wstring wide = WideFromUtf8(text);
    SIZE extent{};
    GetTextExtentPoint32W(measure, wide.c_str(), static_cast<int>(wide.size()), &extent);
    int needed = MulDiv(extent.cx, 96, pixelsPerInch_);
    if (box) needed += 13 + 6;  // the check mark and its gap, in layout pixels
    return std::max(width, std::min(needed, right - 2 - x));
  };
  for (const FormControl& row : FormControls()) {
    const Origin parent = originOf(row.parent);
    const int x = parent.x + row.x, y = parent.y + row.y;
    origins.push_back({row.name, x, y, x + row.width});
    const DWORD group = WS_GROUP;
    switch (row.kind) {
      case ControlKind::Button:
        AddControl(L"BUTTON", row.name, row.kind, row.text, group | WS_TABSTOP | BS_PUSHBUTTON, 0,
                   x, y, row.width, row.height);
        break;
      case ControlKind::Panel:
      case ControlKind::Swatch:
      case ControlKind::Image:
        AddControl(L"STATIC", row.name, row.kind, "",
                   group | SS_OWNERDRAW | (row.kind == ControlKind::Swatch ? SS_NOTIFY : 0), 0, x,
                   y, row.width, row.height);
        break;
      case ControlKind::Label:
        AddControl(L"STATIC", row.name, row.kind, row.text,
                   group | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, x, y,
                   fitted(row.text, false, x, row.width, parent.right), row.height);
        break;
      case ControlKind::WrappedLabel:
        AddControl(L"STATIC", row.name, row.kind, row.text, group | SS_LEFT | SS_NOPREFIX, 0, x, y,
                   row.width, row.height);
        break;
      case ControlKind::Edit:
      case ControlKind::ReadOnlyEdit:
        AddControl(L"EDIT", row.name, row.kind, row.text,
                   group | WS_TABSTOP | ES_AUTOHSCROLL |
                       (row.kind == ControlKind::ReadOnlyEdit ? ES_READONLY : 0),
                   WS_EX_CLIENTEDGE, x, y, row.width, row.height);
        break;
      case ControlKind::CheckBox:
        AddControl(L"BUTTON", row.name, row.kind, row.text, group | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                   x, y, fitted(row.text, true, x, row.width, parent.right), row.height);
        break;
      case ControlKind::RadioGroup: {
        AddControl(L"BUTTON", row.name, row.kind, row.text, group | BS_GROUPBOX, 0, x, y, row.width,
                   row.height);
        // The first item opens the radio group that the next control closes.
        for (int i = 0; i < static_cast<int>(row.items.size()); ++i) {
          const Place place = RadioItemPlace(row, i);
          const int itemX = x + place.x;
          const HWND item = AddControl(
              L"BUTTON", RadioItemName(row.name, i), ControlKind::CheckBox, row.items[i],
              (i == 0 ? group | WS_TABSTOP : 0) | BS_AUTORADIOBUTTON, 0, itemX, y + place.y,
              fitted(row.items[i], true, itemX, place.width, x + row.width), place.height);
          if (i == 0) SendMessageW(item, BM_SETCHECK, BST_CHECKED, 0);
        }
        break;
      }
    }
  }
  SelectObject(measure, oldFont);
  DeleteDC(measure);
  btn_screenshot = Find(kShotButton);
  img_cursoricon = Find(kCursorPreview);
  shp_colour = Find(ControlOf(ShotSetting::DotColour));
  for (const std::string_view field : FilteredFields()) {
    SetWindowSubclass(Find(field), EditProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  SetZOrder();
}

void Win32Form::SetZOrder() {
  // Tab walks the controls in their order among their siblings: the tab order first (a radio
  // group by its items), then the other controls, then the group frames and last the panels,
  // so that nothing is painted over by the frame it lies on.
  std::vector<HWND> order;
  for (const std::string& name : FormTabStops()) order.push_back(Find(name));
  const auto layer = [](ControlKind kind) {
    return kind == ControlKind::Panel ? 2 : kind == ControlKind::RadioGroup ? 1 : 0;
  };
  for (int level = 0; level < 3; ++level) {
    for (const Control& control : controls_) {
      if (layer(control.kind) == level &&
          std::find(order.begin(), order.end(), control.hwnd) == order.end())
        order.push_back(control.hwnd);
    }
  }
  for (const HWND control : order) {
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

HWND Win32Form::Find(std::string_view name) const {
  for (const Control& control : controls_) {
    if (control.name == name) return control.hwnd;
  }
  // A name the table lacks is a fault of the build.
  std::abort();
}

const std::string* Win32Form::NameOf(HWND hwnd) const {
  for (const Control& control : controls_) {
    if (control.hwnd == hwnd) return &control.name;
  }
  return nullptr;
}

void Win32Form::FormCreate() {
  PlaceTopRight();

  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  trayIconAdded_ = AddTrayIcon();

  // Only the last folder is made; when it exists or cannot be made, the shot reports it.
  CreateDirectoryW(WideFromUtf8(Command().ShotFolder()).c_str(), nullptr);

  StartForm();
  SetTimer(window_, kTimerIcon, kLiveStatusPeriod, nullptr);
  SetTimer(window_, kTrayWatch, kTrayWatchPeriod, nullptr);
}

void Win32Form::PlaceTopRight() {
  // The frame's right edge on the primary monitor's right edge, its top at the monitor's top.
  const Rect monitor = display_.PrimaryMonitor();
  RECT frame{};
  GetWindowRect(window_, &frame);
  SetWindowPos(window_, nullptr, monitor.right - (frame.right - frame.left), monitor.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32Form::AddTrayIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayIconMessage;
  data.hIcon = smallIcon_ ? smallIcon_ : icon_;
  const std::wstring tip = WideFromUtf8(Utf8Prefix(title_, 127));
  // A character outside the basic plane takes two of the tip's 128 places.
  const size_t length = std::min<size_t>(tip.size(), std::size(data.szTip) - 1);
  std::copy_n(tip.begin(), length, data.szTip);
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void Win32Form::RemoveTrayIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = 0;
  Shell_NotifyIconW(NIM_DELETE, &data);
  trayIconAdded_ = false;
}

void Win32Form::ShowForm() {
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void Win32Form::HideForm() {
  ShowWindow(window_, SW_HIDE);
}

void Win32Form::TrayIconMessage(LPARAM mouseMessage) {
  // The press, not the release: a double click's second press comes as WM_LBUTTONDBLCLK.
  if (mouseMessage == WM_LBUTTONDOWN) ToggleForm();
}

void Win32Form::shp_colourMouseUp() {
  // The dialog opens on its own colour, which only a confirmed choice changes.
  CHOOSECOLORW choice{};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = window_;
  choice.rgbResult = dialogColour_;
  choice.lpCustColors = customColours_;
  choice.Flags = CC_RGBINIT | CC_ANYCOLOR;
  if (ChooseColorW(&choice)) dialogColour_ = choice.rgbResult;
  swatchColour_ = dialogColour_;
  InvalidateRect(shp_colour, nullptr, TRUE);
}

void Win32Form::About1Click() {
  ShellExecuteW(window_, L"open", WideFromUtf8(kHomePage).c_str(), nullptr, nullptr, SW_SHOW);
}

void Win32Form::Author1Click() {
  MessageBoxW(window_, WideFromUtf8(kCreditsText).c_str(), L"Information",
              MB_OK | MB_ICONINFORMATION);
}

void Win32Form::RunGuarded(const std::function<void()>& handler) {
  std::optional<std::string> failure = FailureOf(handler);
  if (!failure) return;
  // The report's own message loop runs after the failed event, never inside it.
  auto* text = new (std::nothrow) std::string(std::move(*failure));
  if (!text) return;
  if (!PostMessageW(window_, kFailureReportMessage, 0, reinterpret_cast<LPARAM>(text))) {
    ShowFailureReport(*text);
    delete text;
  }
}

void Win32Form::ShowFailureReport(const std::string& text) {
  MessageBoxW(window_, WideFromUtf8(text).c_str(), WideFromUtf8(title_).c_str(),
              MB_OK | MB_ICONERROR);
}

void Win32Form::DrawControl(const DRAWITEMSTRUCT& item) const {
  const HDC dc = item.hDC;
  RECT r = item.rcItem;
  if (item.hwndItem == shp_colour) {
    // The dot colour: filled with its brush, outlined in black.
    const HBRUSH brush = CreateSolidBrush(swatchColour_);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    return;
  }
  if (item.hwndItem == img_cursoricon) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const std::optional<CursorImage>& cursor = CursorPreview();
    if (!cursor || cursor->width <= 0 || cursor->height <= 0) return;
    // The cursor over the window's face, from the control's top left corner.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t under = uint32_t{GetRValue(face)} << 16 | uint32_t{GetGValue(face)} << 8 |
                           uint32_t{GetBValue(face)};
    std::vector<uint32_t> pixels(cursor->argb.size());
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Over(cursor->argb[i], under);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cursor->width;
    info.bmiHeader.biHeight = -cursor->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(cursor->width),
                      static_cast<DWORD>(cursor->height), 0, 0, 0,
                      static_cast<UINT>(cursor->height), pixels.data(), &info, DIB_RGB_COLORS);
    return;
  }
  // A panel: one raised line.
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
}

LRESULT CALLBACK Win32Form::WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    auto* self = static_cast<Win32Form*>(create->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT Win32Form::Handle(UINT message, WPARAM w, LPARAM l) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    // A new shell's tray knows no icons: this one goes back in.
    trayIconAdded_ = AddTrayIcon();
    return 0;
  }
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(w);
      if (id == kAbout1) RunGuarded([this] { About1Click(); });
      if (id == kAuthor1) RunGuarded([this] { Author1Click(); });
      const HWND control = reinterpret_cast<HWND>(l);
      if (control == btn_screenshot && HIWORD(w) == BN_CLICKED) {
        RunGuarded([this] { ShotButtonClicked(); });
      }
      if (control == shp_colour && HIWORD(w) == STN_CLICKED) {
        RunGuarded([this] { shp_colourMouseUp(); });
      }
      return 0;
    }
    case WM_DPICHANGED:
      ChangePixelsPerInch(HIWORD(w), *reinterpret_cast<const RECT*>(l));
      return 0;
    case WM_DRAWITEM:
      DrawControl(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return TRUE;
    case WM_TIMER:
      if (w == kTimerIcon) RunGuarded([this] { LiveStatusTick(); });
      if (w == kTimerStartScreenShot) RunGuarded([this] { PollPrintScreen(); });
      if (w == kTrayWatch) RunGuarded([this] { KeepReachable(); });
      return 0;
    case kTrayIconMessage:
      RunGuarded([this, l] { TrayIconMessage(l); });
      return 0;
    case kFocusLeftMessage:
      if (const std::string* name = NameOf(reinterpret_cast<HWND>(w))) {
        RunGuarded([this, name, l] { FocusLeft(*name, l != 0); });
      }
      return 0;
    case kFailureReportMessage: {
      const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(l));
      ShowFailureReport(*text);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // FormDestroy: the icon goes with the window.
      for (const UINT_PTR timer : {kTimerIcon, kTimerStartScreenShot, kTrayWatch})
        KillTimer(window_, timer);
      RemoveTrayIcon();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      const HWND window = window_;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return DefWindowProcW(window, message, w, l);
    }
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

LRESULT CALLBACK Win32Form::EditProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                          DWORD_PTR data) {
  auto* self = reinterpret_cast<Win32Form*>(data);
  if (message == WM_CHAR) {
    // Typed characters only: pasted text reaches the field unfiltered. Swallowed: the
    // character goes no further.
    const std::string* name = self->NameOf(edit);
    if (name && !TypedKeyAccepted(*name, static_cast<char32_t>(w))) return 0;
  }
  if (message == WM_KILLFOCUS) {
    // Handled once the focus has moved: a report must not open inside the move.
    const HWND next = reinterpret_cast<HWND>(w);
    const bool toThisWindow = next && GetAncestor(next, GA_ROOT) == self->window_;
    PostMessageW(self->window_, kFocusLeftMessage, reinterpret_cast<WPARAM>(edit), toThisWindow);
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, EditProcedure, 0);
  return DefSubclassProc(edit, message, w, l);
}

std::string Win32Form::Text(std::string_view control) const {
  return TextOf(Find(control));
}

void Win32Form::SetText(std::string_view control, const std::string& text) {
  SetWindowTextW(Find(control), WideFromUtf8(text).c_str());
}

bool Win32Form::Checked(std::string_view control) const {
  return SendMessageW(Find(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

Rgb Win32Form::Colour(std::string_view) const {
  return {GetRValue(swatchColour_), GetGValue(swatchColour_), GetBValue(swatchColour_)};
}

bool Win32Form::Enabled(std::string_view control) const {
  return IsWindowEnabled(Find(control)) != FALSE;
}

void Win32Form::SetEnabled(std::string_view control, bool enabled) {
  EnableWindow(Find(control), enabled);
  // A radio group's items are windows of their own beside its frame.
  for (const std::string& item : RadioItemNames(control)) EnableWindow(Find(item), enabled);
}

void Win32Form::SetTip(std::string_view control, const std::string& tip) {
  if (!tips_) {
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                            nullptr, instance_, nullptr);
    if (!tips_) throw EOutOfResources("Out of system resources");
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Scale(kClientWidth));
  }
  // The window holds the tip over the control's place: a disabled control hears no mouse.
  const HWND hwnd = Find(control);
  RECT place{};
  GetWindowRect(hwnd, &place);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  std::wstring text = WideFromUtf8(tip);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
  tool.rect = place;
  tool.hinst = instance_;
  tool.lpszText = text.data();
  SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool Win32Form::Focused(std::string_view control) const {
  return GetFocus() == Find(control);
}

void Win32Form::Focus(std::string_view control) {
  SetFocus(Find(control));
}

void Win32Form::Click(std::string_view button) {
  const HWND clicked = Find(button);
  SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(clicked), BN_CLICKED),
               reinterpret_cast<LPARAM>(clicked));
}

void Win32Form::ShowCursorPreview() {
  InvalidateRect(img_cursoricon, nullptr, TRUE);
}

bool Win32Form::FormVisible() const {
  return IsWindowVisible(window_) != FALSE;
}

bool Win32Form::TrayHoldsIcon() {
  // The shell may start after the program, or be restarting: the icon is added once it can be.
  if (!trayIconAdded_) trayIconAdded_ = AddTrayIcon();
  return trayIconAdded_;
}

bool Win32Form::KeyPollRunning() const {
  return keyPollRunning_;
}

void Win32Form::RunKeyPoll(bool run) {
  // The system runs a 1 ms timer about every 10 ms; the source keeps a press between two polls.
  if (run) {
    SetTimer(window_, kTimerStartScreenShot, kKeyPollPeriod, nullptr);
  } else {
    KillTimer(window_, kTimerStartScreenShot);
  }
  keyPollRunning_ = run;
}

}  // namespace pruvo
