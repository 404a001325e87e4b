# SPDX-License-Identifier: MIT
# What the Windows toolchains share; each sets PRUVO_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR
# first. The posix thread model, since std::thread and std::mutex do not compile with the win32
# one; linked statically, so the program imports only the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PRUVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRUVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PRUVO_MINGW_TRIPLET}-windres)

# The target's libraries only: mingw's own tree and the folder the dependency script fills
# (PRUVO_WINDOWS_DEPS, passed by the preset).
set(CMAKE_FIND_ROOT_PATH /usr/${PRUVO_MINGW_TRIPLET} ${PRUVO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# zlib's import library would tie the program to zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
