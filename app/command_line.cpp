// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <cstring>
#include <string>

namespace pruvo {

namespace {

// Answers the command line before the program starts: the requested text goes to `out`, complaints
// go to `err`, and the result is an exit status or nothing. Both texts below are printf formats,
// filled with the name that CalledName cuts from argv[0].
const char* const kHelp =
    "Usage: %s [--help | --version | --shot]\n"
    "\n"
    "Pruvo ScreenShot lives in the tray of an X11 or Wayland desktop. A left click on its icon "
    "shows or\n"
    "hides its window, which holds every setting. The Print Screen key, anywhere on the\n"
    "desktop, or the window's button takes a shot of the desktop or of the active window and\n"
    "writes it as a numbered BMP, JPEG or PNG file.\n"
    "\n"
    "Shots go to the folder ScreenShots beside the program when the program's folder can be\n"
    "written, and otherwise to ScreenShots in the user's pictures folder (for an installed\n"
    "program usually ~/Pictures/ScreenShots). The program keeps no settings.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --shot     ask the running copy to take a shot, as its button does; bind the desktop's\n"
    "             Print key to this where no program may watch the keyboard (Wayland)\n";

// Holds two %s, so the name must be passed twice.
const char* const kUsage =
    "Usage: %s [--help | --version | --shot]\n"
    "Try '%s --help' for more information.\n";

}  // namespace

std::string CalledName(const char* argv0) {
  // Tested first because a std::string must not be built from a null pointer.
  const std::string path = argv0 && *argv0 ? argv0 : "pruvo-screenshot";
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name;
  // "/bin/pruvo" is cut at 5.
  return path.substr(path.rfind('/') + 1);
}

std::optional<int> AnswerCommandLine(int argc, const char* const argv[], std::FILE* out,
                                     std::FILE* err) {
  // Past this line argv[1] exists.
  if (argc <= 1) return std::nullopt;
  const std::string name = CalledName(argv[0]);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(out, kHelp, name.c_str());
    // Output is buffered, so a failed write may show only at the flush; it gives status 1.
    return std::fflush(out) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "Pruvo ScreenShot %s\n", PRUVO_VERSION);
    return std::fflush(out) == 0 ? 0 : 1;
  }
  // A known option gets here only with more arguments after it, as in `--help x`, where argc is 3.
  const bool known = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
  if (known) {
    std::fprintf(err, "%s: too many arguments\n", name.c_str());
  } else {
    std::fprintf(err, "%s: unknown argument '%s'\n", name.c_str(), argv[1]);
  }
  std::fprintf(err, kUsage, name.c_str(), name.c_str());
  return 2;
}

}  // namespace pruvo
