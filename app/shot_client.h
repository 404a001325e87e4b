// SPDX-License-Identifier: MIT
// The command line's --shot, which the desktop's Print binding runs: it asks the running copy
// for a shot over the session bus. It needs neither the toolkit nor a display, so it starts in
// a few milliseconds.
#pragma once

#include <cstdio>
#include <optional>

namespace pruvo {

// The name, object and interface the running copy owns on the session bus.
inline constexpr const char* kShotServiceName = "net.pruvo.ScreenShot";
inline constexpr const char* kShotObjectPath = "/net/pruvo/ScreenShot";
// The error a failed shot is answered with; its message is the failure report's text.
inline constexpr const char* kShotFailedError = "net.pruvo.ScreenShot.Error.ShotFailed";
// A large PNG of several screens takes a while; a desktop asking for permission even longer.
inline constexpr int kShotTimeoutMs = 120000;

// Gives the exit status (0 when the shot was written, 1 with a message on `err` otherwise), or
// nothing when the command line does not ask for a shot.
std::optional<int> RunShotRequest(int argc, const char* const argv[], std::FILE* err);

}  // namespace pruvo
