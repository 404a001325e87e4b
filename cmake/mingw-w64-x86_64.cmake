# SPDX-License-Identifier: MIT
# Cross-builds the 64-bit Windows program, the one people install, with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PRUVO_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
