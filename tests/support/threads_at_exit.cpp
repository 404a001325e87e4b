// SPDX-License-Identifier: MIT
// Linked only into the test build of the program. A sanitizer build checks for leaks as the
// process exits, by stopping every thread it knows and reading its stack and thread-local data. A
// toolkit thread whose join has returned may still be ending then, freeing that data, and the
// checker's tracer can crash on it ("Tracer caught signal 11"): a failed run with no leak behind
// it. At exit, after the toolkit's own clean-up and before the check, this waits (a second at
// most) for such threads to be gone.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

namespace pruvo::test {

namespace {

int ThreadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// Threads that never end (a library's idle worker) keep the count steady; an ending thread is
// gone within milliseconds.
void WaitForEndingThreads() {
  int last = ThreadCount(), steady = 0;
  for (int round = 0; round < 500 && last > 1 && steady < 25; ++round) {
    usleep(2000);
    const int now = ThreadCount();
    steady = now == last ? steady + 1 : 0;
    last = now;
  }
}

// Registered before main, so it runs after every exit handler the toolkit registers later and
// before the leak check, which the sanitizer registered first of all.
[[maybe_unused]] const int registered = std::atexit(WaitForEndingThreads);

}  // namespace

}  // namespace pruvo::test
