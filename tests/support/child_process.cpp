// SPDX-License-Identifier: MIT
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

// Starts, watches and ends the programs the tests run, and clears up their folders. Child prepares
// arguments, environment and mount plan before the fork; the forked side then sets up its mounts,
// changes user, ties its life to the parent's, redirects its output and execs. The parent keeps
// the process in pid_, which turns to -1 once it is reaped, and from then on Running, Wait and
// Stop return at once.
extern char** environ;

namespace pruvo::test {

using namespace std::chrono_literals;

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// The mount points below `folder`, from the mount table (with its octal escapes undone).
std::vector<std::string> MountsBelow(const std::filesystem::path& folder) {
  std::vector<std::string> mounts;
  std::ifstream table("/proc/self/mountinfo");
  // The trailing slash keeps out the folder itself and neighbours: /tmp/ab is not below /tmp/a.
  const std::string prefix = folder.string() + "/";
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    std::string path;
    for (size_t i = 0; i < point.size(); ++i) {
      if (point[i] == '\\' && i + 3 < point.size()) {
        // A space stands in the table as \040, whose three octal digits give 32.
        path += char(std::stoi(point.substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        path += point[i];
      }
    }
    if (path.starts_with(prefix)) mounts.push_back(path);
  }
  return mounts;
}

// The user namespace of a process, as its /proc link reads.
std::string UserNamespaceOf(const std::string& process) {
  // A link that cannot be read gives an empty string instead of an exception.
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + process + "/ns/user", error).string();
}

// What a child needs to make its private /tmp, all made before the fork: after it, only system
// calls.
struct PrivateTmpPlan {
  // Sizes the descriptor array in MakePrivateTmp; Child's constructor refuses a longer list before
  // it forks.
  static constexpr size_t kMostKept = 8;
  std::vector<std::string> keep;
  bool ownUserNamespace = false;
  std::string uidMap, gidMap;
};

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The text must go in one write, because the kernel accepts an id map only once.
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  return close(fd) == 0 && written;
}

// In the forked child: a mount namespace whose /tmp is a new tmpfs with the kept folders bound
// back in.
bool MakePrivateTmp(const PrivateTmpPlan& plan) {
  // The order of the writes matters: an unprivileged process may set gid_map only after setgroups
  // is denied.
  if (plan.ownUserNamespace) {
    // Without root the mounts need a user namespace, in which the child keeps its own ids.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", plan.uidMap) ||
        !WriteFile("/proc/self/gid_map", plan.gidMap)) {
      return false;
    }
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // Nothing mounted here reaches the machine's mounts.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // Opened in the new namespace, before the tmpfs covers them: a bind takes its source from the
  // caller's own mounts only.
  int kept[PrivateTmpPlan::kMostKept];
  // Counts the descriptors that are open, so that the closing loop touches only those when an open
  // fails partway.
  size_t opened = 0;
  for (; opened < plan.keep.size(); ++opened) {
    kept[opened] = open(plan.keep[opened].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (kept[opened] < 0) break;
  }
  bool made = opened == plan.keep.size() &&
              mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
  for (size_t i = 0; made && i < plan.keep.size(); ++i) {
    // "/proc/self/fd/N" without allocating: this runs between fork and exec.
    char source[32] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    // The digits come out lowest first and are copied back in reverse: 12 is held as '2', '1'. The
    // n == 0 test gives descriptor 0 its one digit.
    for (int fd = kept[i]; n == 0 || fd > 0; fd /= 10) digits[n++] = char('0' + fd % 10);
    size_t at = strlen(source);
    while (n > 0) source[at++] = digits[--n];
    source[at] = '\0';
    // The new tmpfs is empty, so each folder needs a directory to be mounted on. One mkdir is
    // enough because the constructor accepts only folders directly in /tmp.
    made = mkdir(plan.keep[i].c_str(), 0700) == 0 &&
           mount(source, plan.keep[i].c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
  }
  for (size_t i = 0; i < opened; ++i) close(kept[i]);
  return made;
}

// In the forked child: the mounts of another process, through its user namespace when it has
// one of its own.
bool JoinNamespace(const std::string& path, int type) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool joined = setns(fd, type) == 0;
  close(fd);
  return joined;
}

// The user namespace comes first, since joining it gives the rights that joining the mounts needs.
// It is empty when both processes share one: setns refuses to enter the caller's own again.
bool JoinMounts(const std::string& userNamespace, const std::string& mountNamespace) {
  return (userNamespace.empty() || JoinNamespace(userNamespace, CLONE_NEWUSER)) &&
         JoinNamespace(mountNamespace, CLONE_NEWNS);
}

}  // namespace

// Gives the front of a command line, to which the caller adds the program to run. Without
// --preserve-credentials, nsenter would switch to user and group 0 on entering the user namespace.
std::vector<std::string> EnterMountsOf(pid_t pid) {
  const std::string process = std::to_string(pid);
  std::vector<std::string> command = {"nsenter", "--mount=/proc/" + process + "/ns/mnt"};
  if (UserNamespaceOf(process) != UserNamespaceOf("self")) {
    command.insert(command.begin() + 1,
                   {"--user=/proc/" + process + "/ns/user", "--preserve-credentials"});
  }
  return command;
}

void RemoveTestFolder(const std::filesystem::path& folder, bool failed) {
  namespace fs = std::filesystem;
  // An empty path would give MountsBelow the prefix "/", which matches every mount in the table.
  if (folder.empty()) return;
  // Root detaches any mount; the user who mounted a FUSE file system detaches it with fusermount.
  for (const std::string& mount : MountsBelow(folder)) {
    if (umount2(mount.c_str(), MNT_DETACH) != 0) {
      const std::string command = "fusermount3 -u -z " + ShellQuote(mount) + " 2>/dev/null";
      if (std::system(command.c_str()) != 0) std::cerr << "cannot unmount " << mount << "\n";
    }
  }
  std::error_code ignored;
  if (failed) {
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
      if (entry.path().extension() != ".log") continue;
      std::string text = ReadText(entry.path());
      if (text.size() > 4000) text = "...\n" + text.substr(text.size() - 4000);
      std::cerr << "--- " << entry.path().string() << "\n" << text << "\n";
    }
  }
  // A folder a test locked must be opened again before it can go.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    // Links are passed over because changing permissions follows them, perhaps out of the folder.
    // The iterator enters a directory only on its next step, after the permissions are added.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(folder, ignored);
}

// Turns \n and \r into their control characters and any other escaped character into itself; a
// lone backslash at the end stays.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& logPath, const std::string& workDir, const ChildOptions& options) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    // An inherited variable gives way to the one of the same name in env.
    if (!env.count(key)) environment.push_back(entry);
  }
  for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  // args and envp only point into argv and environment, which therefore have to stay unchanged
  // until the exec.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  PrivateTmpPlan privateTmp;
  if (!options.privateTmpKeeping.empty()) {
    for (const std::filesystem::path& folder : options.privateTmpKeeping) {
      if (folder.parent_path() != "/tmp") {
        throw std::logic_error("a private /tmp keeps folders directly in /tmp");
      }
      privateTmp.keep.push_back(folder.string());
    }
    if (privateTmp.keep.size() > PrivateTmpPlan::kMostKept) {
      throw std::logic_error("a private /tmp keeps eight folders at the most");
    }
    privateTmp.ownUserNamespace = geteuid() != 0;
    // Inside id, outside id and count: user 1000 gives "1000 1000 1", which maps that id to itself
    // alone.
    privateTmp.uidMap = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1";
    privateTmp.gidMap = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1";
  }
  std::string joinUser, joinMounts;
  if (options.mountsOf) {
    const std::string process = std::to_string(*options.mountsOf);
    joinMounts = "/proc/" + process + "/ns/mnt";
    if (UserNamespaceOf(process) != UserNamespaceOf("self"))
      joinUser = "/proc/" + process + "/ns/user";
  }

  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Parent and child both set the group, so it exists whichever runs first, and Stop can signal
    // the program together with its own children.
    setpgid(0, 0);
    if ((!privateTmp.keep.empty() && !MakePrivateTmp(privateTmp)) ||
        (!joinMounts.empty() && !JoinMounts(joinUser, joinMounts))) {
      const char message[] = "cannot make or join the mounts asked for\n";
      [[maybe_unused]] const ssize_t ignored = write(2, message, sizeof message - 1);
      _exit(125);
    }
    // setuid comes last, because it gives up the right to change the groups. The one number serves
    // as both group and user.
    if (options.user &&
        (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0)) {
      _exit(126);
    }
    // Set after the change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, options.deathSignal);
    // A parent that died before the prctl sends no death signal; the changed parent id shows it.
    if (getppid() != parent) _exit(127);
    // Appending lets several children share one log, as the pattern windows do.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
      close(log);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
    // The program is looked up in this process's PATH, not in the one envp carries.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (pid_ > 0) setpgid(pid_, pid_);
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = other.pid_;
    // Ownership moves, so that only one Child signals and reaps the process.
    other.pid_ = -1;
  }
  return *this;
}

bool Child::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    // The exit status is dropped here: after Running has returned false, Wait has nothing left to
    // report.
    pid_ = -1;
    return false;
  }
  return true;
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  std::optional<int> result;
  Poll(
      [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          // Death by a signal is reported as a shell does: SIGTERM, 15, gives 143. An empty result
          // means that the time ran out or that there was no process to wait for.
          result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          pid_ = -1;
          return true;
        }
        return false;
      },
      timeout);
  return result;
}

void Child::Stop() {
  if (pid_ <= 0) return;
  // Wait sets pid_ to -1 when it reaps the process, but the group still has to be signalled
  // afterwards.
  const pid_t pid = pid_;
  kill(-pid, SIGTERM);
  // Signalled by itself too, in case it has moved to another group.
  kill(pid, SIGTERM);
  const bool ended = Wait(3s).has_value();
  // Sent even after an orderly end, for children left behind in the group.
  kill(-pid, SIGKILL);
  if (!ended) {
    kill(pid, SIGKILL);
    int status = 0;
    // Blocks until the killed process is reaped, so that no zombie stays.
    waitpid(pid, &status, 0);
  }
  pid_ = -1;
}

}  // namespace pruvo::test
