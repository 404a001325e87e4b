// SPDX-License-Identifier: MIT
// Heap accounting for the benchmarks that report memory: every allocation of the process goes
// through these definitions. Include it in exactly one file of a benchmark executable.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

// Bytes in use now, and the most in use since the peak was last set.
std::atomic<long long> gHeapInUse{0};
std::atomic<long long> gHeapPeak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const long long now = gHeapInUse += static_cast<long long>(malloc_usable_size(p));
  long long peak = gHeapPeak.load(std::memory_order_relaxed);
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}

void Uncount(void* p) {
  if (p != nullptr) gHeapInUse -= static_cast<long long>(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  Count(p);
  return p;
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  Count(p);
  return p;
}
void* realloc(void* old, size_t size) {
  Uncount(old);
  void* p = __libc_realloc(old, size);
  Count(p != nullptr ? p : (size != 0 ? old : nullptr));
  return p;
}
void free(void* p) {
  Uncount(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  Count(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM, RssShmem, ...), or -1.
inline long long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atoll(line.c_str() + n + 1);
    }
  }
  return -1;
}
