// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "app/program_paths.h"

namespace pruvo {

// Asks for write and search permission, since creating a file needs both.
bool FolderWritable(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace pruvo
