/*
 * Asks the processor at run time whether SSSE3 code may run.
 */
#include "platform/png/png_format.h"

namespace pruvo::png {

bool HasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  // Queried on the first call only, then kept.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

}  // namespace pruvo::png
