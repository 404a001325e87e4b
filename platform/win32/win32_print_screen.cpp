// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/win32/gdi_path.h"

namespace pruvo {

namespace {

class Win32PrintScreen final : public PrintScreenSource {
 public:
  // The system keeps the key's state for every program: there is nothing to drain or select.
  // Down now (bit 15) and pressed since the previous query (bit 0, which the query clears): a
  // press shorter than the time between two polls still counts, a held key only once.
  bool TakePress() override {
    return static_cast<uint16_t>(GetAsyncKeyState(VK_SNAPSHOT)) == 0x8001;
  }
};

}  // namespace

std::unique_ptr<PrintScreenSource> OpenWin32PrintScreen() {
  return std::make_unique<Win32PrintScreen>();
}

}  // namespace pruvo
