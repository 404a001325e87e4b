// SPDX-License-Identifier: MIT
// Pruvo ScreenShot on Windows: starts hidden with only its tray icon; the window holds every
// setting, and closing it ends the program.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shlobj.h>

#include <clocale>
#include <exception>
#include <string>

#include "app/program_paths.h"
#include "app/win32/win32_form.h"
#include "core/exceptions.h"
#include "core/files.h"
#include "core/wide_text.h"
#include "platform/win32/gdi_path.h"

namespace {

// The user's pictures folder as the system names it, whether it exists yet or not; empty when
// the system names none.
std::string PicturesFolder() {
  wchar_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_DONT_VERIFY, nullptr,
                       SHGFP_TYPE_CURRENT, path) != S_OK) {
    return {};
  }
  return pruvo::Utf8FromWide(path);
}

// The shot folder for this copy of the program; the pictures folder is made when the shots go
// there and it is missing, as the shell would make it.
std::string PrepareShotFolder(const std::string& executable) {
  const std::string pictures = PicturesFolder();
  const std::string folder = pruvo::ChooseShotFolder(executable, pictures);
  if (folder != pruvo::ShotFolder(executable)) {
    CreateDirectoryW(pruvo::WideFromUtf8(pictures).c_str(), nullptr);
  }
  return folder;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  std::setlocale(LC_ALL, "");
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::string executable = pruvo::ExecutablePath();
  const std::string title = pruvo::ApplicationTitle(executable);
  try {
    const auto display = pruvo::OpenGdiPath();
    const auto printScreen = pruvo::OpenWin32PrintScreen();
    display->PrepareCapture();
    pruvo::Win32Form form(instance, *display, *printScreen, PrepareShotFolder(executable), title);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      // Tab and the arrow keys walk the controls as in a dialog.
      if (form.Window() && IsDialogMessageW(form.Window(), &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
  } catch (const std::exception& e) {
    MessageBoxW(nullptr, pruvo::WideFromUtf8(pruvo::FailureReportText(e.what())).c_str(),
                pruvo::WideFromUtf8(title).c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
}
