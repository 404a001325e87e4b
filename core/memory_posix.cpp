// SPDX-License-Identifier: MIT
#include <malloc.h>
#include <sys/mman.h>

#include "core/exceptions.h"
#include "core/pixel_buffer.h"

namespace pruvo {

std::shared_ptr<void> SystemPages(size_t size) {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw EOutOfMemory();
  // Huge pages take a fraction of the first-touch cost of a fresh picture.
  if (size >= (size_t{2} << 20)) ::madvise(memory, size, MADV_HUGEPAGE);
  return std::shared_ptr<void>(memory, [size](void* p) { ::munmap(p, size); });
}

void ReleaseFreeHeap() {
  malloc_trim(0);
}

}  // namespace pruvo
