// SPDX-License-Identifier: MIT
#include "app/program_paths.h"

#include <climits>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "core/utf8_text.h"

namespace pruvo {

namespace {

// Windows paths take either slash; the file names the program makes use its own.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
constexpr char kSeparator = '\\';
#else
constexpr std::string_view kSeparators = "/";
constexpr char kSeparator = '/';
#endif

}  // namespace

std::string ShotFolder(const std::string& executablePath) {
  const size_t slash = executablePath.find_last_of(kSeparators);
  // An executable at the root keeps the root's slash, so the folder starts with two slashes.
  const std::string folder =
      slash == std::string::npos ? std::string() : executablePath.substr(0, slash == 0 ? 1 : slash);
  return folder + kSeparator + "ScreenShots" + kSeparator;
}

std::string ChooseShotFolder(const std::string& executablePath, const std::string& picturesFolder) {
  const std::string beside = ShotFolder(executablePath);
  const std::string programFolder =
      beside.substr(0, beside.size() - std::string("ScreenShots/").size());
  const bool writable = FolderWritable(programFolder) || FolderWritable(beside);
  if (writable || picturesFolder.empty()) return beside;
  std::string folder = picturesFolder;
  if (kSeparators.find(folder.back()) == std::string_view::npos) folder += kSeparator;
  return folder + "ScreenShots" + kSeparator;
}

std::string ApplicationTitle(const std::string& executablePath) {
  const size_t slash = executablePath.find_last_of(kSeparators);
  std::string name = executablePath.substr(slash == std::string::npos ? 0 : slash + 1);
  name = name.substr(0, name.find('.'));
  name = std::string(Utf8Prefix(name, 255));
  // Lower-case every character after the first, character by character in the C library's
  // current locale; a character that does not decode is kept as it is.
  std::string title;
  std::mbstate_t state{};
  size_t pos = 0;
  bool first = true;
  while (pos < name.size()) {
    wchar_t wc = 0;
    const size_t len = std::mbrtowc(&wc, name.data() + pos, name.size() - pos, &state);
    if (len == 0 || len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2)) {
      state = {};
      const char c = name[pos];
      title += first ? c : static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
      ++pos;
      first = false;
      continue;
    }
    if (first) {
      title.append(name, pos, len);
    } else {
      char out[MB_LEN_MAX];
      std::mbstate_t outState{};
      const size_t outLen = std::wcrtomb(
          out, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))), &outState);
      if (outLen == static_cast<size_t>(-1)) {
        title.append(name, pos, len);
      } else {
        title.append(out, outLen);
      }
    }
    pos += len;
    first = false;
  }
  return title;
}

}  // namespace pruvo
