// SPDX-License-Identifier: MIT
// What both desktop harnesses (X11 and Wayland) use to run and wait for other processes and to
// read what they wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pruvo::test {

// Polls `done` every `step` until it holds (true) or `timeout` has passed (false).
template <typename Predicate>
bool Poll(Predicate done, std::chrono::milliseconds timeout,
          std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(step);
  }
}

// The text as one shell word.
std::string ShellQuote(const std::string& s);
// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Undoes the widget dump's escapes of backslash, line feed and carriage return.
std::string Unescape(const std::string& s);

// Removes a test's folder with everything in it, whether the test passed or not, so that no run
// leaves anything in /tmp: a file system still mounted below it (the document portal's, which
// outlives the process that mounted it) is detached first. After a `failed` test the logs
// directly in it (*.log) are printed to the error stream first, for the test's output.
void RemoveTestFolder(const std::filesystem::path& folder, bool failed);

// Who a child runs as, the signal it gets when the test process goes, however it goes, and the
// mounts it sees.
struct ChildOptions {
  std::optional<uid_t> user;  // with its group of the same number, and no others
  int deathSignal = SIGKILL;
  // When not empty, folders directly in /tmp (at most eight): the child gets a mount namespace
  // of its own whose /tmp is an empty file system but for those folders, at their place, so that
  // what the child and its children leave in /tmp meets no one else's. Made as root, in a user
  // namespace of the child's own otherwise; it goes with the last process in it.
  std::vector<std::filesystem::path> privateTmpKeeping;
  // When set, the child joins the mounts of this process (one started with a private /tmp).
  std::optional<pid_t> mountsOf;
};

// The command prefix (nsenter) that runs a command with the mounts of process `pid`, as
// ChildOptions::mountsOf does.
std::vector<std::string> EnterMountsOf(pid_t pid);

// A child process in its own process group, stopped with its group on destruction.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& logPath, const std::string& workDir = {},
        const ChildOptions& options = {});
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept;
  ~Child() { Stop(); }
  pid_t Pid() const { return pid_; }
  bool Running();
  // Waits up to `timeout` for the process to end; gives its exit status when it did.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Asks the group to end, then kills what is left of it (a service it started, say).
  void Stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace pruvo::test
