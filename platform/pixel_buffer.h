// Memory for whole pictures. A released buffer is kept for the next picture of the process, so
// that a shot does not pay the kernel's first-touch cost for every page again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pruvo {

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // At least `size` bytes, contents undefined. Raises EOutOfMemory.
  explicit PixelBuffer(size_t size);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer();

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

  // Drops the buffers kept for reuse (tests that measure memory call it).
  static void ReleaseCache();

 private:
  void Recycle();
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Size arithmetic that fails loudly instead of wrapping.
size_t CheckedMul(size_t a, size_t b);

}  // namespace pruvo
