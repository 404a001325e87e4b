// SPDX-License-Identifier: MIT
// Headless Wayland sessions for the desktop tests of every desktop (a session script: its own
// session bus, the compositor, the desktop portal on demand) and the program started in one from
// a fresh folder. Compositors
// refuse to run as root, so under root everything in a session runs as the unprivileged user
// "nobody". Everything started here is stopped when the objects go.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace pruvo::test {

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error
};

// A headless session started by a session script (FOLDER and the script's own arguments), as
// its user: its variables, and commands run in it. The script and all it started stop, and the
// folder goes, when the object goes.
class HeadlessSession {
 public:
  // Where the session's processes, and what a test starts in it, see /tmp: the machine's, or one
  // of the session's own (a mount namespace that holds the session's folder too), for a desktop
  // whose services write fixed names there.
  enum Tmp { kSharedTmp, kPrivateTmp };
  HeadlessSession(const std::string& script, const std::vector<std::string>& arguments,
                  const std::string& name, Tmp tmp = kSharedTmp);
  virtual ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  std::map<std::string, std::string> Environment() const { return env_; }
  // Runs a shell command in the session, as its user.
  CommandResult Run(const std::string& command) const;
  // The same; fails the test when it does not succeed.
  std::string Check(const std::string& command) const;
  // Starts a program in the session, as its user, its output in `log` in the session's folder.
  Child Start(const std::vector<std::string>& argv, const std::string& log) const;
  // How a child started by the test joins the session: its user, its /tmp.
  ChildOptions ChildInSession() const;
  // Makes a file or folder made by the test the session user's.
  void GiveToSessionUser(const std::filesystem::path& path) const;
  // Installs the program's desktop entry, net.pruvo.ScreenShot.desktop, for `program` into the
  // session user's applications folder, as the package installs it for everyone; `extra` lines
  // go at its end.
  void InstallDesktopEntry(const std::filesystem::path& program,
                           const std::string& extra = {}) const;
  // Waits for a StatusNotifierWatcher, the tray the toolkit looks for; raises when `tray` (its
  // name, for the message) does not come up.
  void WaitForTray(const std::string& tray) const;
  // Stops the desktop portal and has the bus start /bin/false in its place from now on: the
  // portal is gone for the rest of the session.
  void RemovePortal() const;

  // A picture as 0xRRGGBB rows.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
  };

 protected:
  // The picture `grab` takes, once two grabs a moment apart agree; `tool` names it in a failure.
  Picture Settled(const std::string& tool, const std::function<Picture()>& grab) const;

 private:
  std::filesystem::path folder_;
  std::map<std::string, std::string> env_;
  Child session_;
  bool privateTmp_ = false;
};

// The program in a fresh folder of its own, in a headless session. Placing and focusing go
// through sway's IPC, on sway only; keys through wtype, on the wlroots desktops.
class WaylandProgram {
 public:
  // `beforeStart` sees the program's path once it is copied, before it runs; `environment` is
  // set for the program over the session's. `folder`, where given, is the program's folder in
  // place of a fresh one, made anew (for a desktop that answers the program at one path only).
  explicit WaylandProgram(const HeadlessSession& session,
                          const std::function<void(const std::filesystem::path&)>& beforeStart = {},
                          const std::map<std::string, std::string>& environment = {},
                          const std::filesystem::path& folder = {});
  ~WaylandProgram();
  WaylandProgram(const WaylandProgram&) = delete;
  WaylandProgram& operator=(const WaylandProgram&) = delete;

  std::filesystem::path Path() const { return folder_ / "pruvo-screenshot"; }
  std::filesystem::path ShotFolder() const { return folder_ / "ScreenShots"; }
  std::vector<std::filesystem::path> Shots() const;
  // Runs --shot and waits for its file; raises when none comes.
  std::filesystem::path NextShot() const;
  // Waits until the shot folder holds `count` files whose size has settled.
  std::vector<std::filesystem::path> WaitForShots(
      size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  pid_t Pid() const { return child_.Pid(); }
  // What the program wrote to its standard output and error.
  std::string Log() const;

  // The program's own dump of its window: "widget NAME CLASS x y w h gx gy visible enabled
  // checked text" lines and the rest.
  std::vector<std::string> Dump();
  struct Widget {
    int x = 0, y = 0, width = 0, height = 0;  // within the window
    bool visible = false, enabled = false, checked = false;
    std::string text, tip;
  };
  std::map<std::string, Widget> Widgets();
  bool WindowVisible();
  // The failure report's text, if one is open.
  std::optional<std::string> FailureReport(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // The tray item's Activate call, as a left click on the icon in a panel makes it.
  void ActivateTrayItem() const;
  // Shows the window through the tray item; sway floats it (its size is fixed).
  void ShowWindow();
  // The headless seat has no pointer a client would hear, so the window is worked with the
  // keyboard. Each wtype brings a keyboard and takes it away, and the window is active only
  // while one is there: the focus is counted here rather than read back. Tabs from the control
  // that has the focus (the button, when the window was first shown) on to `widget`.
  void FocusOn(const std::string& widget);
  // Checks an item of a radio group from its group's checked item, with the arrow keys.
  void CheckRadioItem(const std::string& group, int item);
  // Ticks or clears a check box with the space bar.
  void Toggle(const std::string& checkBox);
  // Clicks the named buttons (check boxes, radio items) without input devices, through the
  // widget dump's hook.
  void Click(const std::vector<std::string>& buttons);
  // Runs `pruvo-screenshot --shot` in the session.
  CommandResult Shot() const;
  // The program's window as sway places it: with its frame, and its client area.
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;
    bool focused = false;
  };
  std::optional<Placement> Placed() const;

 private:
  const HeadlessSession& session_;
  std::filesystem::path folder_;
  Child child_;
  std::string focus_ = "btn_screenshot";
};

// A BMP file read back: header fields, and its pixels as 0xRRGGBB rows top-down.
struct Bmp {
  uint32_t fileSize = 0, offset = 0, bitsPerPixel = 0;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;
};
Bmp ReadBmpFile(const std::filesystem::path& path);
// PNG and JPEG files decoded to 0xRRGGBB rows.
HeadlessSession::Picture ReadPngFile(const std::filesystem::path& path);
// The number of pixels that differ (every pixel, when the sizes differ).
size_t Mismatches(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want);
HeadlessSession::Picture ReadJpegFile(const std::filesystem::path& path);

std::filesystem::path ProgramPath();

}  // namespace pruvo::test
