# SPDX-License-Identifier: MIT
# Run by `cmake --install` (and by CPack's own install): writes the desktop entry and the manual
# page for the prefix being installed into, and installs them. The folders given relative to the
# prefix are made full with it, as GNUInstallDirs does at configure time.
function(pruvo_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
pruvo_full_path(bindir "${pruvo_bindir}")
pruvo_full_path(CMAKE_INSTALL_FULL_DATADIR "${pruvo_datadir}")
pruvo_full_path(mandir "${pruvo_mandir}")

# A folder of this install's own: installs into other prefixes may run at the same time.
string(RANDOM LENGTH 12 tag)
set(stage "${pruvo_data_binary}/install-${tag}")
file(MAKE_DIRECTORY "${stage}")

# The desktop entry's Exec and TryExec give the program's full path: a menu finds the program
# whether or not its folder is on PATH (~/.local/bin is only when it existed at login).
set(program "${bindir}/pruvo-screenshot")
configure_file("${pruvo_data_source}/net.pruvo.ScreenShot.desktop.in"
  "${stage}/net.pruvo.ScreenShot.desktop" @ONLY)
file(INSTALL "${stage}/net.pruvo.ScreenShot.desktop"
  DESTINATION "${CMAKE_INSTALL_FULL_DATADIR}/applications")

# Manual pages are kept compressed without a time stamp, so that the package is the same each
# time it is built.
configure_file("${pruvo_data_source}/pruvo-screenshot.1.in" "${stage}/pruvo-screenshot.1" @ONLY)
execute_process(COMMAND "${pruvo_gzip}" -9 -n "${stage}/pruvo-screenshot.1"
  COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${stage}/pruvo-screenshot.1.gz" DESTINATION "${mandir}/man1")
file(REMOVE_RECURSE "${stage}")
