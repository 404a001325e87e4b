#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes the window manager's own default setup without its Print Screen key bindings to $1,
# so that on a virtual desktop the key reaches Pruvo ScreenShot alone.
sed -e '/<keybind key="[^"]*Print">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$1"
