# SPDX-License-Identifier: MIT
# Run by `cmake --install`: writes the installed program's path into the extension, which
# answers that program alone, and installs it. PRUVO_GNOME_EXTENSION_PROGRAM, when given to the
# install (`cmake -DPRUVO_GNOME_EXTENSION_PROGRAM=... -P cmake_install.cmake`), names another
# program instead: the tests' client.
if(NOT PRUVO_GNOME_EXTENSION_PROGRAM)
  if(IS_ABSOLUTE "${pruvo_bindir}")
    set(bindir "${pruvo_bindir}")
  else()
    string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
    set(bindir "${prefix}/${pruvo_bindir}")
  endif()
  set(PRUVO_GNOME_EXTENSION_PROGRAM "${bindir}/pruvo-screenshot")
endif()
if(IS_ABSOLUTE "${pruvo_extension_dir}")
  set(destination "${pruvo_extension_dir}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${pruvo_extension_dir}")
endif()

# A folder of this install's own: installs into other prefixes may run at the same time.
string(RANDOM LENGTH 12 tag)
set(stage "${pruvo_extension_binary}/install-${tag}")
file(READ "${pruvo_extension_binary}/extension.js" code)
# Into a string in single quotes.
string(REPLACE "\\" "\\\\" program "${PRUVO_GNOME_EXTENSION_PROGRAM}")
string(REPLACE "'" "\\'" program "${program}")
string(REPLACE "@PRUVO_PROGRAM@" "${program}" code "${code}")
file(WRITE "${stage}/extension.js" "${code}")
file(INSTALL "${stage}/extension.js" "${pruvo_extension_binary}/metadata.json"
  DESTINATION "${destination}")
file(REMOVE_RECURSE "${stage}")
