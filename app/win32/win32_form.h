// SPDX-License-Identifier: MIT
// The program's one window on Windows, built with plain Win32 controls from the same control
// table and input rules as the toolkit's window. Its controls hold every shot setting; what it
// does with them is FormLogic's, which the shot reads them through.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_layout.h"
#include "app/form_logic.h"

namespace pruvo {

class Win32Form final : public FormLogic {
 public:
  // Creates the window hidden, with its tray icon, and starts the timers.
  Win32Form(HINSTANCE instance, CapturePath& display, PrintScreenSource& printScreen,
            std::string shotFolder, std::string title);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  HWND Window() const { return window_; }

 protected:
  // FormLogic
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, const std::string& text) override;
  bool Checked(std::string_view control) const override;
  Rgb Colour(std::string_view control) const override;
  bool Enabled(std::string_view control) const override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetTip(std::string_view control, const std::string& tip) override;
  bool Focused(std::string_view control) const override;
  void Focus(std::string_view control) override;
  void Click(std::string_view button) override;
  void ShowCursorPreview() override;
  bool FormVisible() const override;
  void ShowForm() override;
  void HideForm() override;
  bool TrayHoldsIcon() override;
  bool KeyPollRunning() const override;
  void RunKeyPoll(bool run) override;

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
  // The name of a control of the window; null for another window.
  const std::string* NameOf(HWND hwnd) const;
  int Scale(int pixels) const;
  static int WindowPixelsPerInch(HWND window);
  HFONT DialogFont() const;
  void ChangePixelsPerInch(int pixelsPerInch, const RECT& suggested);
  void FormCreate();
  void PlaceTopRight();
  bool AddTrayIcon();
  void RemoveTrayIcon();

  void shp_colourMouseUp();
  void TrayIconMessage(LPARAM mouseMessage);
  void About1Click();
  void Author1Click();
  void DrawControl(const DRAWITEMSTRUCT& item) const;

  // Runs an event handler; its failure is reported once the event has been handled.
  void RunGuarded(const std::function<void()>& handler);
  void ShowFailureReport(const std::string& text);

  HINSTANCE instance_;
  std::string title_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  int pixelsPerInch_ = 96;
  UINT taskbarCreated_ = 0;
  bool trayIconAdded_ = false;
  bool keyPollRunning_ = false;
  std::vector<Control> controls_;
  // The tips over disabled controls, made when the first is set.
  HWND tips_ = nullptr;
  HWND btn_screenshot = nullptr;
  HWND img_cursoricon = nullptr;
  HWND shp_colour = nullptr;
  COLORREF swatchColour_ = RGB(255, 255, 0);
  COLORREF dialogColour_ = RGB(0, 0, 0);
  COLORREF customColours_[16] = {};
};

}  // namespace pruvo
