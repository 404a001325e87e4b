// SPDX-License-Identifier: MIT
#include "tests/desktop/harness.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/program_copy.h"

// Runs the program on a private X display and drives it from outside, as a user would.
// VirtualDesktop starts the X server, a session bus and, when asked, a window manager and a panel,
// and runs shell commands in their environment. Program starts a copy of the program there; its
// queries go through Dump, which signals the process and reads back a text file of its state, and
// then pick lines by their first word. Input goes out through xdotool, and actions such as Click
// end in Sync so that the next query sees their effect. Two queries read two dumps, so their
// answers can come from different moments.
extern char** environ;

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void Sleep(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}

// Polls until `done`, and fails the test with a clear message when `timeout` passes first.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout, const std::string& what) {
  // The failure is recorded without ending the test; callers that depend on the condition have to
  // look at the result.
  if (Poll(done, timeout)) return true;
  ADD_FAILURE() << "waited " << timeout.count() << " ms in vain for " << what;
  return false;
}

// A full connection is opened and closed again, because a socket file alone does not show that the
// server is accepting clients.
bool DisplayAnswers(const std::string& name) {
  ::Display* dpy = XOpenDisplay(name.c_str());
  if (!dpy) return false;
  XCloseDisplay(dpy);
  return true;
}

// Xlib's default handler ends the process on a protocol error. Windows can vanish between being
// listed and being queried, so Windows() installs this one while it walks the tree.
int IgnoreXError(::Display*, XErrorEvent*) {
  return 0;
}

// Walks the window tree below `w`, in root coordinates; windows may go while it walks.
void Collect(::Display* dpy, Window w, bool inPanel, Atom pidAtom,
             std::vector<DesktopWindow>& out) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A zero result means the window has gone; nothing was allocated then, and its subtree is left
  // out.
  if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return;
  // The list is copied so that Xlib's array can be freed before the recursion. A window without
  // children gives a null pointer and a count of 0, which makes an empty vector.
  const std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (const Window child : list) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, child, &attributes)) continue;
    DesktopWindow info;
    info.id = child;
    info.viewable = attributes.map_state == IsViewable;
    info.width = attributes.width;
    info.height = attributes.height;
    Window ignored = 0;
    // The attributes give a position relative to the parent, so the child's own corner (0, 0) is
    // translated to the root instead.
    XTranslateCoordinates(dpy, child, root, 0, 0, &info.x, &info.y, &ignored);
    char* name = nullptr;
    if (XFetchName(dpy, child, &name) && name) {
      info.name = name;
      XFree(name);
    }
    XClassHint hint{};
    if (XGetClassHint(dpy, child, &hint)) {
      if (hint.res_class) info.className = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // One 32-bit item is requested. Success is also returned for a missing property, with data
    // left null, so both are tested.
    if (XGetWindowProperty(dpy, child, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data) {
      // Xlib hands out format 32 items as unsigned long, even where that type has 64 bits, so the
      // data must be read as that type and not as a 32-bit integer.
      if (format == 32 && items == 1) info.pid = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
    std::string lower = info.className;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // This is the value handed down by the parent. A tray window at the top level is therefore not
    // marked itself, while the icons embedded below it are.
    info.inPanel = inPanel;
    out.push_back(info);
    // The list comes out depth first, with a parent ahead of its children. Once inside a tray, the
    // flag stays true for the whole subtree.
    Collect(dpy, child, inPanel || lower == "trayer" || lower == "stalonetray", pidAtom, out);
  }
}

// What the window manager sends when the user closes the window.
void SendCloseRequest(const std::string& display, unsigned long window) {
  ::Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // The protocol's name goes into the first data item and the time into the second. The window is
  // asked to close and the client decides, unlike XKillClient, which would cut its connection.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. XCloseDisplay
  // then flushes it out before the connection ends.
  XSendEvent(dpy, window, False, NoEventMask, &event);
  XCloseDisplay(dpy);
}

// The window manager's default setup without its Print Screen bindings.
std::string OpenboxConfig(const fs::path& folder) {
  const std::string path = (folder / "openbox-rc.xml").string();
  const std::string command = std::string(PRUVO_OPENBOX_CONFIG_SCRIPT) + " " + ShellQuote(path);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace

// The parts start in the order of their needs: the X server first, then the bus, then the window
// manager and the panel, which are given the display name and the bus address through
// Environment(). The folder comes before them all, since it holds the logs and the bus socket.
VirtualDesktop::VirtualDesktop(const DesktopOptions& options) : options_(options) {
  char folderTemplate[] = "/tmp/pruvo-desktop-XXXXXX";
  folder_ = mkdtemp(folderTemplate);
  // A free display: no socket and no lock file; a lost race shows as an early exit.
  for (int n = 90 + getpid() % 300; n < 1000; ++n) {
    // Process 1234 starts looking at 90 + 1234 % 300 = 124, so test processes running side by side
    // tend to begin at different numbers.
    if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
        fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
      continue;
    }
    display_ = ":" + std::to_string(n);
    const std::string screen = std::to_string(options.width) + "x" +
                               std::to_string(options.height) + "x" + std::to_string(options.depth);
    xvfb_ = Child({"Xvfb", display_, "-screen", "0", screen, "-nolisten", "tcp", "-ac", "-noreset"},
                  {}, (folder_ / "xvfb.log").string());
    // The poll ends as soon as the server exits or answers, so a number lost to another process
    // does not cost the full 10 seconds. The second Running() tells the two outcomes apart.
    if (Poll([&] { return !xvfb_.Running() || DisplayAnswers(display_); }, 10s) && xvfb_.Running())
      break;
    xvfb_.Stop();
    // An empty name after the loop is the sign that no number worked.
    display_.clear();
  }
  if (display_.empty()) throw std::runtime_error("no X server could be started");
  // A session bus of the desktop's own, as a real session has: the program offers its shot
  // there, and no test reaches a bus outside.
  bus_ = Child({"dbus-daemon", "--session", "--nofork", "--address=" + BusAddress()}, {},
               (folder_ / "dbus.log").string());
  WaitUntil([&] { return fs::exists(folder_ / "bus"); }, 10s, "the session bus");
  if (options.windowManager) {
    windowManager_ = Child({"openbox", "--sm-disable", "--config-file", OpenboxConfig(folder_)},
                           Environment(), (folder_ / "openbox.log").string());
    // The manager is ready once it announces itself on the root window.
    WaitFor("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'", 10s);
  }
  if (options.panel) StartPanel();
}

// Stops the clients before the server they are connected to, the reverse of the order in which
// they were started.
VirtualDesktop::~VirtualDesktop() {
  panel_.Stop();
  windowManager_.Stop();
  bus_.Stop();
  xvfb_.Stop();
  RemoveTestFolder(folder_, ::testing::Test::HasFailure());
}

namespace {
// trayer where the release has it; stalonetray, the tray Debian keeps, where it has not
// (testing).
bool HasTrayer() {
  return std::system("command -v trayer >/dev/null 2>&1") == 0;
}
}  // namespace

void VirtualDesktop::StartPanel() {
  const bool trayer = HasTrayer();
  if (trayer) {
    panel_ = Child({"trayer", "--edge", options_.panelEdge, "--height", "40", "--SetDockType",
                    "true", "--SetPartialStrut", "true", "--widthtype", "percent", "--width", "100",
                    "--transparent", "false", "--tint", "0x404040", "--expand", "true"},
                   Environment(), (folder_ / "trayer.log").string());
  } else {
    // In the geometry, +0+0 is the top left corner and +0-0 the bottom left one; an edge other
    // than "top" puts this tray at the bottom.
    panel_ = Child({"stalonetray", "--window-type", "dock", "--window-strut", "auto", "--icon-size",
                    "40", "--geometry", options_.panelEdge == "top" ? "1x1+0+0" : "1x1+0-0",
                    "--grow-gravity", "W", "--background", "#404040"},
                   Environment(), (folder_ / "stalonetray.log").string());
  }
  const std::string find =
      std::string("xdotool search --class ") + (trayer ? "trayer" : "stalonetray") + " >/dev/null";
  // WaitFor reports a timeout only through its result. Wrapping a zero-length wait in WaitUntil
  // turns a panel that never shows into a test failure with a message.
  WaitUntil([&] { return WaitFor(find, 0ms); }, 30s, "the panel's window");
}

void VirtualDesktop::StopPanel() {
  panel_.Stop();
}

std::vector<DesktopWindow> VirtualDesktop::Windows() const {
  std::vector<DesktopWindow> windows;
  ::Display* dpy = XOpenDisplay(display_.c_str());
  if (!dpy) return windows;
  // The handler is shared by the whole process, so the previous one is kept and put back
  // afterwards.
  const auto previous = XSetErrorHandler(IgnoreXError);
  Collect(dpy, DefaultRootWindow(dpy), false, XInternAtom(dpy, "_NET_WM_PID", False), windows);
  // Errors arrive asynchronously. Waiting for the server here lets those of the walk reach the
  // ignoring handler before the old one returns.
  XSync(dpy, False);
  XSetErrorHandler(previous);
  XCloseDisplay(dpy);
  return windows;
}

void VirtualDesktop::SetClipboard(const std::string& text) const {
  // xclip stays behind as the clipboard's owner; its output must not hold the pipe open.
  Run("printf '%s' " + ShellQuote(text) + " | xclip -selection clipboard >/dev/null 2>&1");
  // xclip takes the selection in the background, so the text is read back until it matches
  // exactly. Run does not trim its output and printf '%s' adds no newline, so the two can be
  // compared as they are.
  WaitUntil([&] { return Run("xclip -o -selection clipboard 2>/dev/null") == text; }, 5s,
            "the clipboard to hold the text");
}

// What the desktop's own tools and the program share. HOME and the runtime folder point into the
// temporary folder, which keeps the user's settings out of the tests. The server runs with -ac and
// asks for no authority file, hence /dev/null.
std::map<std::string, std::string> VirtualDesktop::Environment() const {
  return {{"DISPLAY", display_},
          {"XAUTHORITY", "/dev/null"},
          {"QT_QPA_PLATFORM", "xcb"},
          {"HOME", folder_.string()},
          {"XDG_RUNTIME_DIR", folder_.string()},
          {"DBUS_SESSION_BUS_ADDRESS", BusAddress()}};
}

std::string VirtualDesktop::BusAddress() const {
  return "unix:path=" + (folder_ / "bus").string();
}

// Runs a shell command on this desktop and returns its standard output. With `exitCode` the caller
// judges the result; without it, a non-zero code fails the test.
std::string VirtualDesktop::Run(const std::string& command, int* exitCode) const {
  std::string full = "env";
  for (const auto& [k, v] : Environment()) full += " " + k + "=" + ShellQuote(v);
  // popen already passes the line through one shell, so the command is quoted as a single argument
  // and its pipes and variables are left for the inner sh. env adds to the inherited variables and
  // does not replace them.
  full += " sh -c " + ShellQuote(command);
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string out;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // A command ended by a signal has no exit status and counts as -1, so it is never taken for a
  // success.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (exitCode) {
    *exitCode = code;
  } else if (code != 0) {
    ADD_FAILURE() << "command failed (" << code << "): " << command << "\n" << out;
  }
  return out;
}

void VirtualDesktop::Xdotool(const std::string& arguments) const {
  Run("xdotool " + arguments);
}

void VirtualDesktop::PressPrintScreen() const {
  // A press held for 30 ms, as a hand presses a key.
  Xdotool("keydown Print sleep 0.03 keyup Print");
}

bool VirtualDesktop::WaitFor(const std::string& condition,
                             std::chrono::milliseconds timeout) const {
  return Poll(
      [&] {
        int code = 0;
        // Passing `code` keeps a condition that does not hold yet from being recorded as a failed
        // command.
        Run(condition, &code);
        return code == 0;
      },
      timeout, 50ms);
}

// Gives the program a folder of its own, holding its copy, its log, its widget dump and the
// opener's record, so that several runs do not mix. Returns once the first dump exists, and throws
// with the log's text when the program ends or stays silent for 15 seconds.
Program::Program(const VirtualDesktop& desktop, const std::string& name) : desktop_(desktop) {
  char folderTemplate[] = "/tmp/pruvo-program-XXXXXX";
  folder_ = mkdtemp(folderTemplate);
  const fs::path program = folder_ / name;
  CopyProgram(ProgramPath(), program);
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  dumpPath_ = folder_ / "widgets.txt";
  auto env = desktop.Environment();
  env["PRUVO_WIDGET_DUMP"] = dumpPath_.string();
  // The About command hands its address to the desktop's opener; a stand-in records it.
  const fs::path bin = folder_ / "bin";
  fs::create_directory(bin);
  {
    // The inner block closes the stream, so the script is complete on disk before the program can
    // start it. It appends, so each opened address adds a line.
    std::ofstream opener(bin / "xdg-open");
    opener << "#!/bin/sh\necho \"$1\" >> " << ShellQuote((folder_ / "opened.txt").string()) << "\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all, fs::perm_options::add);
  env["PATH"] = bin.string() + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  child_ = Child({program.string()}, env, (folder_ / "program.log").string(), folder_.string());
  // Ready once its event loop has written the first dump; only then may it be signalled.
  if (!Poll([&] { return !child_.Running() || fs::exists(dumpPath_); }, 15s, 50ms) ||
      !child_.Running()) {
    throw std::runtime_error("the program did not start: " + ReadText(folder_ / "program.log"));
  }
}

Program::~Program() {
  // The program leaves as a user ends it, by closing its window, so that its exit runs (with a
  // sanitizer build's leak check); one that does not leave, under a modal box for instance, is
  // stopped. Closing a hidden window ends nothing: it shows through the tray icon first.
  if (child_.Running()) {
    const TrayState tray = Tray();
    // Quietly: where the tray cannot be clicked (a scaled desktop), the program is stopped.
    if (tray.visible && tray.available && tray.width > 0 && !Window().visible) {
      ClickTrayIcon();
      Poll([&] { return Window().visible; }, 3s, 100ms);
    }
    const WindowState window = Window();
    if (window.visible) SendCloseRequest(desktop_.DisplayName(), window.id);
    // After a close request the program has 3 seconds to leave. With no visible window nothing was
    // asked of it, so the zero wait just picks up a program that has already ended.
    if (const std::optional<int> status = child_.Wait(window.visible ? 3s : 0ms);
        status && *status != 0) {
      ADD_FAILURE() << "the program ended with status " << *status << " as its window closed:\n"
                    << ReadText(folder_ / "program.log");
    }
  }
  child_.Stop();
  RemoveTestFolder(folder_, ::testing::Test::HasFailure());
}

std::vector<fs::path> Program::Shots() const {
  std::vector<fs::path> shots;
  std::error_code error;
  // The error code overload makes a shot folder that cannot be opened, for instance because it
  // does not exist yet, an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(ShotFolder(), error))
    shots.push_back(entry.path());
  // Directory order is unspecified; sorting by path makes the result repeatable. The last element
  // is the last by name.
  std::sort(shots.begin(), shots.end());
  return shots;
}

std::vector<fs::path> Program::WaitForShots(size_t count, std::chrono::milliseconds timeout) {
  if (!WaitUntil([&] { return Shots().size() >= count; }, timeout,
                 std::to_string(count) + " files in the shot folder")) {
    return Shots();
  }
  // The program answers a dump only between events, so once it has answered, the shot that made
  // the last file has ended and the file is complete.
  Dump();
  // The folder is read again because the wait asks for at least `count` files and more may have
  // arrived meanwhile.
  return Shots();
}

// Asks the program for a fresh description of itself and keeps its lines for the queries. The old
// file is removed before the signal, so that a file found afterwards is the new one. If none
// comes, the test fails and the lines stay empty, so callers find no match.
void Program::Dump() {
  dumpLines_.clear();
  std::error_code ignored;
  fs::remove(dumpPath_, ignored);
  kill(child_.Pid(), SIGUSR1);
  WaitUntil([&] { return fs::exists(dumpPath_); }, 5s, "the program's widget dump");
  std::ifstream in(dumpPath_);
  for (std::string line; std::getline(in, line);) dumpLines_.push_back(line);
}

// Collects the widgets by name in two passes, so that a "fit" line can add its sizes wherever it
// stands in the dump. Of two widgets with the same name the later one is kept.
std::map<std::string, WidgetInfo> Program::Widgets() {
  Dump();
  std::map<std::string, WidgetInfo> widgets;
  for (const std::string& line : dumpLines_) {
    if (line.rfind("widget ", 0) != 0) continue;
    std::istringstream in(line.substr(7));
    WidgetInfo w;
    int visible = 0, enabled = 0, checked = 0;
    in >> w.name >> w.className >> w.x >> w.y >> w.width >> w.height >> w.globalX >> w.globalY >>
        visible >> enabled >> checked;
    w.visible = visible;
    w.enabled = enabled;
    w.checked = checked;
    std::string rest;
    std::getline(in, rest);
    // The numbers are split at blanks, but the text may contain some, so it is the remainder of
    // the line. Reading stops before the separating space: " Save as" becomes "Save as".
    w.text = Unescape(rest.empty() ? rest : rest.substr(1));
    widgets[w.name] = w;
  }
  for (const std::string& line : dumpLines_) {
    if (line.rfind("fit ", 0) != 0) continue;
    std::istringstream in(line.substr(4));
    std::string name;
    int width = -1, height = -1, wrap = 0;
    in >> name >> width >> height >> wrap;
    // Looking up with find keeps a "fit" line for an unknown name from creating an empty widget.
    if (const auto it = widgets.find(name); it != widgets.end()) {
      it->second.hintWidth = width;
      it->second.neededHeight = height;
      it->second.wordWrap = wrap;
    }
  }
  return widgets;
}

std::vector<std::string> Program::TabOrder() {
  Dump();
  for (const std::string& line : dumpLines_) {
    // The prefix has no trailing space, so a bare "tab" line also matches and gives an empty
    // order.
    if (line.rfind("tab", 0) != 0) continue;
    std::istringstream in(line.substr(3));
    std::vector<std::string> names;
    for (std::string n; in >> n;) names.push_back(n);
    return names;
  }
  return {};
}

void Program::Click(const std::string& widget) {
  const auto widgets = Widgets();
  const auto it = widgets.find(widget);
  // A failed ASSERT leaves this function alone; the caller carries on without the click.
  ASSERT_NE(it, widgets.end()) << widget;
  const WidgetInfo& w = it->second;
  // Aims at the middle in screen coordinates: a widget at 100 that is 81 wide is clicked at 140.
  desktop_.Xdotool("mousemove " + std::to_string(w.globalX + w.width / 2) + " " +
                   std::to_string(w.globalY + w.height / 2) + " click 1");
  Sync();
}

void Program::Check(const std::string& widget) {
  // A click toggles, so a box that is already checked must be left alone.
  if (!Widgets()[widget].checked) Click(widget);
}

void Program::SetText(const std::string& widget, const std::string& text) {
  Click(widget);
  // The click has given the field the focus; selecting everything and deleting it makes the typed
  // text replace the old one. For an empty text this is all that is needed.
  desktop_.Xdotool("key --clearmodifiers ctrl+a BackSpace");
  if (!text.empty()) desktop_.Xdotool("type --delay 5 " + ShellQuote(text));
  Sync();
}

void Program::ClickTrayIcon(int button) {
  // Two presses closer than the double-click interval make a double click, whose second press
  // the program ignores.
  const auto since = std::chrono::steady_clock::now() - lastTrayClick_;
  // A click 200 ms after the previous one waits another 400 ms. The time is noted again after the
  // wait, so the next click measures from this one.
  if (since < 600ms) Sleep(std::chrono::duration_cast<std::chrono::milliseconds>(600ms - since));
  lastTrayClick_ = std::chrono::steady_clock::now();
  // The position is read after the wait, since the tray can move its icons in the meantime.
  Dump();
  for (const std::string& line : dumpLines_) {
    if (line.rfind("tray ", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    int x = 0, y = 0, w = 0, h = 0;
    fields >> x >> y >> w >> h;
    desktop_.Xdotool("mousemove " + std::to_string(x + w / 2) + " " + std::to_string(y + h / 2) +
                     " click " + std::to_string(button));
    Sync();
    return;
  }
  ADD_FAILURE() << "no tray icon in the dump";
}

// The tray click switches the window between shown and hidden, so a visible window has to return
// early or it would be hidden.
void Program::ShowWindow() {
  if (Widgets()["btn_screenshot"].visible) return;
  ClickTrayIcon();
  WaitUntil([&] { return Widgets()["btn_screenshot"].visible; }, 5s, "the window to show");
  const std::string id = std::to_string(Window().id);
  // The program can call its window visible before the X server has mapped it. Waiting for
  // IsViewable means that input sent next has a window to reach.
  WaitUntil([&] { return desktop_.WaitFor("xwininfo -id " + id + " | grep -q IsViewable", 0ms); },
            5s, "the window to be mapped");
}

void Program::HideWindow() {
  if (!Widgets()["btn_screenshot"].visible) return;
  ClickTrayIcon();
  WaitUntil([&] { return !Widgets()["btn_screenshot"].visible; }, 5s, "the window to hide");
}

std::optional<DialogInfo> Program::WaitForDialog(std::chrono::milliseconds timeout) {
  std::optional<DialogInfo> dialog;
  // Poll is used rather than WaitUntil, because the absence of a dialog is an answer here and not
  // a failure.
  Poll(
      [&] {
        Dump();
        for (const std::string& line : dumpLines_) {
          if (line.rfind("dialog ", 0) != 0) continue;
          std::istringstream fields(line.substr(7));
          DialogInfo info;
          fields >> info.id;
          std::string rest;
          std::getline(fields, rest);
          const size_t tab = rest.find('\t');
          // The title ends at the tab and the text follows it. For " Error\tDisk full" the tab is
          // at 6, so the title is 5 characters from position 1 and the text starts at 7.
          info.title = Unescape(rest.substr(
              rest.empty() ? 0 : 1, tab == std::string::npos ? std::string::npos : tab - 1));
          info.text = tab == std::string::npos ? std::string() : Unescape(rest.substr(tab + 1));
          dialog = info;
          return true;
        }
        return false;
      },
      timeout, 100ms);
  return dialog;
}

std::optional<std::string> Program::TakeFailureReport(std::chrono::milliseconds timeout) {
  const std::optional<DialogInfo> dialog = WaitForDialog(timeout);
  if (!dialog) return std::nullopt;
  // With --sync, xdotool waits for the dialog to become active before it presses Return; otherwise
  // the key could land in another window.
  desktop_.Xdotool("windowactivate --sync " + std::to_string(dialog->id) + " key Return");
  return dialog->text;
}

// Waits until the program has caught up with input already sent. A rising number is written to a
// property of its window after that input, and the dump's "sync" line tells which number the
// program has seen.
void Program::Sync() {
  const long n = ++syncs_;
  desktop_.Run("xprop -id " + std::to_string(Window().id) +
               " -f _PRUVO_TEST_SYNC 32c -set _PRUVO_TEST_SYNC " + std::to_string(n));
  WaitUntil(
      [&] {
        Dump();
        for (const std::string& line : dumpLines_) {
          // A number above n also proves that n has been passed, hence the comparison with >=.
          if (line.rfind("sync ", 0) == 0) return std::stol(line.substr(5)) >= n;
        }
        return false;
      },
      5s, "the program to handle the input sent to it");
}

WindowState Program::Window() {
  Dump();
  WindowState state;
  // The loop runs to the end, so the last "window" line counts; without one the state keeps its
  // initial values.
  for (const std::string& line : dumpLines_) {
    if (line.rfind("window ", 0) != 0) continue;
    std::istringstream in(line.substr(7));
    int visible = 0;
    in >> state.id >> visible >> state.frameX >> state.frameY >> state.frameWidth >>
        state.frameHeight >> state.width >> state.height;
    state.visible = visible;
  }
  return state;
}

TrayState Program::Tray() {
  Dump();
  TrayState tray;
  for (const std::string& line : dumpLines_) {
    if (line.rfind("tray ", 0) != 0) continue;
    std::istringstream in(line.substr(5));
    int visible = 0, available = 0;
    in >> tray.x >> tray.y >> tray.width >> tray.height >> visible >> available;
    tray.visible = visible;
    tray.available = available;
    std::string rest;
    std::getline(in, rest);
    tray.tip = Unescape(rest.empty() ? rest : rest.substr(1));
  }
  return tray;
}

// Returns what follows "focus " as it stands, or an empty string when the dump has no such line.
std::string Program::Focus() {
  Dump();
  for (const std::string& line : dumpLines_) {
    if (line.rfind("focus ", 0) == 0) return line.substr(6);
  }
  return {};
}

// An empty optional means that no tooltip line was dumped, which stays distinct from a tooltip
// with an empty text.
std::optional<std::string> Program::ToolTip() {
  Dump();
  for (const std::string& line : dumpLines_) {
    if (line.rfind("tooltip ", 0) == 0) return Unescape(line.substr(8));
  }
  return std::nullopt;
}

// The clipboard is filled before the field is clicked, and the text arrives in one piece rather
// than key by key. Unlike SetText, this does not clear the field first.
void Program::Paste(const std::string& widget, const std::string& text) {
  desktop_.SetClipboard(text);
  Click(widget);
  desktop_.Xdotool("key --clearmodifiers shift+Insert");
  Sync();
}

fs::path TakeOneShot(const VirtualDesktop& desktop, Program& program) {
  const size_t before = program.Shots().size();
  desktop.PressPrintScreen();
  const auto shots = program.WaitForShots(before + 1);
  // The wait accepts more files than asked for; this check fails the test if one key press made
  // several.
  EXPECT_EQ(shots.size(), before + 1);
  return shots.empty() ? fs::path() : shots.back();
}

fs::path ProgramPath() {
  return PRUVO_PROGRAM_PATH;
}

fs::path BuildFolder() {
  return PRUVO_BUILD_DIR;
}

fs::path ArtefactFolder() {
  const fs::path folder = BuildFolder() / "Testing" / "artefacts";
  // Creates missing parents too and accepts a folder that already exists, so tests can call this
  // repeatedly.
  fs::create_directories(folder);
  return folder;
}

}  // namespace pruvo::test
