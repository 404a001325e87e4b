#include "platform/pixel_buffer.h"

#include <array>
#include <mutex>
#include <new>
#include <utility>

#include "platform/exceptions.h"

namespace pruvo {

namespace {

// Two slots: a shot holds at most the shot bitmap and one converted copy at a time.
struct Cache {
  std::mutex mutex;
  std::array<std::pair<std::unique_ptr<uint8_t[]>, size_t>, 2> slots;
};

// Never destroyed: buffers held by other static objects may come back to it during exit.
Cache& TheCache() {
  static Cache& cache = *new Cache;
  return cache;
}

}  // namespace

size_t CheckedMul(size_t a, size_t b) {
  size_t result = 0;
  if (__builtin_mul_overflow(a, b, &result)) throw EOutOfMemory();
  return result;
}

PixelBuffer::PixelBuffer(size_t size) : size_(size) {
  if (size == 0) return;
  {
    // Take the smallest kept buffer that is large enough.
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto* best = static_cast<std::pair<std::unique_ptr<uint8_t[]>, size_t>*>(nullptr);
    for (auto& slot : cache.slots) {
      if (slot.first && slot.second >= size && (!best || slot.second < best->second)) best = &slot;
    }
    if (best) {
      data_ = std::move(best->first);
      capacity_ = best->second;
      best->second = 0;
      return;
    }
  }
  data_.reset(new (std::nothrow) uint8_t[size]);
  if (!data_) throw EOutOfMemory();
  capacity_ = size;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
  other.size_ = other.capacity_ = 0;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    Recycle();
    data_ = std::move(other.data_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

PixelBuffer::~PixelBuffer() { Recycle(); }

void PixelBuffer::Recycle() {
  if (!data_) return;
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  // Keep the larger buffers: replace an empty slot, else the smallest one if this is larger.
  auto* target = &cache.slots[0];
  for (auto& slot : cache.slots) {
    if (!slot.first) {
      target = &slot;
      break;
    }
    if (slot.second < target->second) target = &slot;
  }
  if (!target->first || target->second < capacity_) {
    target->first = std::move(data_);
    target->second = capacity_;
  }
  data_.reset();
  size_ = capacity_ = 0;
}

void PixelBuffer::ReleaseCache() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  for (auto& slot : cache.slots) {
    slot.first.reset();
    slot.second = 0;
  }
}

}  // namespace pruvo
