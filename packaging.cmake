# SPDX-License-Identifier: MIT
# The Debian package (cpack -G DEB in the build folder): what `cmake --install` puts under
# /usr. Its library dependencies are worked out by dpkg-shlibdeps from what the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pruvo-screenshot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pruvo")
set(CPACK_PACKAGE_CONTACT "Pruvo developers <developers@pruvo.net>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://pruvo.net/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface was laid out for Tahoma's metrics; the program uses the metric twin that
# fonts-wine ships when it is there. On Wayland the toolkit needs its Wayland platform, and
# every shot comes through the desktop portal, which needs a backend of the desktop's own that
# offers screenshots (the portal itself recommends one that may not).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, qt6-wayland, xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
  "xdg-desktop-portal-wlr | xdg-desktop-portal-gnome | xdg-desktop-portal-kde")
# CPack calls ldconfig from postinst and postrm when a shared object lies in a folder of
# /usr/lib, as the program's private module does, though ldconfig never looks there. It adds
# only the control files that exist, so naming a postinst and a postrm that do not keeps the
# package free of maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${PROJECT_BINARY_DIR}/no-maintainer-scripts/postinst"
  "${PROJECT_BINARY_DIR}/no-maintainer-scripts/postrm")
# The short description, then the long one (lines of at most 80 columns, as dpkg shows them).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "screenshot tool for the tray of X11 and Wayland desktops")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pruvo ScreenShot lives in the tray of an X11 or Wayland desktop and takes a
numbered screenshot each time the Print Screen key is pressed, without a dialog
in the way. Its one window holds every setting: the whole desktop or the active
window (with or without its frame), the task bar left out or not, the mouse
cursor marked, and the time, the date and a text of your own stamped onto the
picture. Each shot is written as one BMP, JPEG or PNG file into a ScreenShots
folder in your pictures folder. On Wayland the shots come from the desktop
portal, and the desktop's Print key is bound to pruvo-screenshot --shot.")
include(CPack)
