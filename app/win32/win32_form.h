// SPDX-License-Identifier: MIT
// The program's one window on Windows, built with plain Win32 controls from the same control
// table and input rules as the toolkit's window. Its controls hold every shot setting; the shot
// reads them through the ShotControls view.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_layout.h"
#include "platform/core/display.h"
#include "platform/core/print_screen_source.h"
#include "shot/shot_command.h"
#include "shot/shot_controls.h"

namespace pruvo {

class Win32Form final : public ShotControls {
 public:
  // Creates the window hidden, with its tray icon, and starts the timers.
  Win32Form(HINSTANCE instance, Display& display, PrintScreenSource& printScreen,
            std::string shotFolder, std::string title);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  HWND Window() const { return window_; }

  // ShotControls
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
  void SetShotButtonEnabled(bool enabled) override;
  void RefreshLiveStatus() override;

 private:
  struct Control {
    std::string name;
    ControlKind kind;
    HWND hwnd;
    // In the layout's pixels: left, top, width and height.
    RECT place;
  };

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                        DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

  void BuildControls();
  HWND AddControl(const wchar_t* type, std::string_view name, ControlKind kind,
                  std::string_view text, DWORD style, DWORD exStyle, int x, int y, int width,
                  int height);
  void SetZOrder();
  HWND Find(std::string_view name) const;
  int Scale(int pixels) const;
  static int WindowPixelsPerInch(HWND window);
  HFONT DialogFont() const;
  void ChangePixelsPerInch(int pixelsPerInch, const RECT& suggested);
  void FormCreate();
  void PlaceTopRight();
  bool AddTrayIcon();
  void RemoveTrayIcon();

  void btn_screenshotClick();
  void edt_jpgqualityExit();
  void shp_colourMouseUp();
  void TimerIconTimer();
  void UpdateCursorPreview();
  void TimerStartScreenShotTimer();
  void TrayIconMessage(LPARAM mouseMessage);
  void KeepReachable();
  void ShowForm();
  void About1Click();
  void Author1Click();
  void DrawControl(const DRAWITEMSTRUCT& item) const;

  // Runs an event handler; its failure is reported once the event has been handled.
  void RunGuarded(const std::function<void()>& handler);
  void ShowFailureReport(const std::string& text);

  std::string Text(HWND control) const;
  void SetText(HWND control, const std::string& text);
  bool Checked(HWND control) const;
  int CheckedItem(std::string_view group, int count) const;

  HINSTANCE instance_;
  Display& display_;
  PrintScreenSource& printScreen_;
  std::string title_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  int pixelsPerInch_ = 96;
  UINT taskbarCreated_ = 0;
  bool trayIconAdded_ = false;
  int secondsWithoutTray_ = 0;
  std::vector<Control> controls_;
  HWND btn_screenshot = nullptr;
  HWND edt_namedatetimenumber = nullptr;
  HWND edt_jpgquality = nullptr;
  HWND img_cursoricon = nullptr;
  HWND shp_colour = nullptr;
  COLORREF swatchColour_ = RGB(255, 255, 0);
  COLORREF dialogColour_ = RGB(0, 0, 0);
  COLORREF customColours_[16] = {};
  std::optional<CursorImage> cursor_;
  bool buttonHadFocus_ = false;
  // Made last: it reads the display's resolution, and its shots read the controls.
  std::optional<ShotCommand> command_;
};

}  // namespace pruvo
