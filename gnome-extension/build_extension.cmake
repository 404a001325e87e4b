# SPDX-License-Identifier: MIT
# Makes the extension's code for the shell it is built for from its one source: the interface
# written in, and for shells before 45 (no ES modules) the imports rewritten into the `imports`
# form, the class made the extension by an init(). The program's path is left for the install.
#   cmake -DSOURCE=extension.js -DINTERFACE=interface.xml -DSHELL_VERSION=43 -DOUTPUT=out.js -P
file(READ "${INTERFACE}" xml)
# The interface goes into a template literal.
string(REPLACE "\\" "\\\\" xml "${xml}")
string(REPLACE "`" "\\`" xml "${xml}")
string(REPLACE "\${" "\\\${" xml "${xml}")
file(READ "${SOURCE}" code)
string(REPLACE "'@PRUVO_INTERFACE_XML@'" "`${xml}`" code "${code}")

if(SHELL_VERSION LESS 45)
  string(REGEX REPLACE "import ([A-Za-z]+) from 'gi://([A-Za-z]+)';" "const \\1 = imports.gi.\\2;"
    code "${code}")
  string(REGEX REPLACE
    "import \\* as ([A-Za-z]+) from 'resource:///org/gnome/shell/(ui|misc)/([A-Za-z]+)\\.js';"
    "const \\1 = imports.\\2.\\3;" code "${code}")
  # Modules imported as they run (GioUnix and GLibUnix from GNOME 46, Mtk from 45) are not there
  # yet.
  string(REGEX REPLACE "await import\\('gi://GioUnix'\\)[^;]*;" "Gio.UnixOutputStream;"
    code "${code}")
  string(REGEX REPLACE "await import\\('gi://GLibUnix'\\)[^;]*;" "GLib.unix_fd_add_full;"
    code "${code}")
  string(REGEX REPLACE "await import\\('gi://Mtk'\\)[^;]*;" "imports.gi.cairo.RectangleInt;"
    code "${code}")
  string(REGEX MATCH "export default class ([A-Za-z]+)" exported "${code}")
  if(NOT exported)
    message(FATAL_ERROR "${SOURCE} exports no class")
  endif()
  set(class "${CMAKE_MATCH_1}")
  string(REPLACE "export default class ${class}" "class ${class}" code "${code}")
  string(APPEND code "\n/** @returns {${class}} the extension, for shells before 45 */\n"
    "function init() {\n    return new ${class}();\n}\n")
  if(code MATCHES "(^|\n)(import|export) " OR code MATCHES "await import")
    message(FATAL_ERROR "${SOURCE} has an import or export the older form cannot take")
  endif()
endif()
file(WRITE "${OUTPUT}.tmp" "${code}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
