// SPDX-License-Identifier: MIT
// The program's test build is two files, its entry and the module the entry loads from beside
// it: a test that runs the program from a folder of its own copies both.
#pragma once

#include <filesystem>
#include <string>

namespace pruvo::test {

// Copies the entry at `entry` to `to` and its module beside it, under the module's own name;
// gives the module's copy.
inline std::filesystem::path CopyProgram(const std::filesystem::path& entry,
                                         const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  const fs::path module = entry.string() + "-window.so";
  const fs::path moduleCopy = to.parent_path() / module.filename();
  fs::copy_file(entry, to);
  fs::copy_file(module, moduleCopy);
  return moduleCopy;
}

}  // namespace pruvo::test
