// SPDX-License-Identifier: MIT
// The one piece of <sys/uio.h> the encoders use, for a system that has no such header: a list of
// pieces to write is the same on every system.
#pragma once

#include <stddef.h>

struct iovec {
  void* iov_base;
  size_t iov_len;
};
