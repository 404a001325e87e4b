// SPDX-License-Identifier: MIT
// The program as a Linux user installs it: `cmake --install` into a temporary DESTDIR, the
// desktop entry, the icons and the manual page that come with it, the command line, and where
// the installed program puts its shots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "tests/desktop/harness.h"

namespace pruvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs a shell command with no display at all; its output and errors apart.
Outcome RunWithoutDisplay(const fs::path& folder, const std::string& command) {
  const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
  const std::string full = "env -u DISPLAY -u WAYLAND_DISPLAY " + command + " >" +
                           ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
  const int status = std::system(full.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

// A fresh folder of the test's own, removed when it goes.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/pruvo-install-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() { RemoveTestFolder(path_, ::testing::Test::HasFailure()); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Installs the build into `destdir` under `prefix`, as a packager or a user does.
void Install(const fs::path& destdir, const std::string& prefix) {
  const fs::path build = BuildFolder();
  const std::string command = "DESTDIR=" + ShellQuote(destdir.string()) + " cmake --install " +
                              ShellQuote(build.string()) + " --prefix " + ShellQuote(prefix) +
                              " >" + ShellQuote((destdir / "install.log").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(destdir / "install.log");
}

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const fs::path& path) {
  const std::string bytes = ReadText(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 |
           int(uint8_t(bytes[at + 2])) << 8 | int(uint8_t(bytes[at + 3]));
  };
  return {be32(16), be32(20)};
}

// Installed into a prefix other than the one the build was configured for, as `cmake --install
// --prefix ~/.local` does: every path the files name is the prefix installed into.
TEST(Installed, FilesOfAnInstalledProgram) {
  TempFolder dest;
  Install(dest.Path(), "/opt/pruvo");
  const fs::path prefix = dest.Path() / "opt/pruvo";
  EXPECT_TRUE(fs::exists(prefix / "bin/pruvo-screenshot"));
  EXPECT_TRUE(fs::exists(prefix / "lib/pruvo-screenshot/pruvo-screenshot-window.so"));

  // The README and, page by page, everything it links are installed where the links lead.
  const fs::path doc = prefix / "share/doc/pruvo-screenshot";
  std::vector<fs::path> pages = {doc / "README.md"};
  const std::regex relativeLink(R"(\]\(([^):#\s]+)(?:#[^)]*)?\))");
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_TRUE(fs::exists(pages[i])) << pages[i];
    const std::string text = ReadText(pages[i]);
    for (std::sregex_iterator link(text.begin(), text.end(), relativeLink), end; link != end;
         ++link) {
      const fs::path target = (pages[i].parent_path() / (*link)[1].str()).lexically_normal();
      EXPECT_TRUE(fs::exists(target)) << (*link)[1] << " in " << pages[i];
      if (target.extension() == ".md" && fs::exists(target) &&
          std::find(pages.begin(), pages.end(), target) == pages.end()) {
        pages.push_back(target);
      }
    }
  }
  EXPECT_GT(pages.size(), 1u) << "the README links no page";

  // The desktop entry validates and starts the program where it was installed.
  const fs::path entry = prefix / "share/applications/net.pruvo.ScreenShot.desktop";
  const Outcome validated =
      RunWithoutDisplay(dest.Path(), "desktop-file-validate " + ShellQuote(entry.string()));
  EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
  EXPECT_EQ((validated.out + validated.err).find("error:"), std::string::npos) << validated.out;
  const std::string text = ReadText(entry);
  for (const char* line :
       {"\nName=Pruvo ScreenShot\n",
        "\nGenericName=", "\nComment=", "\nExec=/opt/pruvo/bin/pruvo-screenshot\n",
        "\nTryExec=/opt/pruvo/bin/pruvo-screenshot\n", "\nIcon=pruvo-screenshot\n",
        "\nCategories=Graphics;Utility;\n", "\nKeywords=", "\nType=Application\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }

  // Every icon size the theme asks for, each a picture of that size, and the drawing itself.
  const fs::path hicolor = prefix / "share/icons/hicolor";
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const auto [width, height] = PngSize(hicolor / folder / "apps/pruvo-screenshot.png");
    EXPECT_EQ(width, size) << folder;
    EXPECT_EQ(height, size) << folder;
  }
  EXPECT_NE(ReadText(hicolor / "scalable/apps/pruvo-screenshot.svg").find("<svg"),
            std::string::npos);

  // The manual page renders and tells what the program does, where shots go and the key.
  const fs::path page = prefix / "share/man/man1/pruvo-screenshot.1.gz";
  const Outcome man = RunWithoutDisplay(
      dest.Path(), "MANWIDTH=200 MAN_KEEP_FORMATTING= man -l " + ShellQuote(page.string()));
  EXPECT_EQ(man.status, 0) << man.err;
  EXPECT_TRUE(man.err.empty()) << man.err;
  // Justified text: the words are looked for with single spaces between them.
  const std::string rendered = std::regex_replace(man.out, std::regex("\\s+"), " ");
  for (const char* words :
       {"NAME pruvo-screenshot - take numbered screenshots", "Print Screen key", "FILES",
        "ScreenShots/ beside the program, when the program's folder can be written",
        "~/Pictures/ScreenShots/ otherwise, as for a program installed under /usr", "--version",
        "cp /opt/pruvo/share/applications/net.pruvo.ScreenShot.desktop ~/.config/autostart/"}) {
    EXPECT_NE(rendered.find(words), std::string::npos) << words << " in\n" << man.out;
  }

  // The AppStream metadata validates and names the desktop entry and the program.
  const fs::path metainfo = prefix / "share/metainfo/net.pruvo.ScreenShot.metainfo.xml";
  const Outcome appstream = RunWithoutDisplay(
      dest.Path(), "appstreamcli validate --no-net " + ShellQuote(metainfo.string()));
  EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
  const std::string component = ReadText(metainfo);
  for (const char* element : {"<id>net.pruvo.ScreenShot</id>",
                              "<launchable type=\"desktop-id\">net.pruvo.ScreenShot.desktop<",
                              "<binary>pruvo-screenshot</binary>"}) {
    EXPECT_NE(component.find(element), std::string::npos) << element;
  }
  EXPECT_TRUE(fs::exists(prefix / "share/doc/pruvo-screenshot/copyright"));
}

TEST(Installed, CommandLineWithoutADisplay) {
  TempFolder dest;
  Install(dest.Path(), "/usr");
  const std::string program = ShellQuote((dest.Path() / "usr/bin/pruvo-screenshot").string());

  const Outcome version = RunWithoutDisplay(dest.Path(), program + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("Pruvo ScreenShot \\d+\\.\\d+\\.\\d+\n")))
      << version.out;
  EXPECT_TRUE(version.err.empty()) << version.err;

  const Outcome help = RunWithoutDisplay(dest.Path(), program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: pruvo-screenshot [--help | --version | --shot]\n"))
      << help.out;
  for (const char* words : {"Print Screen", "ScreenShots", "pictures folder", "--version"})
    EXPECT_NE(help.out.find(words), std::string::npos) << words;
  EXPECT_TRUE(help.err.empty()) << help.err;

  // Anything else, the toolkit's own options included, is a usage error.
  for (const char* arguments :
       {"--shoot", "-h", "help", "-platform offscreen", "--help --version", "--version x", "''"}) {
    const Outcome bad = RunWithoutDisplay(dest.Path(), program + " " + arguments);
    EXPECT_EQ(bad.status, 2) << arguments;
    EXPECT_TRUE(bad.out.empty()) << arguments << ": " << bad.out;
    EXPECT_NE(bad.err.find("Usage: pruvo-screenshot"), std::string::npos) << bad.err;
    EXPECT_LT(std::count(bad.err.begin(), bad.err.end(), '\n'), 5) << "a short usage";
  }

  // Without an argument the program needs a display, and says so.
  const Outcome none = RunWithoutDisplay(dest.Path(), program);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "pruvo-screenshot: Cannot open the X display\n");

  // The entry alone answers its command line, and says so when the rest of the program is
  // missing.
  TempFolder alone;
  fs::copy_file(dest.Path() / "usr/bin/pruvo-screenshot", alone.Path() / "pruvo-screenshot");
  const std::string lone = ShellQuote((alone.Path() / "pruvo-screenshot").string());
  EXPECT_EQ(RunWithoutDisplay(alone.Path(), lone + " --version").out, version.out);
  const Outcome missing = RunWithoutDisplay(alone.Path(), lone);
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with(
      "pruvo-screenshot: the program's window module cannot be loaded:\n  " +
      (alone.Path() / "pruvo-screenshot-window.so").string() + ": cannot open shared object file"))
      << missing.err;
}

// The installed program started on a desktop, as `user` (empty: as the test runs), with its
// home folder at `home`. Gives the new shot, or an empty path.
fs::path ShotOfInstalledProgram(const VirtualDesktop& desktop, const fs::path& program,
                                const fs::path& home, const fs::path& watched,
                                const std::string& user) {
  auto env = desktop.Environment();
  env["HOME"] = home.string();
  env["XDG_RUNTIME_DIR"] = home.string();
  std::vector<std::string> argv = {program.string()};
  if (!user.empty()) {
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
  }
  Child child(argv, env, (home / "program.log").string(), home.string());
  // Ready once its tray icon, made after the key watch, has a window.
  const bool ready = desktop.WaitFor("xdotool search --pid " + std::to_string(child.Pid()), 15s);
  EXPECT_TRUE(ready) << ReadText(home / "program.log");
  if (!ready) return {};
  desktop.Xdotool("keydown Print sleep 0.1 keyup Print");
  for (int i = 0; i < 100; ++i) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(watched, ignored)) {
      std::this_thread::sleep_for(200ms);  // until it is written in full
      return entry.path();
    }
    std::this_thread::sleep_for(100ms);
  }
  ADD_FAILURE() << "no shot in " << watched << "\n" << ReadText(home / "program.log");
  return {};
}

// Shots go beside the program when its folder can be written, else to the user's pictures
// folder, which is made at start.
TEST(Installed, ShotFolderOfTheInstalledProgram) {
  VirtualDesktop desktop({1024, 768, 24});
  TempFolder dest;
  Install(dest.Path(), "/usr");
  const fs::path bin = dest.Path() / "usr/bin";
  const fs::path program = bin / "pruvo-screenshot";

  // Writable: the portable use.
  TempFolder home;
  const fs::path beside =
      ShotOfInstalledProgram(desktop, program, home.Path(), bin / "ScreenShots", "");
  ASSERT_EQ(beside.parent_path(), bin / "ScreenShots");
  EXPECT_GT(fs::file_size(beside), 1024u * 768u);
  EXPECT_FALSE(fs::exists(home.Path() / "Pictures"));

  // Read-only, as /usr/bin is for its users. Root writes anywhere, so there the program runs
  // as a user without rights, who can reach the installed tree but not write it.
  fs::remove_all(bin / "ScreenShots");
  const bool root = geteuid() == 0;
  const std::string user = root ? "65534" : "";
  TempFolder userHome;
  for (fs::path p = bin; root && p != dest.Path().parent_path(); p = p.parent_path()) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  fs::permissions(bin, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (root) {
    ASSERT_EQ(chown(userHome.Path().c_str(), 65534, 65534), 0);
  }
  const fs::path pictures = userHome.Path() / "Pictures" / "ScreenShots";
  const fs::path shot = ShotOfInstalledProgram(desktop, program, userHome.Path(), pictures, user);
  EXPECT_EQ(shot.parent_path(), pictures);
  EXPECT_FALSE(fs::exists(bin / "ScreenShots"));
  fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace pruvo::test
