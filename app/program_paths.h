// SPDX-License-Identifier: MIT
// What start-up derives from the executable's path: the shot folder and the application title.
#pragma once

#include <string>

namespace pruvo {

// The folder shots are written to: the executable's folder followed by "/ScreenShots/".
std::string ShotFolder(const std::string& executablePath);

// The shot folder of a program that may be installed where its user cannot write: the one
// beside the executable while the executable's folder can be written (or the "ScreenShots"
// folder there exists and can be written), otherwise "ScreenShots/" in `picturesFolder`, the
// user's pictures folder. Beside the executable when no pictures folder is known.
std::string ChooseShotFolder(const std::string& executablePath, const std::string& picturesFolder);

// Whether files can be made in the folder, by the system's own rules for this user.
bool FolderWritable(const std::string& folder);

// The application title: the executable's file name, cut before its first ".", every character
// after the first in lower case, at most 255 characters.
std::string ApplicationTitle(const std::string& executablePath);

}  // namespace pruvo
