// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/win32/win32_display.h"

namespace pruvo {

namespace {

class Win32PrintScreen final : public PrintScreenSource {
 public:
  // The system keeps the key's state for every program: there is nothing to drain or select.
  uint16_t KeyState() override { return static_cast<uint16_t>(GetAsyncKeyState(VK_SNAPSHOT)); }
};

}  // namespace

std::unique_ptr<PrintScreenSource> OpenWin32PrintScreen() {
  return std::make_unique<Win32PrintScreen>();
}

}  // namespace pruvo
