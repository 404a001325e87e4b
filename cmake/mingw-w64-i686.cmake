# SPDX-License-Identifier: MIT
# Cross-builds the 32-bit Windows program with mingw-w64, for 32-bit systems.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PRUVO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
