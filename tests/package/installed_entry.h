// SPDX-License-Identifier: MIT
// The program as the installed package's menu entry starts it, for the package tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace pruvo::test {

inline const std::filesystem::path kInstalledEntry =
    "/usr/share/applications/net.pruvo.ScreenShot.desktop";

// Whether the package fixture installed the package for these tests.
inline bool PackageInstalledForTests() {
  return std::filesystem::exists(std::filesystem::path(PRUVO_BUILD_DIR) /
                                 "Testing/package-test/installed");
}

// The command line of the entry's Exec (it has no field codes), split at its spaces, as a user
// runs it: under root, which could write the program's folder, as the user nobody.
inline std::vector<std::string> InstalledEntryCommand() {
  std::vector<std::string> argv;
  if (geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  std::istringstream lines(ReadText(kInstalledEntry));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("Exec=")) continue;
    std::istringstream words(line.substr(5));
    for (std::string word; words >> word;) argv.push_back(word);
    break;
  }
  return argv;
}

// Package tests: skipped when the package is not installed for them (see package_install's
// output); `command` is the installed menu entry's, which must start the packaged program.
class InstalledPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PackageInstalledForTests()) {
      GTEST_SKIP() << "the package is not installed for the tests: see package_install";
    }
    command = InstalledEntryCommand();
    ASSERT_EQ(command.empty() ? "" : command.back(), "/usr/bin/pruvo-screenshot");
  }
  std::vector<std::string> command;
};

}  // namespace pruvo::test
