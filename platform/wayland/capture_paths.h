// SPDX-License-Identifier: MIT
// The capture paths of Wayland sessions, one class each; app/display_backend.cpp chooses one.
// Each needs the toolkit's application object (the screens are the toolkit's).
#pragma once

#include <memory>

#include "platform/capture_path.h"

namespace pruvo {

class GnomeShellExtension;

// KWin's own screenshots (ScreenShot2): the desktop, or KWin's picture of the active window with
// or without its frame, the pointer drawn on request. None where KWin does not run or does not
// let this program use them.
std::unique_ptr<CapturePath> OpenKWinScreenShotPath();

// wlroots' screencopy, sway's windows and bars where sway runs, and the portal for a copy that
// fails. None where the compositor offers no screencopy.
std::unique_ptr<CapturePath> OpenScreencopyPath();

// The portal's picture, cropped to the active window's place that a KWin script tells.
std::unique_ptr<CapturePath> OpenKWinPortalPath();

// The shell's own pictures through the program's GNOME Shell extension: the desktop, the focused
// window with or without its frame, the pointer drawn on request and its place told, the top bar.
std::unique_ptr<CapturePath> OpenGnomeExtensionPath(std::shared_ptr<GnomeShellExtension> shell);

// The portal's picture of the desktop, with GNOME's question whether programs may take
// screenshots: its note for the window, and failure reports that say how to answer it.
std::unique_ptr<CapturePath> OpenGnomePortalPath();

// The portal's picture, with sway's windows and bars where sway runs.
std::unique_ptr<CapturePath> OpenPortalPath();

}  // namespace pruvo
