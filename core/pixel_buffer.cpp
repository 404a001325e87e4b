// SPDX-License-Identifier: MIT
#include "core/pixel_buffer.h"

#include <new>
#include <utility>

#include "core/exceptions.h"

namespace pruvo {

// Ties a raw pointer and size to a shared owner that keeps the bytes alive, whether freshly
// allocated or lent.
size_t CheckedMul(size_t a, size_t b) {
  size_t result = 0;
  // The builtin returns true when the product does not fit in size_t.
  if (__builtin_mul_overflow(a, b, &result)) throw EOutOfMemory();
  return result;
}

PixelBuffer::PixelBuffer(size_t size) : size_(size) {
  // Stays null without an owner; the system calls refuse a length of 0.
  if (size == 0) return;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer watches heap blocks only: give it one, so an overrun is caught.
  std::shared_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) throw EOutOfMemory();
  // Read before the move below empties block.
  data_ = block.get();
  owner_ = std::move(block);
#else
  owner_ = SystemPages(size);
  data_ = static_cast<uint8_t*>(owner_.get());
#endif
}

PixelBuffer::PixelBuffer(uint8_t* data, size_t size, std::shared_ptr<void> owner)
    : data_(data), size_(size), owner_(std::move(owner)) {}

// The source ends null and zero-sized, so it keeps no pointer into memory it gave up.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      owner_(std::move(other.owner_)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    // Drops this buffer's share of its former block, freeing it if that was the last.
    owner_ = std::move(other.owner_);
  }
  return *this;
}

}  // namespace pruvo
