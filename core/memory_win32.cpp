// SPDX-License-Identifier: MIT
#include <malloc.h>
#include <windows.h>

#include "core/exceptions.h"
#include "core/pixel_buffer.h"

namespace pruvo {

// Serves picture memory from VirtualAlloc, apart from the C heap that _heapmin trims.
std::shared_ptr<void> SystemPages(size_t size) {
  void* memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) throw EOutOfMemory();
  // MEM_RELEASE requires size 0 and frees the whole reservation.
  return std::shared_ptr<void>(memory, [](void* p) { VirtualFree(p, 0, MEM_RELEASE); });
}

void ReleaseFreeHeap() {
  _heapmin();
}

}  // namespace pruvo
