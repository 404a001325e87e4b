// SPDX-License-Identifier: MIT
// A virtual desktop for tests: its own Xvfb on a free display, openbox, a trayer panel
// (stalonetray where the release has no trayer), and the program copied into a fresh folder.
// Everything started here is stopped when the objects go, and dies with the test process if it
// is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bmp_file.h"
#include "tests/support/child_process.h"

namespace pruvo::test {

// A window as the X server has it.
struct DesktopWindow {
  unsigned long id = 0;
  unsigned long pid = 0;  // its _NET_WM_PID; 0 when it has none
  std::string name, className;
  bool viewable = false;
  bool inPanel = false;  // inside the panel's window, as an embedded tray icon is
  int x = 0, y = 0, width = 0, height = 0;  // in root coordinates
};

struct DesktopOptions {
  int width = 1920;
  int height = 1080;
  int depth = 24;
  bool windowManager = true;
  bool panel = true;  // a 40-pixel dock at the bottom that hosts tray icons
  std::string panelEdge = "bottom";
};

class VirtualDesktop {
 public:
  explicit VirtualDesktop(const DesktopOptions& options = {});
  ~VirtualDesktop();
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  const std::string& DisplayName() const { return display_; }
  const std::filesystem::path& Folder() const { return folder_; }
  std::map<std::string, std::string> Environment() const;
  // Runs a command on this desktop and gives its standard output; fails the test on error.
  std::string Run(const std::string& command, int* exitCode = nullptr) const;
  void Xdotool(const std::string& arguments) const;
  void PressPrintScreen() const;
  // Starts the panel (again), e.g. after stopping it.
  void StartPanel();
  void StopPanel();
  bool WaitFor(const std::string& condition, std::chrono::milliseconds timeout) const;
  // Every window below the root, parents before their children.
  std::vector<DesktopWindow> Windows() const;
  // Puts the text on the clipboard (an owner process stays until the desktop ends).
  void SetClipboard(const std::string& text) const;
  int Width() const { return options_.width; }
  int Height() const { return options_.height; }

 private:
  std::string BusAddress() const;
  DesktopOptions options_;
  std::filesystem::path folder_;
  std::string display_;
  Child xvfb_;
  Child bus_;
  Child windowManager_;
  Child panel_;
};

// The widgets of the running program, as its dump gives them.
struct WidgetInfo {
  std::string name, className, text;
  int x = 0, y = 0, width = 0, height = 0;  // relative to the parent
  int globalX = 0, globalY = 0;
  bool visible = false, enabled = false, checked = false;
  // What its caption asks for: the size hint's width, and the height its text needs (for
  // word-wrapped text, at the widget's width); -1 when the widget gives none.
  int hintWidth = -1, neededHeight = -1;
  bool wordWrap = false;
};

// The program's main window as Qt has it: the frame in root coordinates and the inner size.
struct WindowState {
  unsigned long id = 0;
  bool visible = false;
  int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0, width = 0, height = 0;
};

struct TrayState {
  int x = 0, y = 0, width = 0, height = 0;  // the icon in root coordinates
  bool visible = false, available = false;
  std::string tip;
};

struct DialogInfo {
  unsigned long id = 0;
  std::string title, text;
};

// The program in a fresh folder of its own, started on a desktop.
class Program {
 public:
  explicit Program(const VirtualDesktop& desktop, const std::string& name = "pruvo-screenshot");
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::filesystem::path ShotFolder() const { return folder_ / "ScreenShots"; }
  std::filesystem::path Folder() const { return folder_; }
  std::vector<std::filesystem::path> Shots() const;
  // Waits until the shot folder holds `count` complete files, and gives them.
  std::vector<std::filesystem::path> WaitForShots(
      size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  pid_t Pid() const { return child_.Pid(); }
  bool Running() { return child_.Running(); }
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) { return child_.Wait(timeout); }

  // The program's widgets, read from the live window.
  std::map<std::string, WidgetInfo> Widgets();
  std::vector<std::string> TabOrder();
  void Click(const std::string& widget);
  void Check(const std::string& widget);  // a check box or radio button, set on
  // Replaces the text through Ctrl+A and typing; the quality field's key filter swallows Ctrl+A
  // (clear it with End and BackSpace there).
  void SetText(const std::string& widget, const std::string& text);
  void ClickTrayIcon(int button = 1);
  // Shows the window through the tray icon when it is hidden.
  void ShowWindow();
  void HideWindow();
  // The text of the failure report shown now, if any; closes it with its OK button.
  std::optional<std::string> TakeFailureReport(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The modal dialog open now (waiting for one up to `timeout`), left open.
  std::optional<DialogInfo> WaitForDialog(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  WindowState Window();
  TrayState Tray();
  // The name of the widget that has the keyboard focus; empty when none has.
  std::string Focus();
  // The tool tip shown now, if any.
  std::optional<std::string> ToolTip();
  // Pastes the text into the widget through the clipboard and Shift+Insert.
  void Paste(const std::string& widget, const std::string& text);
  // Returns once the program has handled every input sent to it so far: a property change on
  // its window, which the X server delivers after that input, has reached the program.
  void Sync();

 private:
  void Dump();
  const VirtualDesktop& desktop_;
  std::filesystem::path folder_;
  std::filesystem::path dumpPath_;
  std::vector<std::string> dumpLines_;
  std::chrono::steady_clock::time_point lastTrayClick_;
  long syncs_ = 0;
  Child child_;
};

// Presses Print Screen and gives the one new file in the shot folder (empty when none came).
std::filesystem::path TakeOneShot(const VirtualDesktop& desktop, Program& program);

// The path of the program under test (set by CMake).
std::filesystem::path ProgramPath();
// The build folder, where `cmake --install` takes the program users run from.
std::filesystem::path BuildFolder();
// Where tests leave pictures for people to look at: Testing/artefacts in the build tree.
std::filesystem::path ArtefactFolder();

}  // namespace pruvo::test
