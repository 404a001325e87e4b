// SPDX-License-Identifier: MIT
// Pruvo ScreenShot's entry. It answers --help, --version and --shot by itself: --shot is what
// the desktop's Print binding runs, and without the toolkit's libraries to load it starts in a
// few milliseconds. Otherwise it loads the program proper (the tray icon, the window and the
// shot) and hands over to it, in this same process.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/program_paths.h"
#include "app/shot_client.h"
#include "app/window_module.h"
#include "core/files.h"

namespace {

// Beside the executable first, so that a build or a copy in a folder of its own runs its own
// module; then the library folder an installed program has it in, found from the executable's.
void* LoadWindowModule(const std::string& executable, std::string& failures) {
  const std::string folder = executable.substr(0, executable.rfind('/') + 1);
  for (const std::string& path :
       {folder + PRUVO_WINDOW_MODULE, folder + PRUVO_MODULE_DIR "/" PRUVO_WINDOW_MODULE}) {
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    const char* why = ::dlerror();
    failures += "\n  " + std::string(why ? why : path);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto status = pruvo::RunShotRequest(argc, argv, stderr)) return *status;
  if (const auto status = pruvo::AnswerCommandLine(argc, argv, stdout, stderr)) return *status;
  const std::string executable = pruvo::ExecutablePath();
  std::string failures;
  PruvoWindowMainFunction run = nullptr;
  if (void* module = LoadWindowModule(executable, failures)) {
    run = reinterpret_cast<PruvoWindowMainFunction>(::dlsym(module, "PruvoWindowMain"));
    const char* why = run ? nullptr : ::dlerror();
    if (!run) failures = "\n  " + std::string(why ? why : "PruvoWindowMain is missing");
  }
  if (!run) {
    std::fprintf(stderr, "%s: the program's window module cannot be loaded:%s\n",
                 pruvo::ApplicationTitle(executable).c_str(), failures.c_str());
    return 1;
  }
  // The module stays loaded until the process ends.
  return run(argc, argv);
}
