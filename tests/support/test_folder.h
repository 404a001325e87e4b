// SPDX-License-Identifier: MIT
// A fresh folder for the running test, named after the process and the test, so that test
// programs run side by side never share one. The caller removes it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pruvo::test {

inline std::filesystem::path MakeTestFolder(const std::string& prefix) {
  const auto folder = std::filesystem::temp_directory_path() /
                      (prefix + "-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace pruvo::test
