// SPDX-License-Identifier: MIT
#include <windows.h>

#include "app/program_paths.h"
#include "core/wide_text.h"

namespace pruvo {

// Access lists and the virtualised Program Files folder make any guess from attributes wrong:
// a file is made there, and goes again as it is closed.
bool FolderWritable(const std::string& folder) {
  std::wstring probe = WideFromUtf8(folder);
  if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
  probe += L"~pruvo-write-probe.tmp";
  const HANDLE file = CreateFileW(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace pruvo
