// SPDX-License-Identifier: MIT
#include "tests/support/headless_session.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/bmp_file.h"
#include "tests/support/program_copy.h"

// Starts a desktop session from a script, keeps the variables the script writes to its env file,
// and passes them to what later runs in the session. The program under test is copied into a
// folder, started as a child of that session and steered from outside: a signal makes it write its
// widgets to a text file, wtype sends it keys, and D-Bus calls reach its tray icon. Tests read the
// state back by parsing that dump or by loading the picture files. The session must be up before a
// program is made, and key presses are counted from the focus recorded after the last ones.
extern char** environ;

namespace pruvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A new virtual keyboard can lose its first key: each key sequence starts with one that does
// nothing.
const char* const kLeadIn = " -k Shift_L";

// Compositors refuse root; under root the session runs as this user.
constexpr uid_t kSessionUser = 65534;
constexpr gid_t kSessionGroup = 65534;

bool AsRoot() {
  return geteuid() == 0;
}

void Sleep(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}

}  // namespace

// Returns only once the script has written its env file; a session that ends early or takes too
// long is cleaned up and reported as an exception with its log.
HeadlessSession::HeadlessSession(const std::string& script,
                                 const std::vector<std::string>& arguments, const std::string& name,
                                 Tmp tmp) {
  std::string pattern = "/tmp/pruvo-" + name + "-XXXXXX";
  folder_ = mkdtemp(pattern.data());
  GiveToSessionUser(folder_);
  std::vector<std::string> argv = {"bash", script, folder_.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options = ChildInSession();
  if (tmp == kPrivateTmp) {
    // The session keeps its folder, and the tree of the script and of the program should they be
    // in /tmp (a checkout there): it runs from them.
    options.privateTmpKeeping = {folder_};
    // Finds the folder directly below /tmp that holds each path. A script at
    // /tmp/checkout/tests/run.sh has the parts "/", "tmp" and "checkout", so /tmp/checkout is
    // kept, once even if the program lies there too. Paths outside /tmp, and files directly in it,
    // are passed over. With the session's own folder that makes three entries at most, within the
    // limit of eight.
    for (const fs::path& path : {fs::path(script), ProgramPath()}) {
      // Normalised first, so that a path such as /tmp/a/../b counts as one below /tmp/b.
      const fs::path absolute = fs::absolute(path).lexically_normal();
      auto part = absolute.begin();
      if (absolute.parent_path() == "/tmp" || part == absolute.end() || *part != "/" ||
          ++part == absolute.end() || *part != "tmp" || ++part == absolute.end()) {
        continue;
      }
      const fs::path top = fs::path("/tmp") / *part;
      if (std::find(options.privateTmpKeeping.begin(), options.privateTmpKeeping.end(), top) ==
          options.privateTmpKeeping.end()) {
        options.privateTmpKeeping.push_back(top);
      }
    }
  }
  session_ = Child(argv, {}, (folder_ / "session.log").string(), folder_.string(), options);
  // Set only after the session's child exists: from here on ChildInSession and Run join the mounts
  // of its process, which the session itself could not do while being started.
  privateTmp_ = tmp == kPrivateTmp;
  // GNOME 48 starts more services than 43 before its shell is ready: on a loaded machine that
  // takes well over half a minute.
  if (!Poll([&] { return fs::exists(folder_ / "env") || !session_.Running(); }, 90s, 20ms) ||
      !fs::exists(folder_ / "env")) {
    // The log is read before the folder goes. A constructor that throws gets no destructor call
    // for its object, so the folder must be removed here.
    const std::string log = ReadText(folder_ / "session.log");
    session_.Stop();
    RemoveTestFolder(folder_, true);
    throw std::runtime_error("the " + name + " session did not start: " + log);
  }
  std::ifstream in(folder_ / "env");
  for (std::string line; std::getline(in, line);) {
    // Split at the first equals sign only, so a value may hold more of them: A=unix:path=/x gives
    // the name A and the value unix:path=/x. Lines without one are skipped.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) env_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Set after the file is read, so that these win over its lines. The empty DISPLAY names no X
  // server, which keeps programs on Wayland.
  env_["HOME"] = folder_.string();
  env_["QT_QPA_PLATFORM"] = "wayland";
  env_["DISPLAY"] = "";
}

HeadlessSession::~HeadlessSession() {
  // The processes go first, so that none of them still writes into the folder while it is being
  // removed.
  session_.Stop();
  RemoveTestFolder(folder_, ::testing::Test::HasFailure());
}

// Changes the one path given, not what lies below it, and does nothing unless the tests run as
// root, since the files then belong to the session's user already.
void HeadlessSession::GiveToSessionUser(const fs::path& path) const {
  if (AsRoot() && chown(path.c_str(), kSessionUser, kSessionGroup) != 0) {
    throw std::runtime_error("cannot give " + path.string() + " to the session user");
  }
}

// The extra text follows the Exec line directly, so its keys belong to the same group unless it
// opens another.
void HeadlessSession::InstallDesktopEntry(const fs::path& program, const std::string& extra) const {
  const fs::path applications = folder_ / ".local/share/applications";
  fs::create_directories(applications);
  {
    // The block closes the stream, so the entry is written out before the method goes on.
    std::ofstream entry(applications / "net.pruvo.ScreenShot.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Pruvo ScreenShot\nExec=" << program.string()
          << "\n"
          << extra;
  }
  // create_directories may have made each level as root, so each is handed over: applications,
  // share, then .local. The walk stops at the session's folder, which the constructor has already
  // given away.
  for (fs::path p = applications; p != folder_; p = p.parent_path()) GiveToSessionUser(p);
  GiveToSessionUser(applications / "net.pruvo.ScreenShot.desktop");
}

// Serves the session's own start as well as the children started in it later; the difference is
// whether there are private mounts to join yet.
ChildOptions HeadlessSession::ChildInSession() const {
  ChildOptions options;
  if (AsRoot()) options.user = kSessionUser;
  // A TERM when the test goes lets the session script take its whole group along.
  options.deathSignal = SIGTERM;
  if (privateTmp_) options.mountsOf = session_.Pid();
  return options;
}

// Builds one shell line: enter the mounts, drop root, set the variables, run the command. Entering
// comes first because root's rights are needed for it and setpriv gives them up. The command is
// quoted as a single word, so its own quotes and pipes reach the inner sh untouched.
CommandResult HeadlessSession::Run(const std::string& command) const {
  std::string full;
  if (privateTmp_) {
    for (const std::string& word : EnterMountsOf(session_.Pid())) full += word + " ";
  }
  full += AsRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups env" : "env";
  for (const auto& [k, v] : env_) full += " " + k + "=" + ShellQuote(v);
  full += " sh -c " + ShellQuote(command) + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  CommandResult result;
  std::array<char, 4096> buffer;
  size_t n = 0;
  // Reads until the last holder of the pipe's write end closes it, so a command that leaves a
  // background process with its output open keeps this waiting.
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  // -1 stands for no exit status, as when a signal ended the shell.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The caller owns the result: destroying it stops the process and its group. The log name is taken
// relative to the session's folder.
Child HeadlessSession::Start(const std::vector<std::string>& argv, const std::string& log) const {
  return Child(argv, env_, (folder_ / log).string(), folder_.string(), ChildInSession());
}

// A status other than 0 marks the test as failed but does not stop it, and the output is returned
// either way.
std::string HeadlessSession::Check(const std::string& command) const {
  const CommandResult result = Run(command);
  EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
  return result.output;
}

// Introspection succeeds only when something answers at the watcher's name and path; the argument
// merely names the tray in the error.
void HeadlessSession::WaitForTray(const std::string& tray) const {
  const bool watching = Poll(
      [&] {
        return Run("gdbus introspect --session --dest org.kde.StatusNotifierWatcher "
                   "--object-path /StatusNotifierWatcher")
                   .status == 0;
      },
      10s, 100ms);
  if (!watching) throw std::runtime_error(tray + " did not come up");
}

// The order matters: block a new start, make the bus reread its service files, wait until the
// portal is there, kill it, then wait until its name is free.
void HeadlessSession::RemovePortal() const {
  // The portal cannot be started again: a service file in the session's own folder shadows the
  // system's.
  const fs::path services = folder_ / "run/dbus-1/services";
  Check("mkdir -p " + services.string() +
        " && printf '[D-BUS Service]\\n"
        "Name=org.freedesktop.portal.Desktop\\nExec=/bin/false\\n' > " +
        (services / "org.freedesktop.portal.Desktop.service").string());
  const std::string bus =
      "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
      "--method org.freedesktop.DBus.";
  Check(bus + "ReloadConfig");
  // The program woke the portal at start; a busy machine may take a while to start it.
  const std::string hasOwner = bus + "NameHasOwner org.freedesktop.portal.Desktop | grep -q ";
  // Up to 300 tries 0.1 s apart, about half a minute. Killing before the portal owns its name
  // would miss one that is still starting.
  Check("for i in $(seq 300); do " + hasOwner + "true && exit 0; sleep 0.1; done; exit 1");
  const std::string owner =
      Run(bus + "GetConnectionUnixProcessID org.freedesktop.portal.Desktop").output;
  std::smatch pid;
  // A reply such as (uint32 1234,) yields 1234; without a number in the reply nothing is killed,
  // and the check below shows whether the name is still owned.
  if (std::regex_search(owner, pid, std::regex("uint32 (\\d+)"))) Check("kill " + pid[1].str());
  Check("for i in $(seq 50); do " + hasOwner + "false && exit 0; sleep 0.1; done; exit 1");
}

// Compares up to 21 grabs, each 300 ms after the one before. If no neighbouring two agree, the
// test is marked as failed and still gets the last picture.
HeadlessSession::Picture HeadlessSession::Settled(const std::string& tool,
                                                  const std::function<Picture()>& grab) const {
  // The screen may still be changing (the program's tray icon coming up in a bar, a window
  // fading in on a busy machine): the picture counts once two grabs a moment apart agree.
  Picture last = grab();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(300ms);
    Picture next = grab();
    if (next.rgb == last.rgb) return next;
    last = std::move(next);
  }
  ADD_FAILURE() << "the screen did not settle for " << tool;
  return last;
}

// Copies the program, hands the copy to the session's user, lets the caller prepare, then starts
// it and waits for its first widget dump.
WaylandProgram::WaylandProgram(const HeadlessSession& session,
                               const std::function<void(const fs::path&)>& beforeStart,
                               const std::map<std::string, std::string>& environment,
                               const fs::path& folder)
    : session_(session) {
  if (folder.empty()) {
    // mkdtemp writes the final name into its argument, so the pattern goes into a writable buffer
    // with its own terminating zero.
    const std::string pattern = (session.Folder() / "program-XXXXXX").string();
    std::vector<char> folderTemplate(pattern.begin(), pattern.end());
    folderTemplate.push_back('\0');
    folder_ = mkdtemp(folderTemplate.data());
  } else {
    // A folder named by the caller starts empty: whatever it held before is deleted.
    fs::remove_all(folder);
    fs::create_directories(folder);
    folder_ = folder;
  }
  const fs::path module = CopyProgram(ProgramPath(), Path());
  session.GiveToSessionUser(folder_);
  for (const fs::path& file : {Path(), module}) {
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    session.GiveToSessionUser(file);
  }
  // Called when the copy is in place but not yet running, so the caller can still put files beside
  // it.
  if (beforeStart) beforeStart(Path());
  auto env = session.Environment();
  env["PRUVO_WIDGET_DUMP"] = (folder_ / "widgets.txt").string();
  // The caller's variables come last and replace those of the session and the dump path set above.
  for (const auto& [name, value] : environment) env[name] = value;
  child_ = Child({Path().string()}, env, (folder_ / "program.log").string(), folder_.string(),
                 session.ChildInSession());
  // The wait also ends when the program dies, hence the second look at whether it runs: a dump
  // left by a program that has ended is not a start.
  if (!Poll([&] { return !child_.Running() || fs::exists(folder_ / "widgets.txt"); }, 15s, 50ms) ||
      !child_.Running()) {
    throw std::runtime_error("the program did not start: " + ReadText(folder_ / "program.log"));
  }
}

WaylandProgram::~WaylandProgram() {
  child_.Stop();
}

std::string WaylandProgram::Log() const {
  return ReadText(folder_ / "program.log");
}

// Reading with an error code makes a folder that does not exist yet an empty list instead of an
// exception. Directory order is unspecified, so the paths are sorted.
std::vector<fs::path> WaylandProgram::Shots() const {
  std::vector<fs::path> shots;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(ShotFolder(), error))
    shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end());
  return shots;
}

// Returns what is there even when the time ran out with fewer shots, so callers must check the
// number.
std::vector<fs::path> WaylandProgram::WaitForShots(size_t count,
                                                   std::chrono::milliseconds timeout) const {
  Poll([&] { return Shots().size() >= count; }, timeout);
  // A file is complete when its size stops changing.
  std::map<fs::path, uintmax_t> sizes;
  Poll(
      [&] {
        // A shot seen for the first time is compared with 0 and never counts as settled. Sizes
        // read as 4096, 9000 and 9000 settle at the third look.
        bool settled = true;
        for (const fs::path& shot : Shots()) {
          std::error_code error;
          const uintmax_t size = fs::file_size(shot, error);
          settled = settled && sizes[shot] == size && size > 0;
          sizes[shot] = size;
        }
        return settled;
      },
      3s, 100ms);
  return Shots();
}

// Counting beforehand keeps an older shot from being taken for the new one. With two shots present
// it needs exactly three afterwards, and returns the last in path order.
fs::path WaylandProgram::NextShot() const {
  const size_t before = Shots().size();
  const CommandResult shot = Shot();
  EXPECT_EQ(shot.status, 0) << shot.output;
  const auto shots = WaitForShots(before + 1);
  if (shots.size() != before + 1) throw std::runtime_error("no shot: " + shot.output);
  return shots.back();
}

// The old dump is deleted before the signal, so a file that exists afterwards is a new one. If
// none appears within 3 s the list is empty.
std::vector<std::string> WaylandProgram::Dump() {
  const fs::path path = folder_ / "widgets.txt";
  std::error_code ignored;
  fs::remove(path, ignored);
  kill(child_.Pid(), SIGUSR1);
  Poll([&] { return fs::exists(path); }, 3s, 10ms);
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Relies on the order of the lines: a window's line sets the origin for the widgets after it, and
// a tip must follow its widget, whose line replaces the whole entry.
std::map<std::string, WaylandProgram::Widget> WaylandProgram::Widgets() {
  std::map<std::string, Widget> widgets;
  int windowX = 0, windowY = 0;
  for (const std::string& line : Dump()) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "window") {
      std::string id;
      int visible = 0;
      in >> id >> visible >> windowX >> windowY;
    } else if (kind == "widget") {
      std::string name, className;
      Widget w;
      int visible = 0, enabled = 0, checked = 0, ignoredX = 0, ignoredY = 0;
      in >> name >> className >> ignoredX >> ignoredY >> w.width >> w.height >> w.x >> w.y >>
          visible >> enabled >> checked;
      // Within the window: the toolkit's idea of the window's place is its own guess here.
      w.x -= windowX;
      // With the window at (100, 50), a widget dumped at (112, 80) ends up at (12, 30).
      w.y -= windowY;
      w.visible = visible, w.enabled = enabled, w.checked = checked;
      std::string rest;
      std::getline(in, rest);
      // What getline leaves starts with the separator after the last number; that one character is
      // dropped and the text keeps its own spaces.
      w.text = Unescape(rest.empty() ? rest : rest.substr(1));
      widgets[name] = w;
    } else if (kind == "tip") {
      std::string name, rest;
      in >> name;
      std::getline(in, rest);
      widgets[name].tip = Unescape(rest.empty() ? rest : rest.substr(1));
    }
  }
  return widgets;
}

// The first window line decides; an empty dump counts as not visible.
bool WaylandProgram::WindowVisible() {
  for (const std::string& line : Dump()) {
    std::istringstream in(line);
    std::string kind, id;
    int visible = 0;
    in >> kind >> id >> visible;
    if (kind == "window") return visible;
  }
  return false;
}

// No value means that no dialog came up in time; an empty string means one whose line has no tab.
// Each look takes a new dump, which can itself wait 3 s, so the call may outlast the timeout.
std::optional<std::string> WaylandProgram::FailureReport(std::chrono::milliseconds timeout) {
  std::optional<std::string> text;
  Poll(
      [&] {
        for (const std::string& line : Dump()) {
          if (line.rfind("dialog ", 0) != 0) continue;
          const size_t tab = line.find('\t');
          text = tab == std::string::npos ? std::string() : Unescape(line.substr(tab + 1));
          return true;
        }
        return false;
      },
      timeout, 100ms);
  return text;
}

void WaylandProgram::ActivateTrayItem() const {
  // A watcher lists each item as "service/path" (swaybar), "service@path" (GNOME's AppIndicator
  // extension before 66) or the service alone, whose item is then at the protocol's default path
  // (the extension's 66, on GNOME 50).
  std::smatch match;
  // Declared outside the lambda because the match holds iterators into this string, which must
  // stay alive and unchanged while the match is used.
  std::string items;
  const std::regex item("'(:[0-9.]+)(?:@?(/[^']*))?'");
  Poll(
      [&] {
        items = session_
                    .Run(
                        "gdbus call --session --dest org.kde.StatusNotifierWatcher "
                        "--object-path /StatusNotifierWatcher --method "
                        "org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "
                        "RegisteredStatusNotifierItems")
                    .output;
        return std::regex_search(items, match, item);
      },
      10s, 100ms);
  // Leaves only this method on failure; the calling method runs on.
  ASSERT_FALSE(match.empty()) << "no tray item registered: " << items;
  const std::string path = match[2].matched ? match[2].str() : "/StatusNotifierItem";
  session_.Check("gdbus call --session --dest " + match[1].str() + " --object-path " + path +
                 " --method org.kde.StatusNotifierItem.Activate 0 0");
}

void WaylandProgram::ShowWindow() {
  if (!WindowVisible()) ActivateTrayItem();
  ASSERT_TRUE(Poll([&] { return WindowVisible(); }, 5s, 100ms));
  // Keys go to it once sway gives it the focus; other compositors tell a test nothing of it.
  if (session_.Environment().count("SWAYSOCK")) {
    // Asked only under sway, since Placed relies on swaymsg.
    EXPECT_TRUE(Poll([&] { return Placed() && Placed()->focused; }, 5s, 100ms));
  }
  Sleep(200ms);
}

// Works out how many Tab presses lead from the recorded focus to the widget and sends them in one
// wtype call.
void WaylandProgram::FocusOn(const std::string& widget) {
  // The stops Tab makes: enabled controls in the chain, and of a radio group only its checked
  // item.
  const auto widgets = Widgets();
  std::vector<std::string> chain;
  for (const std::string& line : Dump()) {
    if (line.rfind("tab ", 0) != 0) continue;
    std::istringstream in(line.substr(4));
    for (std::string name; in >> name;) {
      const auto it = widgets.find(name);
      if (it == widgets.end() || !it->second.enabled) continue;
      if (name.find("_item") != std::string::npos && !it->second.checked) continue;
      chain.push_back(name);
    }
  }
  const auto from = std::find(chain.begin(), chain.end(), focus_);
  const auto to = std::find(chain.begin(), chain.end(), widget);
  ASSERT_NE(from, chain.end()) << focus_;
  ASSERT_NE(to, chain.end()) << widget;
  // The way forward round the chain. In C++ the remainder of a negative number is negative, so the
  // length is added: from stop 3 to stop 1 of 5, -2 becomes 3 presses, over 4 and 0.
  const long presses = ((to - from) % long(chain.size()) + long(chain.size())) % long(chain.size());
  std::string keys;
  for (long i = 0; i < presses; ++i) keys += " -k Tab";
  if (!keys.empty()) session_.Check(std::string("wtype -s 50") + kLeadIn + keys);
  // Recorded, not read back from the program, so whatever else moves the focus by key must update
  // it too.
  focus_ = widget;
}

void WaylandProgram::CheckRadioItem(const std::string& group, int item) {
  auto widgets = Widgets();
  int checked = 0;
  // Stops at the checked item, or one past the last when none is checked; FocusOn then fails on
  // the unknown name.
  while (widgets.count(group + "_item" + std::to_string(checked)) &&
         !widgets[group + "_item" + std::to_string(checked)].checked) {
    ++checked;
  }
  FocusOn(group + "_item" + std::to_string(checked));
  std::string keys;
  // Runs once per step between the two items: from 0 to 2 sends Down twice, from 3 to 1 sends Up
  // twice.
  for (int i = std::min(item, checked); i < std::max(item, checked); ++i) {
    keys += item > checked ? " -k Down" : " -k Up";
  }
  if (!keys.empty()) session_.Check(std::string("wtype -s 50") + kLeadIn + keys);
  focus_ = group + "_item" + std::to_string(item);
  EXPECT_TRUE(Widgets()[focus_].checked) << focus_;
}

// Compares two dumps, one before and one after the space key, so a key that got lost shows up as a
// failure.
void WaylandProgram::Toggle(const std::string& checkBox) {
  const bool was = Widgets()[checkBox].checked;
  FocusOn(checkBox);
  session_.Check(std::string("wtype -s 50") + kLeadIn + " -k space");
  EXPECT_NE(Widgets()[checkBox].checked, was) << checkBox;
}

void WaylandProgram::Click(const std::vector<std::string>& buttons) {
  {
    // The names must be closed into the file and handed over before Dump sends its signal.
    std::ofstream clicks(folder_ / "widgets.txt.clicks");
    for (const std::string& name : buttons) clicks << name << '\n';
  }
  session_.GiveToSessionUser(folder_ / "widgets.txt.clicks");
  Dump();
}

// Searches sway's tree, tiled and floating nodes alike, for the program's process id; if several
// nodes match, the last one visited counts.
std::optional<WaylandProgram::Placement> WaylandProgram::Placed() const {
  const QJsonObject tree =
      QJsonDocument::fromJson(QByteArray::fromStdString(session_.Check("swaymsg -r -t get_tree")))
          .object();
  std::optional<Placement> found;
  std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
    if (node.value("pid").toInt() == child_.Pid()) {
      const QJsonObject rect = node.value("rect").toObject();
      const QJsonObject inner = node.value("window_rect").toObject();
      Placement p;
      p.x = rect.value("x").toInt();
      p.y = rect.value("y").toInt();
      p.width = rect.value("width").toInt();
      p.height = rect.value("height").toInt();
      // sway gives window_rect relative to rect: a node at x 100 with an inner x of 2 has its
      // client area at 102.
      p.clientX = p.x + inner.value("x").toInt();
      p.clientY = p.y + inner.value("y").toInt();
      p.clientWidth = inner.value("width").toInt();
      p.clientHeight = inner.value("height").toInt();
      p.focused = node.value("focused").toBool();
      found = p;
    }
    for (const char* key : {"nodes", "floating_nodes"})
      for (const QJsonValue child : node.value(key).toArray()) walk(child.toObject());
  };
  walk(tree);
  return found;
}

// Runs the program's copy a second time with --shot, beside the one already running.
CommandResult WaylandProgram::Shot() const {
  return session_.Run(ShellQuote(Path().string()) + " --shot");
}

Bmp ReadBmpFile(const fs::path& path) {
  const BmpFile file = ReadBmp(path);
  Bmp bmp;
  bmp.fileSize = file.fileSize;
  bmp.offset = file.offset;
  bmp.width = int32_t(file.width);
  bmp.height = file.height;
  bmp.bitsPerPixel = file.bitsPerPixel;
  // The header fields are filled in regardless, but the pixels stay empty unless the file has 32
  // bits per pixel, positive sizes and enough bytes: 1920 x 1080 needs 8294400 after the offset.
  if (bmp.bitsPerPixel != 32 || bmp.width <= 0 || bmp.height <= 0 ||
      file.bytes.size() < bmp.offset + size_t(bmp.width) * bmp.height * 4) {
    return bmp;
  }
  bmp.rgb.resize(size_t(bmp.width) * bmp.height);
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < bmp.width; ++x) bmp.rgb[size_t(y) * bmp.width + x] = file.Colour(x, y);
  }
  return bmp;
}

// A file that cannot be read gives an untouched picture, as the sizes are set only after decoding
// succeeds.
HeadlessSession::Picture ReadPngFile(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  HeadlessSession::Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  // The bytes B, G, R, A form 0xAARRGGBB on a little-endian machine; the mask drops alpha, so
  // opaque red 0xFFFF0000 becomes 0xFF0000.
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  picture.rgb = std::move(pixels);
  return picture;
}

HeadlessSession::Picture ReadJpegFile(const fs::path& path) {
  QImage image(QString::fromStdString(path.string()), "JPEG");
  HeadlessSession::Picture picture;
  if (image.isNull()) return picture;
  image = image.convertToFormat(QImage::Format_RGB32);
  picture.width = image.width();
  picture.height = image.height();
  picture.rgb.resize(size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    // Taken row by row through scanLine, as QImage may pad its rows; Format_RGB32 sets the top
    // byte to 0xFF, which the mask removes.
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < picture.width; ++x)
      picture.rgb[size_t(y) * picture.width + x] = row[x] & 0xFFFFFFu;
  }
  return picture;
}

size_t Mismatches(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  // Pictures of different sizes can never give 0: lengths 6 and 4 count as 6 mismatches.
  if (got.size() != want.size()) return std::max(got.size(), want.size());
  size_t bad = 0;
  for (size_t i = 0; i < got.size(); ++i) bad += got[i] != want[i];
  return bad;
}

fs::path ProgramPath() {
  return PRUVO_PROGRAM_PATH;
}

}  // namespace pruvo::test
