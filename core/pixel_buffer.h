// SPDX-License-Identifier: MIT
// Memory for whole pictures, mapped from the kernel for each picture and given back as soon as
// the picture goes: a tray program that is idle nearly all the time holds no picture memory
// between shots. The memory may also be lent by another owner (the display's shared segment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pruvo {

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // At least `size` bytes of fresh memory, all zero until written. Raises EOutOfMemory.
  explicit PixelBuffer(size_t size);
  // `size` bytes at `data`, kept alive by `owner` for as long as this buffer lives.
  PixelBuffer(uint8_t* data, size_t size, std::shared_ptr<void> owner);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer() = default;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::shared_ptr<void> owner_;
};

// `size` bytes of zeroed memory straight from the system (mmap, VirtualAlloc), given back when
// its last owner goes. Raises EOutOfMemory.
std::shared_ptr<void> SystemPages(size_t size);

// Gives the heap's free memory back to the system (malloc_trim, _heapmin).
void ReleaseFreeHeap();

// Size arithmetic that fails loudly instead of wrapping.
size_t CheckedMul(size_t a, size_t b);

}  // namespace pruvo
